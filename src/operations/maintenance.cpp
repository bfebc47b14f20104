/*
 * Runs the maintenance actions (erase, clock check, almanac start, unbrick), either entirely on
 * the calling thread or with the link exchanges on a worker. Each action is split into a job:
 * prompts and window work happen on the calling thread, exchanges() does the device traffic, and
 * end() shows the outcome. The On variants keep the job in a shared_ptr captured by both callbacks
 * of runExchangesOn, and call done only from the finishing callback. Each status read runs with
 * idle polling switched back on.
 */
#include "operations/maintenance.h"

#include "operations/controlmodel.h"
#include "common/textnum.h"
#include "device/devicequeries.h"
#include "device/maintenanceengine.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/loggerstore.h"
#include "operations/sessiontexts.h"
#include "operations/statusline.h"
#include "operations/exchangethread.h"

#include <memory>

namespace trovik {

namespace {

using Icon = Prompts::Icon;

} // namespace

Notice eraseQuestion()
{
    return {QStringLiteral("Are you sure you want to erase the data in the device?"), QStringLiteral("Erase Memory"),
            Icon::Question};
}

Notice eraseMessage(const EraseResult &r)
{
    if (r.ok())
        return {QStringLiteral("Data successfully erased."), QStringLiteral("Success!"), Icon::Information};
    // A failure with NoConfirmation gets the missing-response text; any other failed outcome gets
    // the short-erase text.
    return {r.outcome == EraseResult::Outcome::NoConfirmation
                ? QStringLiteral("Positive response missing. Check device and connection.")
                : QStringLiteral("Erase time very short, check that memory is actually erased."),
            QStringLiteral("Problem occured"), Icon::Error};
}

namespace {

// One "Erase Data": the question on the window's thread, the erase and the
// status read (which may run on another thread), then what it ends with.
class EraseJob
{
public:
    explicit EraseJob(AppContext &c) : c(c) {}

    void begin()
    {
        c.shell->setMainWindowEnabled(false);
        const Notice question = eraseQuestion();
        // During a running batch no question is asked, and the erase counts as confirmed.
        run.confirmed = c.batch_state == BatchState::Running
                        || c.prompts->askYesNoDefaultNo(question.text, question.title, question.icon);
        c.link->idle_poll = false;
        // The loss count is taken before any exchange, so end() can tell whether the port was lost
        // during this job.
        lossesBefore = c.link->portLossCount();
        // The software text and identity flag are copied on the calling thread, so exchanges()
        // works from these members.
        software = c.logger.identity.software.text();
        identity_ok = c.logger.identity_ok;
    }

    void exchanges()
    {
        if (run.confirmed)
            run.result = MaintenanceEngine(*c.queries).erase([this](EraseStep step) {
                // The progress callback can run on the exchange thread. onThreadOf moves the log
                // line and the wait-window calls to the thread m_home lives on, the one that built
                // the job.
                onThreadOf(m_home, [&] {
                    if (step == EraseStep::Erasing)
                        c.write_log(QStringLiteral("Data erase start"));
                    else
                        c.shell->showWaitWindow(step == EraseStep::AttemptStarting);
                });
            });
        c.link->idle_poll = true;
        // The status is read even after a declined question, so the window's status is refreshed
        // either way.
        status = c.queries->read_status(software, identity_ok);
    }

    void end()
    {
        if (run.confirmed) {
            const EraseResult &r = run.result;
            const Notice shown = eraseMessage(r);
            if (r.ok()) {
                // Only now: an unconfirmed erase may have left the data in place.
                clearLoggerStore(c.appFolder, c.logger.image.image_a,
                                 [this](const QString &line) { c.write_log(line); });
                // A successful erase in a batch is only logged. A failure always shows its
                // message, even in a batch.
                if (c.batch_state != BatchState::Running)
                    c.prompts->message(shown.text, shown.title, shown.icon);
                c.write_log(QStringLiteral("Data erased successfully"));
            } else {
                c.prompts->message(shown.text, shown.title, shown.icon);
                c.write_log(QStringLiteral("Data erase failed"));
            }
        }
        c.link->idle_poll = true;
        c.shell->setMainWindowEnabled(true);
        showDeviceStatus(*c.main, status);
        // portLost compares the loss count with the one taken in begin().
        run.portLost = portLostDuring(c, lossesBefore);
    }

