#include "operations/writesettings.h"
#include "device/firmwareversion.h"

#include "operations/controlmodel.h"
#include "common/textnum.h"
#include "device/devicequeries.h"
#include "device/settingsengine.h"
#include "operations/controls/firmwaregating.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/readsettings.h"
#include "operations/settingsform.h"
#include "operations/settingsnumbers.h"
#include "operations/statusline.h"
#include "settings/devicename.h"
#include "operations/plausibilitytexts.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"

namespace trovik {

namespace {

using Icon = Prompts::Icon;
const QString kProblem = QStringLiteral("Problem occured");

QString versionOf(const SettingsImage::Block &a, int at)
{
    return QString::number(a[at]) + QLatin1Char('.') + QString::number(a[at + 1]);
}

// Steps from the encoding to the outcome message; the first read already
// succeeded. True when the settings were written and read back equal.
bool writeAndCompare(AppContext &c, SettingsEngine &engine)
{
    SettingsImage &img = c.logger.image;
    const bool keep = c.batchOptions.keepDeviceSpecifics;
    encode_settings(*c.settings, img, {c.admin_mode, c.batch_state != BatchState::Idle, keep});

    for (const QString &line : writeIdentityLines(img.write_a))
        c.write_log(line);

    const QString sw = c.logger.identity.software.text();
    const SettingsWriteResult r = engine.write(img, sw, [&](const SettingsWriteEvent &e) {
        if (e.kind == SettingsWriteEvent::Kind::SendRefused)
            showNotice(*c.prompts, sendRefusedNotice());
        else
            c.write_log(writeEventLine(e, sw));
    });
    for (const QString &line : writtenBlockLines(img.write_a, img.write_b))
        c.write_log(line);

    const WriteResultTexts texts = writeResultTexts(r.outcome);
    if (!r.ok() || c.batch_state != BatchState::Running)
        showNotice(*c.prompts, texts.notice);
    c.write_log(texts.logLine);
    if (r.ok())
        c.logger.settingsInLogger = SettingsFileForm::save(*c.settings);
    return r.ok();
}

} // namespace

QStringList writeIdentityLines(const SettingsImage::Block &a)
{
    return {QStringLiteral("Write Device Serial: #") + QString::number(a[5] * 256 + a[6]),
            QStringLiteral("Write Device HW: ") + versionOf(a, 1),
            QStringLiteral("Write Device SW: ") + versionOf(a, 3)};
}

QString writeEventLine(const SettingsWriteEvent &e, const QString &sw)
{
    switch (e.kind) {
    case SettingsWriteEvent::Kind::ClockSet:
        return QStringLiteral("Write time: ") + writeTimeDigits(sw, e.utc);
    case SettingsWriteEvent::Kind::ByteRepeated:
        return QStringLiteral("Repeating %1 - try %2").arg(QString::fromLatin1(e.command)).arg(e.attempt);
    case SettingsWriteEvent::Kind::WriteRepeated:
        return QStringLiteral("Repeating Write Settings - try %1").arg(e.attempt);
    case SettingsWriteEvent::Kind::SendRefused:
        break;
    }
    return {};
}

Notice sendRefusedNotice()
{
    return {QStringLiteral("Error while sending."), kProblem, Icon::Error};
}

QStringList writtenBlockLines(const SettingsImage::Block &writeA, const SettingsImage::Block &writeB)
{
    return {QStringLiteral("Write settings A: ") + blockDigits(writeA),
            QStringLiteral("Write settings B: ") + blockDigits(writeB)};
}

WriteResultTexts writeResultTexts(SettingsWriteResult::Outcome outcome)
{
    switch (outcome) {
    case SettingsWriteResult::Outcome::Written:
        return {{QStringLiteral("Device successfully configured."), QStringLiteral("Success!"), Icon::Information},
                QStringLiteral("Write settings successfully")};
    case SettingsWriteResult::Outcome::CompareMismatch:
        return {{QStringLiteral("Compare failed. Try again."), kProblem, Icon::Error},
                QStringLiteral("Write settings compare failed")};
    case SettingsWriteResult::Outcome::NoAnswer:
        break;
    }
    return {writeNoAnswerNotice(), QStringLiteral("Write settings postive response missing")};
}

Notice writeNoAnswerNotice()
{
    return {QStringLiteral("Positive response missing. Try again."), kProblem, Icon::Error};
}

QString schedulerWithoutHoursText()
{
    return QStringLiteral("Scheduler enabled but no active time window set. Either disable scheduler or select "
                          "active time windows.");
}

QString deviceNameRefusedText(const QString &name, const QString &unstorable)
{
    QStringList shown;
    for (const QChar ch : unstorable)
        shown << (ch.unicode() <= 27 ? QStringLiteral("U+%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper()
                                     : QString(ch));
    return QStringLiteral("The device name \"%1\" holds characters the logger cannot store (it keeps one byte per "
                          "character, Latin-1): %2. Nothing was written to the device.")
        .arg(name, shown.join(QStringLiteral(" ")));
}

QString writeTimeDigits(const QString &sw, const UtcClockFields &u)
{
    QString s;
    auto add = [&s](int v) { s += QString::number(v); };
    if (versionBelow(sw, "3.1")) {
        for (int v : {u.year + 2015 - 2000, u.month, u.day, u.hour, u.slot16})
            add(v);
    } else {
        for (int v : {u.year, u.month, u.day, u.hour, u.minute, u.second})
            add(v);
    }
    return s;
}

void But_WriteSet_Click(AppContext &c)
{
    ControlModel &m = *c.main;
    SettingsModel &s = *c.settings;
    DeviceQueries &q = *c.queries;

    // Options the logger's software lacks are switched off before checking and encoding.
    if (!c.admin_mode) {
        const GatingTargets targets{c.main, &s.config(), c.prefs ? &c.prefs->model() : nullptr};
        c.logger.page_read_mode = apply_firmware_gating(
            {c.logger.identity, c.admin_mode}, targets);
    }

    // A field that holds no number would be sent as the number its text starts
    // with ("abc" as 1 s): nothing is sent, in admin mode neither.
    const QList<NumberFinding> noNumber = settingsFieldsWithoutNumber(s);
    markNumberFields(s, noNumber);
    if (!noNumber.isEmpty()) {
        c.prompts->message(noNumberText(noNumber), QStringLiteral("Please check!"), Icon::Warning);
        return;
    }

    // A name the logger cannot keep would be stored as "?" (or lose characters).
    const bool nameKept = c.batch_state != BatchState::Idle && c.batchOptions.keepDeviceSpecifics;
    const QString name = m.text(QStringLiteral("Text_DevName")).left(20);
    const QString unstorable = nameKept ? QString() : unstorableNameCharacters(name);
    if (!unstorable.isEmpty()) {
        c.prompts->message(deviceNameRefusedText(name, unstorable), QStringLiteral("Please check!"), Icon::Warning);
        return;
    }

    q.UTCTime();
    const double today = dayNumber(q.utc.year + 2015 - 2000, q.utc.month, q.utc.day);
    const int plausibility = c.admin_mode ? 0 : plausibility_state(s, today);
    if (plausibility != 0) {
        c.prompts->message(plausibilityMessage(plausibility));
        return;
    }

    c.shell->setMainWindowEnabled(false);
    c.link->idle_poll = false;
    SettingsEngine engine(q, settingsReadOptions(c));
    c.shell->showWaitWindow(true);

    // The two stops before any write count as failures, so a batch run never
    // reports settings as written that were not.
    bool written = false;
    if (m.checked(QStringLiteral("Check_Schedul")) && WeeklyScheduler::activeCells(m) == 0) {
        c.prompts->message(schedulerWithoutHoursText(), QStringLiteral("Please check!"), Icon::Error);
    } else if (!engine.readBlocks(c.logger.image) || !engine.blocksTrusted(c.logger.image)) {
        // Unchecked blocks would put a shifted identity and factory bytes back.
        showNotice(*c.prompts, writeNoAnswerNotice());
    } else {
        written = writeAndCompare(c, engine);
    }

    c.shell->showWaitWindow(false);
    c.shell->setMainWindowEnabled(true);
    if (written)
        c.operation_ok = true;
    refresh_status(q, m, c.logger.identity.software.text(), c.logger.identity_ok);
    c.link->idle_poll = true;
    handle_port_lost(c);
}

} // namespace trovik
