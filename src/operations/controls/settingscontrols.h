#pragma once
#include "operations/controlmodel.h"

namespace trovik {

// The control tables of the settings editor: every settings control of the main
// window, the advanced dialog and the camera dialog, with captions, tooltips and
// start-up states. Rules are installed separately (FieldRules, WeeklyScheduler).
class SettingsControls
{
public:
    static void defineMain(ControlModel &hauptform);
    static void defineConfig(ControlModel &formConfig);
    static void defineCamera(ControlModel &formCamera);

    // The four boxes of a date group ("ds", "re" or "end"): hour, day, month, year.
    static QStringList dateBoxes(const QString &group); // Text_<g>_h, _d, _m, _y

    // "Enable Scheduler" of the main window.
    static constexpr const char *kSchedulerEnable = "Check_Schedul";
};

} // namespace trovik
