/*
 * Maps the settings editor's controls to a LoggerSettings value and back through one table of
 * rows. Each row names a field kind, the window model that holds its control and the
 * LoggerSettings member it fills. readSettingsControls walks the table calling read for every row,
 * and showSettings walks it in the same order calling show, so the change rules inside the control
 * models fire in table order. encode_settings reads the controls, encodes them against image_a
 * into write_a and write_b, and writes back any minimum the encoding raised. decode_settings
 * decodes both images and shows the result, while the voltage codes travel through SettingsModel's
 * U1, U2 and U3 instead of controls.
 */
#include "operations/settingsform.h"

#include "common/textnum.h"
#include "settings/settingsfile.h"
#include "operations/controls/settingscontrols.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"

namespace trovik {

namespace {

using LS = LoggerSettings;

// Which control model a row's control lives in: Config maps to SettingsModel::config(), Camera to
// camera() and Main to main().
enum class Window { Main, Config, Camera };

// Chooses the branch taken in read and show. Only Number, Check, Version, Options and Date use the
// row's member pointers; the other kinds name their controls and LoggerSettings members inside
// those branches.
enum class Kind {
    Number,      // a text box showing a number
    Check,       // a check box
    Version,     // "major.minor"; the software version's text is kept as well
    Name,        // the device name
    Vibration,   // Check_Vib and the Option_vib group
    SlotOptions, // Option1 and Option2
    Camera,      // Cam_Option1 with the photo count and the recording duration
    Options,     // an option group by index
    KeepAlive,   // Opt_keepa: "Auto" or "Off"
    Codes,       // the voltage threshold codes the editor keeps for the advanced dialog
    Schedule,    // the weekly grid
    Date         // a date group with its check box
};

// One table entry. Which member pointer is set depends on kind: number for Number and for
// Version's major part, flag for Check, index for Options and date for Date. Pointers a kind does
// not use stay null, and that kind's branch never dereferences them.
struct Row {
    Kind kind;
    Window window;
    const char *control; // the control, option group or check box of a date group
    double LS::*number = nullptr;
    bool LS::*flag = nullptr;
    double LS::*minor = nullptr;   // Version: the number after the "."
    int LS::*index = nullptr;      // Options
    LS::Date LS::*date = nullptr;  // Date
    const char *group = nullptr;   // Date: "ds", "re", "end"
    // Date only: one more control that is enabled and disabled together with the date boxes, such
    // as Text_Rec_int for the recovery group.
    const char *alsoEnables = nullptr;
};

// Aggregate initialisation fills kind, window, control and number in declaration order; the
// remaining members keep their null defaults.
Row numberRow(Window w, const char *control, double LS::*field) { return {Kind::Number, w, control, field}; }
// flag is the fifth member, so number is passed as nullptr to reach it.
Row checkRow(Window w, const char *control, bool LS::*flag) { return {Kind::Check, w, control, nullptr, flag}; }
// For kinds whose controls are named inside read and show: the main window and no control name
// unless they are given.
Row specialRow(Kind kind, Window w = Window::Main, const char *control = nullptr) { return {kind, w, control}; }
Row dateRow(const char *check, LS::Date LS::*field, const char *group, const char *alsoEnables = nullptr)
{
    // Date rows always belong to the main window, and their control is the check box that turns
    // the group on.
    Row r{Kind::Date, Window::Main, check};
    r.date = field;
    r.group = group;
    r.alsoEnables = alsoEnables;
    return r;
}

// Every settings field and its controls, in the order the values are shown:
// identity, the block A fields, the scheduler grid, the intervals of block B,
// the date groups. The change rules run as each value arrives, so the order
// decides which neighbours a rule sees (the retry rule sees block A's copy of
// interval A; the interval rules see the device's sync modes).
const std::vector<Row> &rows()
{
    // Built once, on the first call, by an immediately invoked lambda and kept for the program's
    // life. Text_T_A appears twice, for intervalMain and for intervalA: reading fills both members
    // from the same box, and showing writes intervalMain first and intervalA later, so the box
    // ends up holding intervalA.
    static const std::vector<Row> table = [] {
        const Window M = Window::Main, C = Window::Config;
        // Version rows also need the minor pointer, which no helper sets, so they are built by
        // hand.
        Row hw{Kind::Version, M, "Text_HW", &LS::hwMajor};
        hw.minor = &LS::hwMinor;
        Row sw{Kind::Version, M, "Text_SW", &LS::swMajor};
        sw.minor = &LS::swMinor;
        // receiverMode lives in the advanced dialog as an option group, stored as the index of the
        // selected item.
        Row mode{Kind::Options, C, "Option_Mode"};
        mode.index = &LS::receiverMode;
        return std::vector<Row>{
            hw,
            sw,
            numberRow(M, "Text_Ser", &LS::serial),
            numberRow(M, "Text_T_A", &LS::intervalMain),
            numberRow(M, "Text_Timeout", &LS::gpsTimeout),
            numberRow(M, "Text_Retry", &LS::retryDelay),
            numberRow(M, "Text_Rec_int", &LS::recoveryInterval),
            specialRow(Kind::Name, M, "Text_DevName"),
            checkRow(M, "Check_LED", &LS::ledOff),
            checkRow(C, "Check_Geo", &LS::geofence),
            checkRow(M, "Check_3D", &LS::lock3D),
            checkRow(M, "Check_Schedul", &LS::scheduler),
            checkRow(M, "Check_On", &LS::noTurningOff),
            checkRow(M, "Check_2nd", &LS::secondChance),
            checkRow(M, "Check_Sync", &LS::synchronous),
            checkRow(M, "Check_Black", &LS::blackout),
            checkRow(M, "Check_Log", &LS::logWithoutPosition),
            checkRow(M, "Check_Velo", &LS::speedTriggered),
            checkRow(C, "Check_GPSCHARGE", &LS::gpsWhileCharging),
            checkRow(M, "Check_Advsync", &LS::advancedSync),
            checkRow(C, "Check_Logbat", &LS::logBattery),
            checkRow(C, "Check_Eph", &LS::ephemeris),
            checkRow(C, "Check_Lowc", &LS::lowChargeCurrent),
            checkRow(C, "Check_GLONASS", &LS::glonass),
            specialRow(Kind::Vibration, C),
            checkRow(C, "Check_Charge", &LS::chargeWhileOperating),
            specialRow(Kind::SlotOptions),
            numberRow(M, "Text_Delay", &LS::positionsBeforeLog),
            numberRow(C, "text_vib", &LS::vibrationThreshold),
            specialRow(Kind::Camera, Window::Camera),
            checkRow(C, "Check_GLP", &LS::receiverLowPower),
            mode,
            specialRow(Kind::KeepAlive, M, "Opt_keepa"),
            numberRow(M, "Text_Knots", &LS::speedThreshold),
            numberRow(M, "Text_T_Vel", &LS::fastInterval),
            numberRow(M, "Text_Black", &LS::blackoutTime),
            specialRow(Kind::Codes),
            specialRow(Kind::Schedule),
            numberRow(M, "Text_T_A", &LS::intervalA),
            numberRow(M, "Text_T_B", &LS::intervalB),
            dateRow("Check_DS", &LS::delayedStart, "ds"),
            dateRow("Check_Recover", &LS::recoveryStart, "re", "Text_Rec_int"),
            dateRow("Check_End", &LS::stopRecording, "end"),
        };
    }();
    return table;
}

// Any window other than Config or Camera maps to the main window model; the non-const overload
// below maps the same way.
const ControlModel &model(const SettingsModel &s, Window w)
{
    return w == Window::Config ? s.config() : w == Window::Camera ? s.camera() : s.main();
}

ControlModel &model(SettingsModel &s, Window w)
{
    return w == Window::Config ? s.config() : w == Window::Camera ? s.camera() : s.main();
}

void read(const SettingsModel &s, const Row &r, LS &v)
{
    const ControlModel &m = model(s, r.window);
    // Rows without a control, the special kinds, get an empty name, which their branches do not
    // use.
    const QString name = r.control ? QLatin1String(r.control) : QString();
    switch (r.kind) {
    case Kind::Number:
        v.*r.number = m.number(name);
        break;
    case Kind::Check:
        v.*r.flag = m.checked(name);
        break;
    case Kind::Version: {
        // "3.5" -> 3 and 5; a text without "." gives its number and 0.
        const QString text = m.text(name);
        const int dot = text.indexOf(QLatin1Char('.'));
        v.*r.number = leadingNumber(dot < 0 ? text : text.left(dot));
        v.*r.minor = dot < 0 ? 0 : leadingNumber(text.mid(dot + 1));
        // Only the software row also keeps the full text, so softwareVersion holds whatever the
        // box showed and not just the two numbers.
        if (r.number == &LS::swMajor)
            v.softwareVersion = text;
        break;
    }
    case Kind::Name:
        v.name = m.text(name);
        break;
    case Kind::Vibration:
        // An unchecked Check_Vib gives 0 whatever the options show. When it is checked, item 0
        // adds 1 and item 1 adds 2, so item 0 gives 1, item 1 gives 2 and no selection gives 0.
        v.vibrationMode = !m.checked(QStringLiteral("Check_Vib")) ? 0
                          : (m.checked(QStringLiteral("Option_vib(0)")) ? 1 : 0)
                                + (m.checked(QStringLiteral("Option_vib(1)")) ? 2 : 0);
        break;
    case Kind::SlotOptions:
        v.slot1Temperature = m.checked(QStringLiteral("Option1(0)"));
        v.slot2Speed = m.checked(QStringLiteral("Option2(0)"));
        break;
    case Kind::Camera:
        // Item 0 wins over item 1, and neither being checked gives Off. Both counts are read
        // whatever the mode.
        v.camera = m.checked(QStringLiteral("Cam_Option1(0)"))   ? LS::Camera::Photo
                   : m.checked(QStringLiteral("Cam_Option1(1)")) ? LS::Camera::Video
                                                                 : LS::Camera::Off;
        v.photoCount = m.number(QStringLiteral("cam_phot_count"));
        v.videoSeconds = m.number(QStringLiteral("cam_vid_time"));
        break;
    case Kind::Options:
        // Any negative result of selected() is stored as index 0.
        v.*r.index = std::max(0, m.selected(name));
        break;
    case Kind::KeepAlive:
        v.keepAlive = m.checked(ControlModel::item(name, 0));
        break;
    case Kind::Codes:
        // The codes come from SettingsModel's members and not from the Text2 to Text4 boxes, so
        // values typed there count only after set_voltage has copied them.
        v.voltageStartup = s.U1;
        v.voltageShutdown = s.U2;
        v.voltageCritical = s.U3;
        break;
    case Kind::Schedule:
        // The grid is stored day first as schedule[d][h], while cell() takes the hour first.
        for (int h = 0; h < LS::Hours; ++h)
            for (int d = 0; d < LS::Days; ++d)
                v.schedule[d][h] = SettingsFile::slotOf(m.text(WeeklyScheduler::cell(h, d)));
        break;
    case Kind::Date: {
        LS::Date &date = v.*r.date;
        // The four boxes are used in the order hour, day, month, year, both here and in show.
        const QStringList boxes = SettingsControls::dateBoxes(QLatin1String(r.group));
        date.enabled = m.checked(name);
        date.hour = m.number(boxes[0]);
        date.day = m.number(boxes[1]);
        date.month = m.number(boxes[2]);
        date.year = m.number(boxes[3]);
        break;
    }
    }
}

// Writes one row's members into its controls. Each setText, setValue or select passes through the
// model's change rules, so a neighbour that a rule touches may change before the next row is
// shown.
void show(SettingsModel &s, const Row &r, const LS &v)
{
    ControlModel &m = model(s, r.window);
    const QString name = r.control ? QLatin1String(r.control) : QString();
    switch (r.kind) {
    case Kind::Number:
        m.setText(name, plainNumber(v.*r.number));
        break;
    case Kind::Check:
        m.setValue(name, v.*r.flag ? 1 : 0);
        break;
    case Kind::Version:
        // The software version shows as the text it is compared as.
        m.setText(name, r.number == &LS::swMajor
                            ? v.softwareVersion
                            : plainNumber(v.*r.number) + QLatin1Char('.') + plainNumber(v.*r.minor));
        break;
    case Kind::Name:
        m.setText(name, v.name);
        break;
    case Kind::Vibration:
        // Modes other than 1 and 2 leave the option group as it is, and only the check box
        // follows, checked for any nonzero mode.
        if (v.vibrationMode == 1)
            m.select(QStringLiteral("Option_vib"), 0);
        else if (v.vibrationMode == 2)
            m.select(QStringLiteral("Option_vib"), 1);
        m.setValue(QStringLiteral("Check_Vib"), v.vibrationMode != 0 ? 1 : 0);
        break;
    case Kind::SlotOptions:
        // Each group gets -1 before its item. true then selects item 0 and false selects item 1,
        // matching read, which takes item 0 as true.
        m.select(QStringLiteral("Option1"), -1);
        m.select(QStringLiteral("Option2"), -1);
        m.select(QStringLiteral("Option1"), v.slot1Temperature ? 0 : 1);
        m.select(QStringLiteral("Option2"), v.slot2Speed ? 0 : 1);
        break;
    case Kind::Camera:
        // Off touches nothing here, keeping the dialog's current mode and counts. The box of the
        // selected mode is written before the other one.
        if (v.camera == LS::Camera::Video) {
            m.select(QStringLiteral("Cam_Option1"), 1);
            m.setText(QStringLiteral("cam_vid_time"), plainNumber(v.videoSeconds));
            m.setText(QStringLiteral("cam_phot_count"), plainNumber(v.photoCount));
        } else if (v.camera == LS::Camera::Photo) {
            m.select(QStringLiteral("Cam_Option1"), 0);
            m.setText(QStringLiteral("cam_phot_count"), plainNumber(v.photoCount));
            m.setText(QStringLiteral("cam_vid_time"), plainNumber(v.videoSeconds));
        }
        break;
    case Kind::Options:
        if (v.*r.index >= 0 && v.*r.index < m.itemCount(name)) // any other value leaves the group alone
            m.select(name, v.*r.index);
        break;
    case Kind::KeepAlive:
        // keepAlive true selects item 0, the item that read takes as on.
        m.select(name, v.keepAlive ? 0 : 1);
        break;
    case Kind::Codes:
        // Stored straight into the model; the voltage boxes show them only when showVoltageFields
        // runs.
        s.U1 = v.voltageStartup;
        s.U2 = v.voltageShutdown;
        s.U3 = v.voltageCritical;
        break;
    case Kind::Schedule:
        // Every cell is reset to "-" first, so Off slots end as "-" and only the other slots get
        // their caption.
        WeeklyScheduler::setAllCaptions(m, QStringLiteral("-"));
        for (int h = 0; h < LS::Hours; ++h) {
            for (int d = 0; d < LS::Days; ++d) {
                const LS::Slot slot = v.schedule[d][h];
                if (slot != LS::Slot::Off)
                    m.setText(WeeklyScheduler::cell(h, d), SettingsFile::captionOf(slot));
            }
        }
        break;
    case Kind::Date: {
        const LS::Date &date = v.*r.date;
        QStringList boxes = SettingsControls::dateBoxes(QLatin1String(r.group));
        // A disabled group shows "0" in all four boxes, so its stored hour, day, month and year
        // are not kept in the controls.
        if (date.enabled) {
            m.setValue(name, 1);
            m.setText(boxes[0], plainNumber(date.hour));
            m.setText(boxes[1], plainNumber(date.day));
            m.setText(boxes[2], plainNumber(date.month));
            m.setText(boxes[3], plainNumber(date.year));
        } else {
            m.setValue(name, 0);
            for (const QString &box : boxes)
                m.setText(box, QStringLiteral("0"));
        }
        // The extra control shares the group's enabled state, while its value is left to its own
        // row.
        if (r.alsoEnables)
            boxes << QLatin1String(r.alsoEnables);
        for (const QString &box : boxes)
            m.setEnabled(box, date.enabled);
        break;
    }
    }
}

} // namespace

LoggerSettings readSettingsControls(const SettingsModel &settings)
{
    // Starts from a default-constructed LoggerSettings, and each row overwrites its own members,
    // so any member that no row covers keeps its default.
    LoggerSettings v;
    for (const Row &r : rows())
        read(settings, r, v);
    return v;
}

void showSettings(SettingsModel &settings, const LoggerSettings &values)
{
    for (const Row &r : rows())
        show(settings, r, values);
}

void encode_settings(SettingsModel &settings, SettingsImage &image, const EncodeParams &params)
{
    // image_a supplies the device bytes that the encoding carries over.
    const LoggerSettings values = readSettingsControls(settings);
    const EncodedSettings out = encodeSettings(values, image.image_a, params);
    image.write_a = out.a;
    image.write_b = out.b;
    // The minimums the logger needs show in the window as well.
    showEncodedMinimums(settings, values, out);
}

void showEncodedMinimums(SettingsModel &settings, const LoggerSettings &values, const EncodedSettings &out)
{
    ControlModel &m = settings.main();
    // Only a changed value is written back. For example, if values.gpsTimeout was 5 and
    // out.gpsTimeout is 10, Text_Timeout shows 10, while equal values leave the box untouched.
    if (out.gpsTimeout != values.gpsTimeout)
        m.setText(QStringLiteral("Text_Timeout"), plainNumber(out.gpsTimeout));
    if (out.intervalA != values.intervalA)
        m.setText(QStringLiteral("Text_T_A"), plainNumber(out.intervalA));
    if (out.intervalB != values.intervalB)
        m.setText(QStringLiteral("Text_T_B"), plainNumber(out.intervalB));
}

void decode_settings(SettingsModel &settings, const SettingsImage &image)
{
    // Both images are decoded together, and the result goes through showSettings in table order.
    showSettings(settings, decodeSettings(image.image_a, image.image_b));
}

} // namespace trovik
