/*
 * Defines the settings fields of three windows. The main window gets intervals, energy strategies,
 * logged values and date groups, followed by the weekly scheduler. The configuration window gets
 * receiver, geofence, vibration, battery and voltage fields, and the camera window its own fields.
 * Each field gets a caption, a default and a tooltip, and fields that depend on a check box or
 * choice are disabled right after they are defined. Option arrays with tooltips go through a local
 * helper, and the date groups share a naming scheme built by dateBoxes.
 */
#include "operations/controls/settingscontrols.h"

#include "operations/weeklyscheduler.h"

namespace trovik {

using K = ControlModel::Kind;

namespace {

// An option array whose items carry tooltips of their own.
void defineOptions(ControlModel &m, const QString &name, const QStringList &captions,
                   int selected, const QStringList &tooltips = {})
{
    // The array is defined first so that its item count is stored. Each item that has a tooltip is
    // then defined again with the same caption and selection, which keeps its position and adds
    // the tooltip. Tooltips past the last caption are ignored, and items past the last tooltip
    // keep none.
    m.defineOptions(name, captions, selected);
    for (int i = 0; i < tooltips.size() && i < captions.size(); ++i)
        m.define(ControlModel::item(name, i), K::Option, captions.at(i), i == selected ? 1 : 0,
                 tooltips.at(i));
}

} // namespace

QStringList SettingsControls::dateBoxes(const QString &group)
{
    // For "ds" this gives "Text_ds_h", "Text_ds_d", "Text_ds_m" and "Text_ds_y": the hour box
    // first, then day, month and year.
    const QString base = QStringLiteral("Text_") + group + QLatin1Char('_');
    return {base + QLatin1Char('h'), base + QLatin1Char('d'), base + QLatin1Char('m'),
            base + QLatin1Char('y')};
}

// Defaults are written as text. The field names double as settings-file keys, so renaming one
// breaks existing files.
void SettingsControls::defineMain(ControlModel &m)
{
    // Intervals and acquisition.
    m.define("Text_T_A", K::Text, "60", 0,
             "Main Logging Interval / Time A Interval for scheduler. Range limited to 60-3600s in Syncmode");
    m.define("Text_T_B", K::Text, "300", 0,
             "Time B Interval for scheduler. Range limited to 60-3600s in Syncmode");
    m.define("Text_Timeout", K::Text, "90", 0, "Wait time for valid position before device is shut down");
    m.define("Text_Delay", K::Text, "0", 0,
             "Wait for number of valid positions before logging position (increase accuracy), default: 0");

    m.define("Check_LED", K::Check, "LED lights disabled", 0, "LED stays off during operation (saves energy)");
    m.define("Check_3D", K::Check, "3D Lock required", 1,
             "Position needs to have a 3D lock before logging (increase accuracy)");
    m.define("Check_On", K::Check, "No Turning OFF once enabled", 0,
             "Prevents the device from being disabled while in operation");
    m.define("Check_Log", K::Check, "Log also if no position", 0,
             "Will create a log even if no position could be acquired");
    m.define("Check_Sync", K::Check, "Synchronous Mode", 0,
             "Enable synchronous logging (mitigate impact of GPS position acquisition time)");
    m.define("Check_Advsync", K::Check, "Advanced Syncmode", 0,
             "Synchronizes GPS positions with realtime clock. With multiple devices all will record at the same time.");
    // Starts disabled; the gating baseline never enables it, and software below "3.1" also has it
    // switched off.
    m.setEnabled("Check_Advsync", false);

    // Energy strategies.
    m.define("Check_2nd", K::Check, "2nd chance after", 0,
             "Allows for a second chance if no position was found at main interval");
    // Gating empties and disables this field for software below "3.5".
    m.define("Text_Retry", K::Text, "0", 0,
             "If main logging interval was not successfull a second attempt is made after some time "
             "(when reception conditions improved). Time must be lower than capture interval time.");
    m.define("Label_Retry2", K::Label, "seconds delay");
    m.define("Check_Black", K::Check, "Disable GPS for", 0,
             "Defines a blackout period to conserve energy in case no position could be acquired");
    m.define("Text_Black", K::Text, "0", 0,
             "Defines a blackout period to conserve energy in case no position could be acquired");
    m.define("Label_Black", K::Label, "seconds");
    m.define("Check_Velo", K::Check, "Speed triggered interval", 0,
             "If speed exceeds a threshold change capture interval");
    m.define("Text_Knots", K::Text, "20", 0, "Speed threshold in knots (1 knot =  1.8km/h = 1.15mph)");
    m.define("Text_T_Vel", K::Text, "8", 0, "Interval for fast movement");
    m.define("Label5", K::Label, "Keep receiver alive");
    // "Auto" is preselected.
    defineOptions(m, "Opt_keepa", {"Auto", "Off"}, 0,
                  {"Automatic power strategy to improve TTFF (recommended)",
                   "No power strategy to improve TTFF"});

    // What the two free memory slots of a record carry.
    m.define("Label9", K::Label, "Logged values");
    // Both arrays default to their second item (TTFF and PDOP), the same items that gating selects
    // and locks for older software.
    defineOptions(m, "Option1", {"Temp", "TTFF"}, 1,
                  {"Log Temperature", "Log Time to first fix (position)"});
    defineOptions(m, "Option2", {"Speed", "PDOP"}, 1, {"Log GPS speed", "Log GPS PDOP value"});

    // Date groups.
    m.define("Check_DS", K::Check, "Delayed start from date:", 0,
             "Start device operation after defined date/time");
    m.define("Check_Recover", K::Check, "Recovery from date:", 0,
             "Start recovery features after defined date/time");
    m.define("Check_End", K::Check, "Stop recording after:", 0,
             "Stop device operation after defined date/time");
    // Each date group presets only its hour box (12, 14 and 13); day, month and year start at "0".
    const struct { const char *group; const char *hour; } groups[] = {
        {"ds", "12"}, {"re", "14"}, {"end", "13"}};
    for (const auto &g : groups) {
        const QStringList boxes = dateBoxes(QLatin1String(g.group));
        m.define(boxes[0], K::Text, QLatin1String(g.hour));
        for (int i = 1; i < 4; ++i)
            m.define(boxes[i], K::Text, "0");
        // All four boxes of each group start disabled, like the other dependent fields.
        for (const QString &b : boxes)
            m.setEnabled(b, false);
    }
    m.define("Text_Rec_int", K::Text, "60", 0,
             "Interval time of recovery action, should allow to find the device but not drain the battery too much.");

    // Fields that start disabled until their check box is ticked.
    for (const char *n : {"Text_Retry", "Label_Retry2", "Text_Black", "Label_Black", "Text_Rec_int",
                          "Text_Knots", "Text_T_Vel"})
        m.setEnabled(n, false);

    // Called last, so the scheduler's controls follow these fields in the model's order.
    WeeklyScheduler::define(m);
}

void SettingsControls::defineConfig(ControlModel &m)
{
    // "Standard" is preselected, and its empty tooltip is the same as none. Gating hides items 1
    // to 4 for software below "6.3".
    defineOptions(m, "Option_Mode", {"Standard", "Low Speed", "Avionic", "High Altitude", "Stationary"}, 0,
                  {QString(),
                   "the low-speed (< 5m/s) movement will have more effect  on position calculation.",
                   "For high-dynamic purpose that the large-acceleration movement will have more effect on position calculation.",
                   "For high-altitude purpose that the vertical movement will have more effect. Altitude up to  80km.",
                   "Zero dynamics"});
    m.define("Check_GLP", K::Check, "Low Power Mode of GNSS receiver", 0,
             "Enables low power mode (reduced accuracy)");
    // Gating ticks and locks this box for software below "6.0".
    m.define("Check_GLONASS", K::Check, "Enable GLONASS", 0,
             "Enables or disables GLONASS Satellite search (if supported by hardware)");

    m.define("Check_Geo", K::Check, "Enable Geofence", 0, "Enable location dependent function");
    m.define("Geo_Lat1", K::Text, "0", 0, "Latitude of corner 1 in decimal degrees");
    m.define("Geo_Lat2", K::Text, "0", 0, "Latitude of corner 2 in decimal degrees");
    m.define("Geo_Long1", K::Text, "0", 0, "Longitute of corner 1 in decimal degrees");
    m.define("Geo_Long2", K::Text, "0", 0, "Longitute of corner 2 in decimal degrees");
    // N and E are preselected; these two arrays carry no tooltips.
    defineOptions(m, "Option_Lat", {"N", "S"}, 0);
    defineOptions(m, "Option_Long", {"E", "W"}, 0);
    defineOptions(m, "Option_geo", {"Interval A when inside fence", "Interval B when inside fence"}, 0,
                  {"Logging interval time A when device inside defined area",
                   "Logging interval time B when device inside defined area"});
    // The corner fields and the inside-fence choice start disabled.
    for (const char *n : {"Geo_Lat1", "Geo_Lat2", "Geo_Long1", "Geo_Long2", "Option_geo(0)", "Option_geo(1)"})
        m.setEnabled(n, false);

    m.define("Check_Vib", K::Check, "Enable Vibration Switch", 0,
             "Requires that GPS device is equipped with optional vibration switch");
    // "Activate / Deactivate device" (item 1) is preselected.
    defineOptions(m, "Option_vib", {"Change between Interval A / B", "Activate / Deactivate device"}, 1,
                  {"If vibration exceeds threshold use Captute interval A, otherwise interval B",
                   "If vibration exceeds threshold then activate device, otherwise deactivate"});
    m.define("text_vib", K::Text, "30", 0,
             "Average vibration count per minute (1...119). If exceeded take selectable action.");
    m.define("Label_VibThreshold", K::Label, "Threshold:");
    m.define("Label_VibAction", K::Label, "Action:");
    for (const char *n : {"text_vib", "Option_vib(0)", "Option_vib(1)", "Label_VibThreshold", "Label_VibAction"})
        m.setEnabled(n, false);

    m.define("Check_Lowc", K::Check, "Enable reduced battery charge current", 0,
             "The battery will be charged with a reduced current to achieve higher capacity");
    m.define("Check_Eph", K::Check, "Enable Epheremis Acquisition", 0,
             "Receive satellite epheremis data for faster location.");
    m.define("Check_Charge", K::Check, "Enable charging while operate, disable communication mode in ON state", 0,
             "Applying voltage to USB interface will not influence GPS operation.");
    // The only check box in this window that starts ticked.
    m.define("Check_Logbat", K::Check, "Enable logging of battery voltage", 1,
             "Records the battery voltage hourly (only when GPS is enabled)");
    m.define("Check_GPSCHARGE", K::Check, "Enable GPS while charging to update satellite database", 0,
             "Turns on the GPS receiver every 15min while charging to allow an update of the satellite "
             "database for faster position fix times.");

    // A 0 in these three voltage fields leaves the device's own thresholds in place, as their
    // tooltips say. Gating disables them for software below "2.3".
    m.define("Text2", K::Text, "0", 0, "Regular minimum voltage. 0 = use device defaults ");
    m.define("Text3", K::Text, "0", 0,
             "Shutdown threshold, periodical checks and recovery enabled. 0 = use device defaults");
    m.define("Text4", K::Text, "0", 0,
             "Critical shutdown threshold to avoid deep discharge, device disabled. 0= use device defaults");
    m.define("Command1", K::Button, "Close");
}

void SettingsControls::defineCamera(ControlModel &m)
{
    // "Off" (item 2) is preselected.
    defineOptions(m, "Cam_Option1", {"Photo", "Video", "Off"}, 2);
    m.define("cam_phot_count", K::Text, "1", 0, "1...60 Sequenze of photos ");
    m.define("cam_vid_time", K::Text, "15");
    m.define("But_Cam_Close", K::Button, "Close");
}

} // namespace trovik
