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
        run.confirmed = c.batch_state == BatchState::Running
                        || c.prompts->askYesNoDefaultNo(question.text, question.title, question.icon);
        c.link->idle_poll = false;
        software = c.logger.identity.software.text();
        identity_ok = c.logger.identity_ok;
    }

    void exchanges()
    {
        if (run.confirmed)
            run.result = MaintenanceEngine(*c.queries).erase([this](EraseStep step) {
                onThreadOf(m_home, [&] {
                    if (step == EraseStep::Erasing)
                        c.write_log(QStringLiteral("Data erase start"));
                    else
                        c.shell->showWaitWindow(step == EraseStep::AttemptStarting);
                });
            });
        c.link->idle_poll = true;
        status = c.queries->read_status(software, identity_ok);
    }

    void end()
    {
        bool failed = false;
        if (run.confirmed) {
            const EraseResult &r = run.result;
            const Notice shown = eraseMessage(r);
            if (r.ok()) {
                // Only now: an unconfirmed erase may have left the data in place.
                clearConnectedLoggerStore(c);
                if (c.batch_state != BatchState::Running)
                    c.prompts->message(shown.text, shown.title, shown.icon);
                c.write_log(QStringLiteral("Data erased successfully"));
            } else {
                c.prompts->message(shown.text, shown.title, shown.icon);
                c.write_log(QStringLiteral("Data erase failed"));
                failed = true;
            }
        }
        if (!failed)
            c.operation_ok = true;
        c.link->idle_poll = true;
        c.shell->setMainWindowEnabled(true);
        showDeviceStatus(*c.main, status);
        handle_port_lost(c);
    }

    QObject &home() { return m_home; }
    EraseRun run;

private:
    AppContext &c;
    QObject m_home;
    QString software;
    bool identity_ok = false;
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
    runExchangesOn(*c.link, worker, job->home(), [job] { job->exchanges(); },
                   [job, done = std::move(done)] {
                       job->end();
                       done(job->run);
                   });
}

ClockComparison But_Check_Time_Click(AppContext &c)
{
    DeviceQueries &q = *c.queries;
    const bool fullClock = c.capabilities().fullClock;
    const ClockReading r = MaintenanceEngine(q).readClock(c.logger.identity.software.text());
    const ClockComparison compared = ClockComparison::of(r, fullClock);
    if (r.read)
        c.prompts->message(clockCheckText(r, fullClock));
    c.link->idle_poll = true;
    refresh_status(q, *c.main, c.logger.identity.software.text(), c.logger.identity_ok);
    handle_port_lost(c);
    return compared;
}

void But_GPS_Click(AppContext &c)
{
    const Notice question = almanacQuestion();
    if (!c.prompts->askYesNo(question.text, question.title, question.icon))
        return;
    // A command that never left cannot have started anything.
    if (!MaintenanceEngine(*c.queries).startGpsAcquisition() && handle_port_lost(c))
        return;
    showNotice(*c.prompts, almanacStartedNotice());
    But_Connect_Click(c); // disconnects
}

void But_Unbrick_Click(AppContext &c)
{
    MaintenanceEngine engine(*c.queries);
    const QByteArray command = c.capabilities().unbrickCommand;
    // Nothing to send means nothing to wait for.
    if (command.isEmpty())
        return;
    if (engine.sendCommand(command))
        c.prompts->message(QStringLiteral("Done! Disconnect device, unplug and reconnect."));
    handle_port_lost(c);
}

} // namespace trovik
