#include "device/maintenanceengine.h"
#include "device/capabilities.h"

#include "common/textnum.h"
#include "device/connectengine.h"
#include "link/devicelink.h"

#include <QElapsedTimer>

namespace trovik {

EraseResult MaintenanceEngine::erase(const EraseSteps &steps)
{
    DeviceLink &link = m_queries.link();
    auto tell = [&steps](EraseStep s) {
        if (steps)
            steps(s);
    };
    EraseResult r;
    bool success = false;
    for (int attemptsLeft = kEraseAttempts; attemptsLeft > 0 && !success; --attemptsLeft) {
        ++r.attempts;
        tell(EraseStep::AttemptStarting);
        link.waitSeconds(1);
        // Elapsed time on a monotonic clock, in the link's seconds (its pace applies).
        QElapsedTimer clock;
        clock.start();
        tell(EraseStep::Erasing);
        link.clearReceived();
        m_queries.last_command = QByteArrayLiteral("TXER\r\n");
        link.send_command(m_queries.last_command);
        bool done = false;
        if (link.wait_reply() == 1) {
            for (int i = 0; i < 50; ++i) {
                done = link.receivedContains("DONE");
                if (!done)
                    link.waitSeconds(1); // at once when the port has gone
            }
        }
        r.seconds = link.pace().linkSeconds(clock.elapsed());
        tell(EraseStep::AttemptEnded);
        success = done && r.seconds > 3;
    }
    if (success)
        r.outcome = EraseResult::Outcome::Erased;
    // A logger that went away never answered, however short the attempt.
    else if (r.seconds > 3 || link.portLost())
        r.outcome = EraseResult::Outcome::NoConfirmation;
    else
        r.outcome = EraseResult::Outcome::TooShort;
    return r;
}

ClockReading MaintenanceEngine::readClock(const QString &sw)
{
    DeviceQueries &q = m_queries;
    ClockReading r;
    const double t = leadingNumber(q.read_datetime());
    // An unanswered request counts as no device time: never an old one, and
    // never what a late or cut-off reply left in the buffer.
    if (!q.datetime_answered || !(t > 0))
        return r;
    r.computerUtc = q.UTCTime();
    if (!versionBelow(sw, "3.1"))
        q.get_device_time(q.link().received());
    r.read = true;
    r.device = q.rdtm;
    r.computer = q.utc;
    return r;
}

bool MaintenanceEngine::startGpsAcquisition()
{
    m_queries.last_command = QByteArrayLiteral("GPO\r\n");
    return m_queries.link().send_command(m_queries.last_command);
}

QByteArray MaintenanceEngine::unbrickCommand(const QString &sw)
{
    Identity identity;
    identity.software = FirmwareVersion::fromText(sw);
    return capabilitiesFor(identity, false).unbrickCommand;
}

bool MaintenanceEngine::sendCommand(const QByteArray &command)
{
    return m_queries.link().sendAndWaitReply(command) == 1;
}

} // namespace trovik
