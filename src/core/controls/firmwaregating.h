#pragma once
#include <QString>

namespace trovik {

class ControlModel;

// Adapts the windows to what the connected logger's software can do: which
// options exist, which are switched off, whether the download may ask for
// whole pages. Held as a table (baseline, one row per version threshold, the
// rules after it) and applied by one loop.
struct GatingTargets {
    ControlModel *main = nullptr;   // "hauptform"
    ControlModel *config = nullptr; // "Form_Config"
    ControlModel *setup = nullptr;  // "Form_Setup"
};

struct GatingInput {
    QString version;       // the Text_SW text, compared as text
    bool admin_mode = false;
    bool identity_ok = false;
    int id_byte3 = 0;      // identification payload byte with the camera bits
};

// Returns page_read_mode.
bool apply_firmware_gating(const GatingInput &input, const GatingTargets &targets);

} // namespace trovik
