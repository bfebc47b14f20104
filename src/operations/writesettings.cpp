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
#include "operations/exchangethread.h"
#include "operations/readsettings.h"
#include "operations/settingsform.h"
#include "operations/settingsnumbers.h"
#include "operations/statusline.h"
#include "settings/devicename.h"
#include "operations/plausibilitytexts.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"

#include <memory>

namespace trovik {

namespace {

using Icon = Prompts::Icon;
const QString kProblem = QStringLiteral("Problem occured");

QString versionOf(const SettingsImage::Block &a, int at)
{
    return QString::number(a[at]) + QLatin1Char('.') + QString::number(a[at + 1]);
}

// One "Write Settings" once the checks on the settings have passed: the
// window's steps before, the exchanges (which may run on another thread) and
// the window's steps after. What the write meets on the way is shown and
// logged on the window's thread at the moment it happens.
class WriteSettingsJob
{
public:
    explicit WriteSettingsJob(AppContext &c) : c(c), from(c) {}

    void begin()
    {
        ControlModel &m = *c.main;
        SettingsExchangeStart::begin(c);
        // The two stops before any write count as failures, so a batch run never
        // reports settings as written that were not.
        lossesBefore = c.link->portLossCount();
        schedulerEmpty = m.checked(QStringLiteral("Check_Schedul")) && WeeklyScheduler::activeCells(m) == 0;
        run.checked = !schedulerEmpty;
        if (schedulerEmpty) {
            c.prompts->message(schedulerWithoutHoursText(), QStringLiteral("Please check!"), Icon::Error);
            return;
        }
        // The logger gets the settings the window shows now.
        values = readSettingsControls(*c.settings);
        params = {c.admin_mode, c.batch_state != BatchState::Idle, c.batchOptions.keepDeviceSpecifics};
    }

    void exchanges()
    {
        if (!schedulerEmpty) {
            SettingsEngine engine(*c.queries, from.options);
            // Unchecked blocks would put a shifted identity and factory bytes back.
            run.blocksRead = engine.readBlocks(from.image) && engine.blocksTrusted(from.image);
            if (run.blocksRead)
                writeAndCompare(engine);
        }
        status = c.queries->read_status(from.software, from.identity_ok);
    }

    void end()
    {
        c.logger.image = from.image;
        if (run.blocksRead)
            showOutcome();
        else if (!schedulerEmpty)
            showNotice(*c.prompts, writeNoAnswerNotice());
        c.shell->showWaitWindow(false);
        c.shell->setMainWindowEnabled(true);
        showDeviceStatus(*c.main, status);
        c.link->idle_poll = true;
        run.portLost = portLostDuring(c, lossesBefore);
    }

    QObject &home() { return m_home; }
    WriteSettingsRun run;

private:
    // Runs `fn` on the thread the job was made on: the windows, the prompts
    // and the event log live there.
    void onHome(const std::function<void()> &fn) { onThreadOf(m_home, fn); }

    // From the encoding to the read-back compare; the first read already
    // succeeded.
    void writeAndCompare(SettingsEngine &engine)
    {
        SettingsImage &img = from.image;
        const EncodedSettings out = encodeSettings(values, img.image_a, params);
        img.write_a = out.a;
        img.write_b = out.b;
        onHome([&] {
            showEncodedMinimums(*c.settings, values, out);
            for (const QString &line : writeIdentityLines(img.write_a))
                c.write_log(line);
        });
        const QString &sw = from.software;
        run.result = engine.write(img, sw, [&](const SettingsWriteEvent &e) {
            onHome([&] {
                if (e.kind == SettingsWriteEvent::Kind::SendRefused)
                    showNotice(*c.prompts, sendRefusedNotice());
                else
                    c.write_log(writeEventLine(e, sw));
            });
        });
    }

    // What the write and its compare came to: the blocks written and the
    // outcome logged, one message (no success box in a batch run).
    void showOutcome()
    {
        const SettingsImage &img = from.image;
        for (const QString &line : writtenBlockLines(img.write_a, img.write_b))
            c.write_log(line);

        const WriteResultTexts texts = writeResultTexts(run.result.outcome);
        if (!run.result.ok() || c.batch_state != BatchState::Running)
            showNotice(*c.prompts, texts.notice);
        c.write_log(texts.logLine);
        if (run.result.ok())
            c.logger.settingsInLogger = SettingsFileForm::save(*c.settings);
    }

    AppContext &c;
    QObject m_home;
    SettingsExchangeStart from;
    LoggerSettings values;
    EncodeParams params;
    bool schedulerEmpty = false;
    int lossesBefore = 0;
    DeviceQueries::Status status;
};

// The checks on the settings before anything is sent, on the window's
// thread: true when the write may start.
bool settingsMayBeWritten(AppContext &c)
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
        return false;
    }

    // A name the logger cannot keep would be stored as "?" (or lose characters).
    const bool nameKept = c.batch_state != BatchState::Idle && c.batchOptions.keepDeviceSpecifics;
    const QString name = m.text(QStringLiteral("Text_DevName")).left(20);
    const QString unstorable = nameKept ? QString() : unstorableNameCharacters(name);
    if (!unstorable.isEmpty()) {
        c.prompts->message(deviceNameRefusedText(name, unstorable), QStringLiteral("Please check!"), Icon::Warning);
        return false;
    }

    q.UTCTime();
    const double today = dayNumber(q.utc.year + 2015 - 2000, q.utc.month, q.utc.day);
    const int plausibility = c.admin_mode ? 0 : plausibility_state(s, today);
    if (plausibility != 0) {
        c.prompts->message(plausibilityMessage(plausibility));
        return false;
    }
    return true;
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

WriteSettingsRun But_WriteSet_Click(AppContext &c)
{
    if (!settingsMayBeWritten(c))
        return {};
    WriteSettingsJob job(c);
    job.begin();
    job.exchanges();
    job.end();
    return job.run;
}

void But_WriteSet_ClickOn(AppContext &c, QObject *worker, std::function<void(const WriteSettingsRun &)> done)
{
    if (!settingsMayBeWritten(c)) {
        done({});
        return;
    }
    auto job = std::make_shared<WriteSettingsJob>(c);
    job->begin();
    runExchangesOn(*c.link, worker, job->home(), [job] { job->exchanges(); },
                   [job, done = std::move(done)] {
                       job->end();
                       done(job->run);
                   });
}

} // namespace trovik
