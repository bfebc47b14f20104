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

EraseRun eraseData(AppContext &c)
{
    DeviceLink &link = *c.link;
    c.shell->setMainWindowEnabled(false);
    bool failed = false;
    EraseRun run;
    const Notice question = eraseQuestion();
    const bool yes = c.batch_state == BatchState::Running
                     || c.prompts->askYesNoDefaultNo(question.text, question.title, question.icon);
    run.confirmed = yes;
    link.idle_poll = false;
    if (yes) {
        const EraseResult r = MaintenanceEngine(*c.queries).erase([&c](EraseStep step) {
            if (step == EraseStep::Erasing)
                c.write_log(QStringLiteral("Data erase start"));
            else
                c.shell->showWaitWindow(step == EraseStep::AttemptStarting);
        });
        run.result = r;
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
    link.idle_poll = true;
    c.shell->setMainWindowEnabled(true);
    refresh_status(*c.queries, *c.main, c.logger.identity.software.text(), c.logger.identity_ok);
    handle_port_lost(c);
    return run;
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