    QObject &home() { return m_home; }
    EraseRun run;

private:
    AppContext &c;
    QObject m_home;
    QString software;
    bool identity_ok = false;
    int lossesBefore = 0;
    DeviceQueries::Status status;
};

} // namespace

EraseRun eraseData(AppContext &c)
{
    EraseJob job(c);
    job.begin();
    job.exchanges();
    job.end();
    return job.run;
}

void eraseDataOn(AppContext &c, QObject *worker, std::function<void(const EraseRun &)> done)
{
    auto job = std::make_shared<EraseJob>(c);
    job->begin();
    // begin() has already run here, so the question is asked before any thread hand-off. Both
    // lambdas hold the job, so it outlives this call.
    runExchangesOn(*c.link, worker, job->home(), [job] { job->exchanges(); },
                   [job, done = std::move(done)] {
                       job->end();
                       done(job->run);
                   });
}

namespace {

// One "Check T": the clock and the status read (which may run on another
// thread), then the comparison shown.
class ClockJob
{
public:
    // The clock capability, software text and identity flag are fixed at construction, on the
    // calling thread.
    explicit ClockJob(AppContext &c)
        : c(c), fullClock(c.capabilities().fullClock), software(c.logger.identity.software.text()),
          identity_ok(c.logger.identity_ok)
    {
    }

    void exchanges()
    {
        reading = MaintenanceEngine(*c.queries).readClock(software);
        c.link->idle_poll = true;
        status = c.queries->read_status(software, identity_ok);
    }

    ClockComparison end()
    {
        const ClockComparison compared = ClockComparison::of(reading, fullClock);
        // The message is shown only when the clock was read; the comparison is returned in either
        // case.
        if (reading.read)
            c.prompts->message(clockCheckText(reading, fullClock));
        c.link->idle_poll = true;
        showDeviceStatus(*c.main, status);
        handle_port_lost(c);
        return compared;
    }

    QObject &home() { return m_home; }

private:
    AppContext &c;
    QObject m_home;
    const bool fullClock;
    const QString software;
    const bool identity_ok;
    ClockReading reading;
    DeviceQueries::Status status;
};

// A one-line command sent with the link on another thread; `answered` says
// whether its reply came.
struct CommandJob
{
    QObject home;
    bool answered = false;
};

// After the almanac command: false when the port went away before it left
// (that was said already), else the notice that it started.
bool almanacStarted(AppContext &c, bool sent)
{
    // A command that never left cannot have started anything.
    if (!sent && handle_port_lost(c))
        return false;
    showNotice(*c.prompts, almanacStartedNotice());
    return true;
}

void unbrickShown(AppContext &c, bool answered)
{
    if (answered)
        c.prompts->message(QStringLiteral("Done! Disconnect device, unplug and reconnect."));
    handle_port_lost(c);
}

} // namespace

ClockComparison But_Check_Time_Click(AppContext &c)
{
    ClockJob job(c);
    job.exchanges();
    return job.end();
}

void But_Check_Time_ClickOn(AppContext &c, QObject *worker, std::function<void(const ClockComparison &)> done)
{
    auto job = std::make_shared<ClockJob>(c);
    runExchangesOn(*c.link, worker, job->home(), [job] { job->exchanges(); },
                   [job, done = std::move(done)] { done(job->end()); });
}

void But_GPS_Click(AppContext &c)
{
    const Notice question = almanacQuestion();
    // A declined question sends nothing and leaves the connection as it is.
    if (!c.prompts->askYesNo(question.text, question.title, question.icon))
        return;
    if (almanacStarted(c, MaintenanceEngine(*c.queries).startGpsAcquisition()))
        But_Connect_Click(c); // disconnects
}

void But_GPS_ClickOn(AppContext &c, QObject *worker, std::function<void()> done)
{
    const Notice question = almanacQuestion();
    // A declined question calls done at once, so the caller's completion always fires.
    if (!c.prompts->askYesNo(question.text, question.title, question.icon)) {
        done();
        return;
    }
    auto job = std::make_shared<CommandJob>();
    runExchangesOn(
        *c.link, worker, job->home,
        [job, &c] { job->answered = MaintenanceEngine(*c.queries).startGpsAcquisition(); },
        [job, &c, worker, done = std::move(done)]() mutable {
            if (almanacStarted(c, job->answered))
                But_Connect_ClickOn(c, worker, [done = std::move(done)](ConnectionEnd) { done(); }); // disconnects
            else
                done();
        });
}

void But_Unbrick_Click(AppContext &c)
{
    const QByteArray command = c.capabilities().unbrickCommand;
    // Nothing to send means nothing to wait for.
    if (command.isEmpty())
        return;
    unbrickShown(c, MaintenanceEngine(*c.queries).sendCommand(command));
}

void But_Unbrick_ClickOn(AppContext &c, QObject *worker, std::function<void()> done)
{
    const QByteArray command = c.capabilities().unbrickCommand;
    // An empty command calls done at once, with no exchange started.
    if (command.isEmpty()) {
        done();
        return;
    }
    auto job = std::make_shared<CommandJob>();
    runExchangesOn(
        *c.link, worker, job->home,
        [job, &c, command] { job->answered = MaintenanceEngine(*c.queries).sendCommand(command); },
        [job, &c, done = std::move(done)] {
            // The message appears only when the command was answered; port loss is handled either
            // way.
            unbrickShown(c, job->answered);
            done();
        });
}

} // namespace trovik
