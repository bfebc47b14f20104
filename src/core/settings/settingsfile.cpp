/*
 * Defines the settings-file format and the conversions around it. kRows expands into the ordered
 * entry list, where each array row becomes one entry per item such as "Option1(0)". A hash built
 * on first use maps each key to its position in that list. Reading runs parse, then parseLine for
 * each line, into a Draft of typed values and skipped lines. toSettings then applies the draft
 * over a base LoggerSettings through member-pointer tables and the option helpers, and normalises
 * the result. Writing runs the other way: valueText renders each entry, text joins them as Latin-1
 * lines ending in CR LF, and write stores them through QSaveFile.
 */
#include "settings/settingsfile.h"

#include "common/textnum.h"
#include "settings/settingsrules.h"

#include <QBuffer>
#include <QSaveFile>

#include <cmath>

namespace trovik {

namespace {

using Form = SettingsFile::Form;
using Window = SettingsFile::Window;
using LS = LoggerSettings;

// The file's entries in the order they are written. A row with a count stands
// for an array of controls, written one line per item, lowest index first.
struct Row {
    const char *key;
    Form form;
    Window window;
    int count; // 0: a single control
    const char *caption; // null: the control's own caption
};

// FIXED NAMES: every key below is a line of settings files that users keep;
// a key is the name of the control it fills. Renaming one loses that setting
// from every stored file.
const Row kRows[] = {
    {"Text_Timeout", Form::Text, Window::Main, 0, "GPS Timeout"},
    {"Text_Delay", Form::Text, Window::Main, 0, "Number of positions before log"},
    {"Text_Retry", Form::Text, Window::Main, 0, "2nd chance after (seconds delay)"},
    {"Text_Black", Form::Text, Window::Main, 0, "Disable GPS for (seconds)"},
    {"Check_2nd", Form::Check, Window::Main, 0, nullptr},
    {"Check_Black", Form::Check, Window::Main, 0, nullptr},
    {"Check_Log", Form::Check, Window::Main, 0, nullptr},
    {"Option1", Form::Option, Window::Main, 2, "Memory Slot 1"},
    {"Option2", Form::Option, Window::Main, 2, "Log Slot 2"},
    {"Opt_keepa", Form::Option, Window::Main, 2, "Keep receiver alive"},
    {"Check_On", Form::Check, Window::Main, 0, nullptr},
    {"Check_LED", Form::Check, Window::Main, 0, nullptr},
    {"Check_3D", Form::Check, Window::Main, 0, nullptr},
    {"Check_Schedul", Form::Check, Window::Main, 0, nullptr},
    {"Check_Sync", Form::Check, Window::Main, 0, nullptr},
    {"Check_DS", Form::Check, Window::Main, 0, nullptr},
    {"Check_End", Form::Check, Window::Main, 0, nullptr},
    {"Check_Recover", Form::Check, Window::Main, 0, nullptr},
    {"Check_Velo", Form::Check, Window::Main, 0, nullptr},
    {"Check_GPSCHARGE", Form::Check, Window::Config, 0, nullptr},
    {"Check_Advsync", Form::Check, Window::Main, 0, nullptr},
    {"Check_Logbat", Form::Check, Window::Config, 0, nullptr},
    {"Check_Charge", Form::Check, Window::Config, 0, nullptr},
    {"Check_Eph", Form::Check, Window::Config, 0, nullptr},
    {"Check_Lowc", Form::Check, Window::Config, 0, nullptr},
    {"Check_Geo", Form::Check, Window::Config, 0, nullptr},
    {"Check_GLONASS", Form::Check, Window::Config, 0, nullptr},
    {"Check_GLP", Form::Check, Window::Config, 0, nullptr},
    {"Option_Mode", Form::Option, Window::Config, 5, "Receiver mode"},
    {"Text_ds_h", Form::Text, Window::Main, 0, "Delayed start: hour"},
    {"Text_ds_d", Form::Text, Window::Main, 0, "Delayed start: day"},
    {"Text_ds_m", Form::Text, Window::Main, 0, "Delayed start: month"},
    {"Text_ds_y", Form::Text, Window::Main, 0, "Delayed start: year"},
    {"Text_re_h", Form::Text, Window::Main, 0, "Recovery from: hour"},
    {"Text_re_d", Form::Text, Window::Main, 0, "Recovery from: day"},
    {"Text_re_m", Form::Text, Window::Main, 0, "Recovery from: month"},
    {"Text_re_y", Form::Text, Window::Main, 0, "Recovery from: year"},
    {"Text_end_h", Form::Text, Window::Main, 0, "Stop recording: hour"},
    {"Text_end_d", Form::Text, Window::Main, 0, "Stop recording: day"},
    {"Text_end_m", Form::Text, Window::Main, 0, "Stop recording: month"},
    {"Text_end_y", Form::Text, Window::Main, 0, "Stop recording: year"},
    {"Text_Rec_int", Form::Text, Window::Main, 0, "Recovery interval (sec)"},
    {"Text_T_A", Form::Text, Window::Main, 0, "Capture Interval Time A/Main"},
    {"Text_T_B", Form::Text, Window::Main, 0, "Capture Interval Time B"},
    {"U1", Form::Code, Window::Codes, 0, "Voltage threshold 1 (Startup)"},
    {"U2", Form::Code, Window::Codes, 0, "Voltage threshold 2 (Shutdown)"},
    {"U3", Form::Code, Window::Codes, 0, "Voltage threshold 3 (Critical low)"},
    {"Text_Knots", Form::Text, Window::Main, 0, "Speed threshold (knots)"},
    {"Text_T_Vel", Form::Text, Window::Main, 0, "Interval for fast movement"},
    {"Command1", Form::Cell, Window::Main, 168, "Scheduler"},
    {"Cam_Option1", Form::Option, Window::Camera, 3, "Camera mode"},
    {"cam_phot_count", Form::Text, Window::Camera, 0, "Number of photos per event"},
    {"cam_vid_time", Form::Text, Window::Camera, 0, "Recording duration"},
};

// What each key holds in LoggerSettings. The option groups, the scheduler
// cells and the threshold codes are mapped in fieldOf's callers.
struct NumberKey {
    const char *key;
    // A member pointer, so fieldOf can hand back the address of this field inside whichever
    // LoggerSettings it is given.
    double LS::*field;
};
// Text_T_A maps to intervalA; toSettings also copies that value into intervalMain.
const NumberKey kNumberKeys[] = {
    {"Text_Timeout", &LS::gpsTimeout},     {"Text_Delay", &LS::positionsBeforeLog},
    {"Text_Retry", &LS::retryDelay},       {"Text_Black", &LS::blackoutTime},
    {"Text_Rec_int", &LS::recoveryInterval}, {"Text_T_A", &LS::intervalA},
    {"Text_T_B", &LS::intervalB},          {"Text_Knots", &LS::speedThreshold},
    {"Text_T_Vel", &LS::fastInterval},     {"cam_phot_count", &LS::photoCount},
    {"cam_vid_time", &LS::videoSeconds},
};
struct FlagKey {
    const char *key;
    bool LS::*flag;
};
const FlagKey kFlagKeys[] = {
    {"Check_2nd", &LS::secondChance},        {"Check_Black", &LS::blackout},
    {"Check_Log", &LS::logWithoutPosition},  {"Check_On", &LS::noTurningOff},
    {"Check_LED", &LS::ledOff},              {"Check_3D", &LS::lock3D},
    {"Check_Schedul", &LS::scheduler},       {"Check_Sync", &LS::synchronous},
    {"Check_Velo", &LS::speedTriggered},     {"Check_GPSCHARGE", &LS::gpsWhileCharging},
    {"Check_Advsync", &LS::advancedSync},    {"Check_Logbat", &LS::logBattery},
    {"Check_Charge", &LS::chargeWhileOperating}, {"Check_Eph", &LS::ephemeris},
    {"Check_Lowc", &LS::lowChargeCurrent},   {"Check_Geo", &LS::geofence},
    {"Check_GLONASS", &LS::glonass},         {"Check_GLP", &LS::receiverLowPower},
};
// A date group: its check box and its four boxes hour, day, month, year.
struct DateKeys {
    const char *check;
    const char *boxes[4];
    LS::Date LS::*date;
};
const DateKeys kDateKeys[] = {
    {"Check_DS", {"Text_ds_h", "Text_ds_d", "Text_ds_m", "Text_ds_y"}, &LS::delayedStart},
    {"Check_Recover", {"Text_re_h", "Text_re_d", "Text_re_m", "Text_re_y"}, &LS::recoveryStart},
    {"Check_End", {"Text_end_h", "Text_end_d", "Text_end_m", "Text_end_y"}, &LS::stopRecording},
};
// Indexed like DateKeys::boxes, so boxes[i] reads and writes kDateParts[i]; index 3 is the year.
double LS::Date::*const kDateParts[4] = {&LS::Date::hour, &LS::Date::day, &LS::Date::month, &LS::Date::year};

// Longer lines cannot hold a value of any field; they are skipped whole.
constexpr int kMaxLine = 4096;

// "Option_Mode" and 3 give "Option_Mode(3)", the key form used for array items.
QString itemKey(const QString &group, int index)
{
    return group + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// Single controls get an empty group and index -1. Each array item keeps its row's name as group
// and shares the row's caption, so all 168 Command1 cells are captioned "Scheduler".
std::vector<SettingsFile::Entry> buildEntries()
{
    std::vector<SettingsFile::Entry> out;
    for (const Row &r : kRows) {
        const QString caption = r.caption ? QLatin1String(r.caption) : QString();
        if (r.count == 0) {
            out.push_back({QLatin1String(r.key), r.form, r.window, QString(), -1, caption});
            continue;
        }
        for (int i = 0; i < r.count; ++i)
            out.push_back({itemKey(QLatin1String(r.key), i), r.form, r.window, QLatin1String(r.key), i, caption});
    }
    return out;
}

const QHash<QString, int> &keyIndex()
{
    // Built once on first call from entries(); find uses it for exact, case-sensitive lookups.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto &e = SettingsFile::entries();
        for (int i = 0; i < static_cast<int>(e.size()); ++i)
            h.insert(e[i].key, i);
        return h;
    }();
    return index;
}

// "0", "1" or "2", blanks around allowed; anything else is no box state.
bool checkState(const QString &value, int &state)
{
    bool ok = false;
    // trimmed() lets " 2 " pass, while "1.0" or "yes" fail toInt and are rejected.
    state = value.trimmed().toInt(&ok);
    return ok && state >= 0 && state <= 2;
}

// "True"/"False" in any letter case (also the German words of files made on
// a German system), or a number: 0 is false.
bool truthValue(const QString &value, bool &on)
{
    const QString t = value.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("wahr")) {
        on = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("falsch")) {
        on = false;
        return true;
    }
    bool ok = false;
    // Any number text is accepted: "0" and "0.0" give false, and "-1" or "2" give true. A text
    // that parses as NaN is rejected.
    const double n = t.toDouble(&ok);
    if (!ok || std::isnan(n))
        return false;
    on = n != 0;
    return true;
}

// The number field, flag or date part a key holds; all null for the others.
struct FieldOf {
    double *number = nullptr;
    bool *flag = nullptr;
};

// The pointers point into `s` and stay valid only while it lives. A date group's check key yields
// that group's enabled flag; option, cell and code keys give both pointers null.
FieldOf fieldOf(LS &s, const QString &key)
{
    for (const NumberKey &k : kNumberKeys)
        if (key == QLatin1String(k.key))
            return {&(s.*k.field), nullptr};
    for (const FlagKey &k : kFlagKeys)
        if (key == QLatin1String(k.key))
            return {nullptr, &(s.*k.flag)};
    for (const DateKeys &d : kDateKeys) {
        if (key == QLatin1String(d.check))
            return {nullptr, &(s.*d.date).enabled};
        for (int i = 0; i < 4; ++i)
            if (key == QLatin1String(d.boxes[i]))
                return {&((s.*d.date).*kDateParts[i]), nullptr};
    }
    return {};
}

// An option group as an index: the selected button, -1 for none.
int selectedItem(const LS &s, const QString &group)
{
    // The three two-button groups map a bool to button 0 (true) or button 1 (false), so those
    // groups never report -1. Cam_Option1's third button stands for any camera value other than
    // Photo or Video.
    if (group == QLatin1String("Option1"))
        return s.slot1Temperature ? 0 : 1;
    if (group == QLatin1String("Option2"))
        return s.slot2Speed ? 0 : 1;
    if (group == QLatin1String("Opt_keepa"))
        return s.keepAlive ? 0 : 1;
    if (group == QLatin1String("Option_Mode"))
        return s.receiverMode;
    if (group == QLatin1String("Cam_Option1"))
        return s.camera == LS::Camera::Photo ? 0 : s.camera == LS::Camera::Video ? 1 : 2;
    return -1;
}

void selectItem(LS &s, const QString &group, int index)
{
    // Index -1 sets a bool group false (button 1), Option_Mode to 0 and the camera to Off, so "no
    // selection" is not kept in LoggerSettings.
    if (group == QLatin1String("Option1"))
        s.slot1Temperature = index == 0;
    else if (group == QLatin1String("Option2"))
        s.slot2Speed = index == 0;
    else if (group == QLatin1String("Opt_keepa"))
        s.keepAlive = index == 0;
    else if (group == QLatin1String("Option_Mode"))
        s.receiverMode = std::max(0, index);
    else if (group == QLatin1String("Cam_Option1"))
        s.camera = index == 0 ? LS::Camera::Photo : index == 1 ? LS::Camera::Video : LS::Camera::Off;
}

} // namespace

