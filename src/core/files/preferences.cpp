#include "files/preferences.h"

#include "common/appinfo.h"
#include "common/textnum.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace trovik {

using K = ControlModel::Kind;

namespace {
const char *const kChecks[] = {"Check_Addname", "Check_Addserial", "Check_No_Pageread",
                               "Check_usemem", "Check_Logfile"};
// Remembered values, written only once they are set (kept as they are, no control shows them).
const char *const kRemembered[] = {Preferences::kDataFolder, Preferences::kBatchFolder, Preferences::kBatchFormat,
                                   Preferences::kMapSource, Preferences::kMapAddress, Preferences::kMapFile};
struct OptionArray { const char *name; int count; };
const OptionArray kOptions[] = {{"Speed", 3}, {"Opt_Sepa", 2}, {"Opt_Data", 2}, {"Opt_Date", 2}};

// The data checks' controls, in the rule table's order. Also their setup.cfg keys.
// The limit texts are the rule table's defaults as Setup shows them.
struct CheckControls { CheckRule rule; const char *check; const char *limit; const char *caption; const char *preset; };
const CheckControls kCheckControls[] = {
    {CheckRule::Satellites, "Check_Flag_Sats", "Text_Flag_Sats", "Fewer satellites than", "4"},
    {CheckRule::Hdop, "Check_Flag_Hdop", "Text_Flag_Hdop", "HDOP above", "5.0"},
    {CheckRule::Speed, "Check_Flag_Speed", "Text_Flag_Speed", "Speed from the last unflagged fix above (m/s)", "30"},
    {CheckRule::Time, "Check_Flag_Time", nullptr, "Time not after the previous fix", nullptr},
    {CheckRule::Position, "Check_Flag_Position", nullptr, "Position 0/0 or beyond 90/180 degrees", nullptr},
};

// A truth value as the file holds it: True/False or a number (non-zero true).
bool readTruth(const QString &value, int &out)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) { out = 1; return true; }
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) { out = 0; return true; }
    if (!startsWithNumber(v))
        return false;
    out = leadingNumber(v) != 0 ? 1 : 0;
    return true;
}
} // namespace

Preferences::Preferences(QObject *parent)
    : QObject(parent), m_model(QStringLiteral("Form_Setup"))
{
    // FIXED NAMES: the control names below are the keys of setup.cfg, which
    // users keep; renaming one loses that preference from every stored file.
    // Values are the start-up presets; a missing setup.cfg leaves exactly these.
    m_model.define("Check_Addname", K::Check, "Add Device Name to Filename", 0);
    m_model.define("Check_Addserial", K::Check, "Add Device Serial to Filename", 1);
    m_model.define("Check_No_Pageread", K::Check, "Disable Data page read mode (=slow)", 0);
    m_model.define("Check_usemem", K::Check, "Transfer only used memory pages", 0);
    m_model.define("Check_Logfile", K::Check, "Enable Logfile", 1);
    m_model.defineOptions("Speed", {"38400", "57600", "115200"}, 2);
    m_model.defineOptions("Opt_Sepa", {"Comma", "Semikolon"}, 0);
    m_model.defineOptions("Opt_Data", {"Position only", "Position + Status Info"}, 1);
    m_model.defineOptions("Opt_Date", {"mm/dd/yy", "yy-mm-dd"}, 0);
    m_model.define("Temp_corr", K::Text, "0", 0, "positive or negative offset for logged temperature ");
    m_model.define("TX_latency", K::Text, "1", 0, "0...30; higher value = slower; default=1");
    m_model.define("Check_Timezone", K::Check, "Convert time/date to local offset:", 0,
                   "Converts Satellite UTC time of data to local time zone ");
    m_model.define("Text_Timezone", K::Text, "0", 0, "+12 to -12 hours relative to UTC");
    // On by default: without a check byte a changed byte shows only when
    // two reads of the page disagree, so a noisy line would otherwise
    // change records without a word.
    m_model.define("Check_Confirm", K::Check, "Confirm every page on a noisy line", 1,
                   "For loggers with software below 3.0, whose records carry no check byte: every page is "
                   "read twice and kept only when both reads agree (slower)");
    // Off by default: a download reads every page unless asked otherwise.
    m_model.define("Check_Newonly", K::Check, "Read only new data when the logger was read before", 0);
    m_model.define("Check_Trace", K::Check, "Record the serial exchange (for support)", 0);
    // Data checks: all on, with the usual limits of the published cleaning steps.
    for (const CheckControls &c : kCheckControls) {
        m_model.define(QLatin1String(c.check), K::Check, QLatin1String(c.caption), 1);
        if (c.limit)
            m_model.define(QLatin1String(c.limit), K::Text, QLatin1String(c.preset));
    }
    // The password field starts empty: dots in it would look like a password set.
    m_model.define("Text1", K::Text);
    m_model.define("Command1", K::Button, "Ok");
    for (const char *key : kRemembered)
        m_model.define(QLatin1String(key), K::Text);
    installRules();
}

