#pragma once
#include "device/capabilities.h"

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
    Identity identity;     // its software version decides; its model the camera
    bool admin_mode = false;

    GatingInput(const Identity &identity, bool admin_mode) : identity(identity), admin_mode(admin_mode) {}
    // A version text ("3.5"), whether the identification passed, and its byte with the camera bits.
    GatingInput(const QString &version, bool admin_mode, bool identity_ok, int id_byte3)
        : admin_mode(admin_mode)
    {
        identity.software = FirmwareVersion::fromText(version);
        identity.identified = identity_ok;
        identity.model = id_byte3;
    }
};

// Returns page_read_mode.
bool apply_firmware_gating(const GatingInput &input, const GatingTargets &targets);

} // namespace trovik