LoggerSettings::Slot SettingsFile::slotOf(const QString &caption)
{
    if (caption == QLatin1String("A"))
        return LS::Slot::A;
    if (caption == QLatin1String("B"))
        return LS::Slot::B;
    return LS::Slot::Off;
}

QString SettingsFile::captionOf(LoggerSettings::Slot slot)
{
    // Any slot other than A or B gives "-", which slotOf reads back as Off.
    return slot == LS::Slot::A ? QStringLiteral("A") : slot == LS::Slot::B ? QStringLiteral("B") : QStringLiteral("-");
}

const std::vector<SettingsFile::Entry> &SettingsFile::entries()
{
    // Built once on first call and never changed afterwards. Entry pointers from find, which are
    // stored in DraftValue, point into this vector.
    static const std::vector<Entry> list = buildEntries();
    return list;
}

const SettingsFile::Entry *SettingsFile::find(const QString &key)
{
    const auto it = keyIndex().constFind(key);
    // Returns a pointer into entries(), valid for the rest of the program.
    return it == keyIndex().constEnd() ? nullptr : &entries()[*it];
}

QByteArray SettingsFile::text(const std::function<QString(const Entry &)> &valueText)
{
    QByteArray out;
    for (const Entry &e : entries())
        out += (e.key + QLatin1Char('=') + valueText(e)).toLatin1() + "\r\n";
    return out;
}