void Preferences::installRules()
{
    m_model.addRule("Text_Timezone", [this](const QString &name) {
        const double v = m_model.number(name);
        if (v > 12)
            m_model.setText(name, QStringLiteral("12"));
        else if (v < -12)
            m_model.setText(name, QStringLiteral("-12"));
    });
    m_model.addRule("Text1", [this](const QString &name) {
        switch (m_words.match(m_model.text(name))) {
        case AdminWords::Admin: emit adminRequested(); break;
        case AdminWords::Unbrick: emit unbrickUnlocked(); break;
        case AdminWords::Updater: emit updaterUnlocked(); break;
        case AdminWords::Camera: emit cameraUnlocked(); break;
        default: break;
        }
    });
}

int Preferences::txLatencyMs() const
{
    const qint64 ms = roundHalfEven(m_model.number("TX_latency"));
    return static_cast<int>(qBound<qint64>(qint64(-32768), ms, qint64(32767)));
}

void Preferences::acceptOk()
{
    const QString t = m_model.text("TX_latency");
    const double v = leadingNumber(t);
    if (!startsWithNumber(t) || v < 0 || v > 30)
        m_model.setText("TX_latency", QStringLiteral("30"));
    for (const CheckControls &c : kCheckControls)
        if (c.limit) {
            const QString text = m_model.text(QLatin1String(c.limit));
            if (!startsWithNumber(text) || !validCheckLimit(c.rule, leadingNumber(text)))
                m_model.setText(QLatin1String(c.limit), QLatin1String(c.preset));
        }
}

DataCheckSettings Preferences::dataChecks() const
{
    DataCheckSettings s;
    for (const CheckControls &c : kCheckControls) {
        s.on[size_t(c.rule)] = m_model.checked(QLatin1String(c.check));
        if (!c.limit)
            continue;
        const QString text = m_model.text(QLatin1String(c.limit));
        const double v = leadingNumber(text);
        if (startsWithNumber(text) && validCheckLimit(c.rule, v))
            s.limit[size_t(c.rule)] = v;
    }
    return s;
}

const char *Preferences::checkControl(CheckRule rule)
{
    return kCheckControls[size_t(rule)].check;
}

const char *Preferences::limitControl(CheckRule rule)
{
    return kCheckControls[size_t(rule)].limit;
}

QByteArray Preferences::setupText() const
{
    QString out;
    auto line = [&out](const QString &s) { out += s + QStringLiteral("\r\n"); };
    line(QStringLiteral("Version=") + QLatin1String(kAppVersion));
    for (const char *c : kChecks)
        line(QLatin1String(c) + QLatin1Char('=') + QString::number(m_model.value(c)));
    for (const OptionArray &o : kOptions)
        for (int i = 0; i < o.count; ++i) {
            const QString key = ControlModel::item(o.name, i);
            line(key + QLatin1Char('=') + (m_model.value(key) ? "True" : "False"));
        }
    line(QStringLiteral("Temp_Corr=") + m_model.text("Temp_corr"));
    line(QStringLiteral("TX_latency=") + m_model.text("TX_latency"));
    line(QStringLiteral("Check_Timezone=") + QString::number(m_model.value("Check_Timezone")));
    line(QStringLiteral("Text_Timezone=") + m_model.text("Text_Timezone"));
    // Ours, after the keys every reader knows (readers skip keys they do not know).
    line(QStringLiteral("Check_Confirm=") + QString::number(m_model.value("Check_Confirm")));
    line(QStringLiteral("Check_Newonly=") + QString::number(m_model.value("Check_Newonly")));
    line(QStringLiteral("Check_Trace=") + QString::number(m_model.value("Check_Trace")));
    for (const char *key : kRemembered)
        if (!m_model.text(QLatin1String(key)).isEmpty())
            line(QLatin1String(key) + QLatin1Char('=') + m_model.text(QLatin1String(key)));
    // The data checks, after every key older files hold.
    for (const CheckControls &c : kCheckControls) {
        line(QLatin1String(c.check) + QLatin1Char('=') + QString::number(m_model.value(QLatin1String(c.check))));
        if (c.limit)
            line(QLatin1String(c.limit) + QLatin1Char('=') + m_model.text(QLatin1String(c.limit)));
    }
    return out.toLocal8Bit();
}

