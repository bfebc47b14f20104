#include "settings/settingsfile.h"

#include "common/controlmodel.h"
#include "common/textnum.h"
#include "settings/settingsmodel.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <cmath>

namespace trovik {

namespace {

using Form = SettingsFile::Form;
using Window = SettingsFile::Window;

// The file's entries in the order they are written. A row with a count stands
// for an array of controls, written one line per item, lowest index first.
struct Row {
    const char *key;
    Form form;
    Window window;
    int count; // 0: a single control
    const char *caption; // null: the control's own caption
};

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

// Longer lines cannot hold a value of any field; they are skipped whole.
constexpr int kMaxLine = 4096;

// FIXED NAMES: every key below is a line of settings files that users keep;
// a key is the name of the control it fills. Renaming one loses that setting
// from every stored file.
//
// The file holds the editor's controls as they stand, not LoggerSettings: a
// text goes out and comes back as typed (empty, non-numeric, with a fraction),
// a check box keeps its grey state, a scheduler cell any caption, an option
// group no selection; and a partial file changes only the fields it names,
// each with its change rules in file order.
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
            out.push_back({ControlModel::item(QLatin1String(r.key), i), r.form, r.window, QLatin1String(r.key), i,
                           caption});
    }
    return out;
}

const QHash<QString, int> &keyIndex()
{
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
    const double n = t.toDouble(&ok);
    if (!ok || std::isnan(n))
        return false;
    on = n != 0;
    return true;
}

} // namespace

const std::vector<SettingsFile::Entry> &SettingsFile::entries()
{
    static const std::vector<Entry> list = buildEntries();
    return list;
}

const SettingsFile::Entry *SettingsFile::find(const QString &key)
{
    const auto it = keyIndex().constFind(key);
    return it == keyIndex().constEnd() ? nullptr : &entries()[*it];
}

QString SettingsFile::valueText(const SettingsModel &s, const Entry &e)
{
    switch (e.form) {
    case Form::Text:
    case Form::Cell:
        return model(s, e.window).text(e.key);
    case Form::Check:
        return QString::number(model(s, e.window).value(e.key));
    case Form::Option:
        return model(s, e.window).value(e.key) == 1 ? QStringLiteral("True") : QStringLiteral("False");
    case Form::Code:
        return signedNumber(e.key == QLatin1String("U1") ? s.U1 : e.key == QLatin1String("U2") ? s.U2 : s.U3);
    }
    return {};
}

QByteArray SettingsFile::save(const SettingsModel &s)
{
    QByteArray out;
    for (const Entry &e : entries())
        out += (e.key + QLatin1Char('=') + valueText(s, e)).toLatin1() + "\r\n";
    return out;
}

bool SettingsFile::save(const SettingsModel &s, const QString &path, QString *error)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        const QByteArray bytes = save(s);
        // Flush before commit and check it: commit() does not report a write
        // error that only shows in the final flush (a full disk). Without a
        // commit the temporary file is discarded and the old file stays.
        if (f.write(bytes) == bytes.size() && f.flush() && f.commit())
            return true;
    }
    if (error)
        *error = f.errorString();
    return false;
}

QString SettingsFile::applyLine(SettingsModel &s, const QByteArray &line, QString *keyOut, QString *valueOut)
{
    const int eq = line.indexOf('=');
    if (eq < 0)
        return line.isEmpty() ? QStringLiteral("empty line") : QStringLiteral("no \"=\"");
    const QString key = QString::fromLatin1(line.left(eq));
    if (keyOut)
        *keyOut = key;
    // A value that itself held "=" is cut at it.
    const int end = line.indexOf('=', eq + 1);
    const QString value = QString::fromLatin1(line.mid(eq + 1, end < 0 ? -1 : end - eq - 1));
    if (valueOut)
        *valueOut = value;
    const Entry *e = find(key);
    if (!e)
        return QStringLiteral("unknown key");

    switch (e->form) {
    case Form::Text:
    case Form::Cell:
        model(s, e->window).setText(e->key, value);
        break;
    case Form::Check: {
        int state = 0;
        if (!checkState(value, state))
            return QStringLiteral("not a check box state (0, 1 or 2)");
        model(s, e->window).setValue(e->key, state);
        break;
    }
    case Form::Option: {
        bool on = false;
        if (!truthValue(value, on))
            return QStringLiteral("neither True nor False nor a number");
        ControlModel &m = model(s, e->window);
        if (on)
            m.select(e->group, e->index);
        else
            m.setValue(e->key, 0);
        break;
    }
    case Form::Code: {
        const double v = leadingNumber(value);
        if (e->key == QLatin1String("U1")) {
            s.U1 = v;
        } else if (e->key == QLatin1String("U2")) {
            s.U2 = v;
        } else {
            const qint64 code = roundHalfEven(v);
            if (code < 0 || code > 255)
                return QStringLiteral("U3 outside 0..255");
            s.U3 = static_cast<int>(code);
        }
        break;
    }
    }
    return {};
}

SettingsFile::LoadResult SettingsFile::load(SettingsModel &s, QIODevice &device)
{
    LoadResult result;
    QByteArray line;
    bool tooLong = false;
    int number = 0;
    auto finish = [&] {
        ++number;
        QString key, value;
        const QString reason = tooLong ? QStringLiteral("line too long") : applyLine(s, line, &key, &value);
        if (reason.isEmpty()) {
            ++result.applied;
            result.values.insert(key, value);
        } else {
            result.skipped.append({number, line, reason});
        }
        line.clear();
        tooLong = false;
    };
    bool afterCr = false;
    char ch = 0;
    while (device.getChar(&ch)) {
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
            tooLong = true;
        }
    }
    if (!line.isEmpty() || tooLong)
        finish(); // a last line without its line end
    // The retry delay stands before the intervals in the file, so its rule saw
    // the window's old intervals; once more against the loaded ones, so that a
    // saved delay above the old interval comes back as saved.
    const auto retry = result.values.constFind(QStringLiteral("Text_Retry"));
    if (retry != result.values.constEnd())
        s.main().setText(QStringLiteral("Text_Retry"), *retry);
    return result;
}

SettingsFile::LoadResult SettingsFile::load(SettingsModel &s, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return load(s, buffer);
}

bool SettingsFile::load(SettingsModel &s, const QString &path, LoadResult *result, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const LoadResult r = load(s, f);
    if (result)
        *result = r;
    return true;
}

const ControlModel &SettingsFile::model(const SettingsModel &s, Window w)
{
    return w == Window::Config ? s.config() : w == Window::Camera ? s.camera() : s.main();
}

ControlModel &SettingsFile::model(SettingsModel &s, Window w)
{
    return w == Window::Config ? s.config() : w == Window::Camera ? s.camera() : s.main();
}

} // namespace trovik