bool SettingsFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        // Flush before commit and check it: commit() does not report a write
        // error that only shows in the final flush (a full disk). Without a
        // commit the temporary file is discarded and the old file stays.
        if (f.write(bytes) == bytes.size() && f.flush() && f.commit())
            return true;
    }
    // errorString covers both a failed open and a failed write, flush or commit.
    if (error)
        *error = f.errorString();
    return false;
}

QString SettingsFile::parseLine(const QByteArray &line, DraftValue *out, QString *keyOut, QString *valueOut)
{
    // The key is the Latin-1 text before the first "=", untrimmed, so " Text_T_A=5" is an unknown
    // key.
    const int eq = line.indexOf('=');
    if (eq < 0)
        return line.isEmpty() ? QStringLiteral("empty line") : QStringLiteral("no \"=\"");
    const QString key = QString::fromLatin1(line.left(eq));
    if (keyOut)
        *keyOut = key;
    // A value that itself held "=" is cut at it.
    const int end = line.indexOf('=', eq + 1);
    // Example: "Text_T_A=5=6" keeps "5", and "Text_T_A=" gives an empty value.
    const QString value = QString::fromLatin1(line.mid(eq + 1, end < 0 ? -1 : end - eq - 1));
    if (valueOut)
        *valueOut = value;
    // keyOut and valueOut are filled before the lookup, so callers get the pieces even for an
    // unknown key.
    const Entry *e = find(key);
    if (!e)
        return QStringLiteral("unknown key");

    DraftValue v;
    v.entry = e;
    v.text = value;
    switch (e->form) {
    case Form::Text:
    case Form::Cell:
        // Texts and cells are accepted as written; toSettings decides what they mean.
        break;
    case Form::Check:
        if (!checkState(value, v.state))
            return QStringLiteral("not a check box state (0, 1 or 2)");
        break;
    case Form::Option:
        if (!truthValue(value, v.on))
            return QStringLiteral("neither True nor False nor a number");
        break;
    case Form::Code:
        // U1 and U2 keep fractions such as 183.6. Only U3 must be a whole code: 12.5 rounds to 12,
        // and 256 is rejected.
        v.code = leadingNumber(value);
        if (e->key == QLatin1String("U3")) {
            const qint64 code = roundHalfEven(v.code);
            if (code < 0 || code > 255)
                return QStringLiteral("U3 outside 0..255");
            v.code = static_cast<double>(code);
        }
        break;
    }
    // out is written only on success; when a reason is returned it is left as it was.
    if (out)
        *out = v;
    return {};
}