void Preferences::applySetupText(const QByteArray &bytes)
{
    const QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        // The value runs to the next "=" (a second "=" starts an ignored part).
        const QString value = line.mid(eq + 1).section(QLatin1Char('='), 0, 0);
        if (key == QLatin1String("Version")) {
            if (value != QLatin1String(kAppVersion))
                return;
            continue;
        }
        bool isCheck = false;
        for (const char *c : kChecks)
            isCheck = isCheck || key == QLatin1String(c);
        bool isLimit = false;
        for (const CheckControls &c : kCheckControls) {
            isCheck = isCheck || key == QLatin1String(c.check);
            isLimit = isLimit || (c.limit && key == QLatin1String(c.limit));
        }
        if (isLimit) {
            m_model.setText(key, value);
            continue;
        }
        if (isCheck || key == QLatin1String("Check_Timezone") || key == QLatin1String("Check_Confirm")
            || key == QLatin1String("Check_Newonly")
            || key == QLatin1String("Check_Trace")) {
            // A check box holds 0, 1 or 2 (grey); anything else is unreadable.
            const qint64 v = startsWithNumber(value) ? roundHalfEven(leadingNumber(value)) : -1;
            if (v >= 0 && v <= 2)
                m_model.setValue(key, static_cast<int>(v));
            continue;
        }
        if (key == QLatin1String("Temp_Corr")) { m_model.setText("Temp_corr", value); continue; }
        if (key == QLatin1String("TX_latency") || key == QLatin1String("Text_Timezone")) {
            m_model.setText(key, value);
            continue;
        }
        bool remembered = false;
        for (const char *r : kRemembered)
            remembered = remembered || key == QLatin1String(r);
        if (remembered) {
            // A folder may hold "=": the whole rest of the line.
            m_model.setText(key, line.mid(eq + 1));
            continue;
        }
        for (const OptionArray &o : kOptions)
            for (int i = 0; i < o.count; ++i)
                if (key == ControlModel::item(o.name, i)) {
                    int v = 0;
                    if (readTruth(value, v)) {
                        // Setting an option button clears its siblings, as a click would.
                        if (v)
                            m_model.select(o.name, i);
                        else
                            m_model.setValue(key, 0);
                    }
                }
    }
}

QString Preferences::folderOr(const char *key, const QString &fallback) const
{
    const QString folder = m_model.text(QLatin1String(key));
    return !folder.isEmpty() && QDir(folder).exists() ? folder : fallback;
}

void Preferences::remember(const char *key, const QString &value)
{
    m_model.setText(QLatin1String(key), value);
}

QString Preferences::setupPath(const QString &appFolder)
{
    return appFolder + QStringLiteral("setup.cfg");
}

bool Preferences::save_setup(const QString &appFolder) const
{
    QSaveFile file(setupPath(appFolder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = setupText();
    // commit() does not report a write error that only shows when the buffer
    // is flushed (a full disk), so the flush is checked first; without a
    // commit the old setup.cfg stays.
    return file.write(text) == text.size() && file.flush() && file.commit();
}

void Preferences::load_setup(const QString &appFolder)
{
    QFile file(setupPath(appFolder));
    if (!file.open(QIODevice::ReadOnly))
        return;
    applySetupText(file.readAll());
}

} // namespace trovik
