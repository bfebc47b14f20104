#include "operations/preferences.h"

#include "common/textnum.h"
#include "files/setupfile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace trovik {

using K = ControlModel::Kind;

namespace {
const char *const kRemembered[] = {Preferences::kDataFolder, Preferences::kBatchFolder, Preferences::kBatchFormat,
                                   Preferences::kMapSource, Preferences::kMapAddress, Preferences::kMapFile};

// The data checks' controls, in the rule table's order; their names are
// setup.cfg's keys. The limit texts are the rule table's defaults as Setup
// shows them.
struct CheckControls {
    CheckRule rule;
    const char *caption;
    const char *preset;
    const char *check() const { return SetupFile::checkKey(rule); }
    const char *limit() const { return SetupFile::limitKey(rule); }
};
const CheckControls kCheckControls[] = {
    {CheckRule::Satellites, "Fewer satellites than", "4"},
    {CheckRule::Hdop, "HDOP above", "5.0"},
    {CheckRule::Speed, "Speed from the last unflagged fix above (m/s)", "30"},
    {CheckRule::Time, "Time not after the previous fix", nullptr},
    {CheckRule::Position, "Position 0/0 or beyond 90/180 degrees", nullptr},
};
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
        m_model.define(QLatin1String(c.check()), K::Check, QLatin1String(c.caption), 1);
        if (c.limit())
            m_model.define(QLatin1String(c.limit()), K::Text, QLatin1String(c.preset));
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
        if (c.limit()) {
            const QString text = m_model.text(QLatin1String(c.limit()));
            if (!startsWithNumber(text) || !validCheckLimit(c.rule, leadingNumber(text)))
                m_model.setText(QLatin1String(c.limit()), QLatin1String(c.preset));
        }
}

DataCheckSettings Preferences::dataChecks() const
{
    DataCheckSettings s;
    for (const CheckControls &c : kCheckControls) {
        s.on[size_t(c.rule)] = m_model.checked(QLatin1String(c.check()));
        if (!c.limit())
            continue;
        const QString text = m_model.text(QLatin1String(c.limit()));
        const double v = leadingNumber(text);
        if (startsWithNumber(text) && validCheckLimit(c.rule, v))
            s.limit[size_t(c.rule)] = v;
    }
    return s;
}

const char *Preferences::checkControl(CheckRule rule)
{
    return SetupFile::checkKey(rule);
}

const char *Preferences::limitControl(CheckRule rule)
{
    return SetupFile::limitKey(rule);
}

QByteArray Preferences::setupText() const
{
    return SetupFile::text([this](const SetupFile::Key &k) {
        switch (k.form) {
        case SetupFile::Form::Check:
            return QString::number(m_model.value(k.control));
        case SetupFile::Form::Option:
            return m_model.value(k.control) ? QStringLiteral("True") : QStringLiteral("False");
        case SetupFile::Form::Text:
        case SetupFile::Form::Remembered:
            break;
        }
        return m_model.text(k.control);
    });
}

void Preferences::applySetupText(const QByteArray &bytes)
{
    for (const SetupFile::Line &l : SetupFile::parse(bytes)) {
        const SetupFile::Key &k = *l.key;
        switch (k.form) {
        case SetupFile::Form::Check:
            m_model.setValue(k.control, l.state);
            break;
        case SetupFile::Form::Option:
            // Setting an option button clears its siblings, as a click would.
            if (l.on)
                m_model.select(k.group, k.index);
            else
                m_model.setValue(k.control, 0);
            break;
        case SetupFile::Form::Text:
        case SetupFile::Form::Remembered:
            m_model.setText(k.control, l.value);
            break;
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