SettingsFile::Draft SettingsFile::parse(QIODevice &device)
{
    Draft draft;
    QByteArray line;
    bool tooLong = false;
    int number = 0;
    // Lines are numbered from 1. A line that overflowed is skipped as "line too long" with its
    // first kMaxLine bytes as its text; any other line goes to parseLine.
    auto finish = [&] {
        ++number;
        DraftValue v;
        const QString reason = tooLong ? QStringLiteral("line too long") : parseLine(line, &v);
        if (reason.isEmpty())
            draft.values.push_back(v);
        else
            draft.skipped.append({number, line, reason});
        line.clear();
        tooLong = false;
    };
    bool afterCr = false;
    char ch = 0;
    while (device.getChar(&ch)) {
        // A CR ends a line at once, and an LF right after it is swallowed, so CR LF counts once.
        // CR CR yields an empty line, which is skipped as "empty line".
        if (afterCr) {
            afterCr = false;
            if (ch == '\n')
                continue; // the LF of a CR LF
        }
        if (ch == '\r') {
            finish();
            afterCr = true;
        } else if (ch == '\n') {
            finish();
        } else if (line.size() < kMaxLine) {
            line.append(ch);
        } else {
            // Bytes past kMaxLine are dropped while reading goes on to the line end, so the next
            // line starts cleanly.
            tooLong = true;
        }
    }
    // A line end at the very end of the input does not create an extra line.
    if (!line.isEmpty() || tooLong)
        finish(); // a last line without its line end
    return draft;
}

SettingsFile::Draft SettingsFile::parse(const QByteArray &bytes)
{
    QBuffer buffer;
    // The same reader runs over an in-memory buffer opened read-only.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return parse(buffer);
}

SettingsFile::LoadResult SettingsFile::summary(const Draft &draft)
{
    LoadResult r;
    // applied counts every value line, so a key named twice counts twice, while values keeps only
    // the later text.
    r.applied = static_cast<int>(draft.values.size());
    for (const DraftValue &v : draft.values)
        r.values.insert(v.entry->key, v.text);
    r.skipped = draft.skipped;
    return r;
}

LoggerSettings SettingsFile::toSettings(const Draft &draft, const LoggerSettings &base)
{
    // Keys the draft does not name keep base's values. Lines apply in file order, so a later line
    // for the same key wins.
    LS s = base;
    for (const DraftValue &v : draft.values) {
        const Entry &e = *v.entry;
        switch (e.form) {
        case Form::Text:
            // Text keys for which fieldOf finds no number are ignored.
            if (double *n = fieldOf(s, e.key).number) {
                *n = leadingNumber(v.text);
                if (n == &s.intervalA)
                    s.intervalMain = *n;
            }
            break;
        case Form::Check:
            if (bool *f = fieldOf(s, e.key).flag)
                *f = v.state == 1;
            break;
        case Form::Option:
            // "True" selects this button. "False" matters only when this button is the selected
            // one, and selectItem(-1) then applies the group's fallback. Example:
            // "Option1(0)=False" with slot1Temperature true sets it false.
            if (v.on)
                selectItem(s, e.group, e.index);
            else if (selectedItem(s, e.group) == e.index)
                selectItem(s, e.group, -1); // the group is left without a selection
            break;
        case Form::Cell:
            // The day is index % Days and the other index is index / Days, so consecutive Command1
            // entries step through the days first.
            s.schedule[e.index % LS::Days][e.index / LS::Days] = slotOf(v.text);
            break;
        case Form::Code:
            if (e.key == QLatin1String("U1"))
                s.voltageStartup = v.code;
            else if (e.key == QLatin1String("U2"))
                s.voltageShutdown = v.code;
            else
                s.voltageCritical = static_cast<int>(v.code);
            break;
        }
    }
    // normalise runs once after all lines, so out-of-range values are clipped only at the end.
    normalise(s);
    return s;
}

QString SettingsFile::valueText(const LoggerSettings &settings, const Entry &e)
{
    // A copy, because fieldOf needs a non-const LoggerSettings.
    LS s = settings;
    switch (e.form) {
    case Form::Text:
        if (const double *n = fieldOf(s, e.key).number)
            return plainNumber(*n);
        return {};
    case Form::Check: {
        const bool *f = fieldOf(s, e.key).flag;
        // Flags are written only as "0" or "1"; the grey state 2 never comes out.
        return f && *f ? QStringLiteral("1") : QStringLiteral("0");
    }
    case Form::Option:
        // A button is "True" only when it is its group's selected index, so at most one button of
        // a group is written as "True".
        return selectedItem(s, e.group) == e.index ? QStringLiteral("True") : QStringLiteral("False");
    case Form::Cell:
        return captionOf(s.schedule[e.index % LS::Days][e.index / LS::Days]);
    case Form::Code:
        return signedNumber(e.key == QLatin1String("U1")   ? s.voltageStartup
                            : e.key == QLatin1String("U2") ? s.voltageShutdown
                                                           : s.voltageCritical);
    }
    return {};
}

} // namespace trovik
