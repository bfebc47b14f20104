#include "operations/maintenance.h"

#include "common/controlmodel.h"
#include "common/textnum.h"
#include "common/waits.h"
#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/loggerstore.h"
#include "operations/statusline.h"

#include <QElapsedTimer>

namespace trovik {

namespace {

using Icon = Prompts::Icon;

void showWait(AppContext &c, bool on)
{
    if (c.showWaitWindow)
        c.showWaitWindow(on);
}

void mainEnabled(AppContext &c, bool on)
{
    if (c.setMainWindowEnabled)
        c.setMainWindowEnabled(on);
}

} // namespace

void But_EraseData_Click(AppContext &c)
{
    DeviceLink &link = *c.link;
    mainEnabled(c, false);
    bool failed = false;
    const bool yes = c.batch_state == BatchState::Running
                     || c.prompts->askYesNo(QStringLiteral("Are you sure you want to erase the data in the device?"),
                                            QStringLiteral("Erase Memory"), Icon::Question);
    link.idle_poll = false;
    if (yes) {
        bool success = false;
        double elapsed = 0;
        for (int attemptsLeft = 2; attemptsLeft > 0 && !success; --attemptsLeft) {
            showWait(c, true);
            link.waitSeconds(1);
            // Elapsed time on a monotonic clock, in the program's (possibly scaled) seconds.
            QElapsedTimer clock;
            clock.start();
            c.write_log(QStringLiteral("Data erase start"));
            link.rx_buffer.clear();
            c.queries->last_command = QByteArrayLiteral("TXER\r\n");
            link.send_command(c.queries->last_command);
            bool done = false;
            if (link.wait_reply() == 1) {
                for (int i = 0; i < 50; ++i) {
                    done = link.rx_buffer.contains("DONE");
                    if (!done)
                        link.waitSeconds(1); // at once when the port has gone
                }
            }
            elapsed = clock.elapsed() / 1000.0 / TimeScale::factor();
            showWait(c, false);
            success = done && elapsed > 3;
        }
        if (success) {
            // Only now: an unconfirmed erase may have left the data in place.
            clearConnectedLoggerStore(c);
            if (c.batch_state != BatchState::Running)
                c.prompts->message(QStringLiteral("Data successfully erased."), QStringLiteral("Success!"),
                                   Icon::Information);
            c.write_log(QStringLiteral("Data erased successfully"));
        } else {
            // A logger that went away never answered, however short the attempt.
            c.prompts->message(elapsed > 3 || link.portLost()
                                   ? QStringLiteral("Positive response missing. Check device and connection.")
                                   : QStringLiteral("Erase time very short, check that memory is actually erased."),
                               QStringLiteral("Problem occured"), Icon::Error);
            c.write_log(QStringLiteral("Data erase failed"));
            failed = true;
        }
    }
    if (!failed)
        c.operation_ok = true;
    link.idle_poll = true;
    mainEnabled(c, true);
    refresh_status(*c.queries, *c.main, c.main->text("Text_SW"), c.identity_ok);
    handle_port_lost(c);
}

void But_Check_Time_Click(AppContext &c)
{
    DeviceQueries &q = *c.queries;
    DeviceLink &link = *c.link;
    c.clockCheck = ClockComparison();
    double t = leadingNumber(q.read_datetime());
    // An unanswered request counts as no device time: never show an old one,
    // and never re-parse what a late or cut-off reply left in the buffer.
    if (!q.datetime_answered)
        t = 0;
    if (t > 0) {
        const QDateTime now = q.UTCTime();
        const UtcClockFields &u = q.utc;
        const QString sw = c.main->text("Text_SW");
        QString device;
        QString computer;
        if (versionBelow(sw, "3.1")) {
            computer = signedNumber(u.slot16) + "t, " + signedNumber(u.hour) + "h, " + signedNumber(u.day) + "d, "
                       + signedNumber(u.month) + "m, " + signedNumber(u.year + 2015 - 2000) + "a";
            device = signedNumber(q.rdtm.hours) + "h, " + signedNumber(q.rdtm.day) + "d, " + signedNumber(q.rdtm.month)
                     + "m, " + signedNumber(q.rdtm.years) + "a";
        } else {
            q.get_device_time(link.rx_buffer);
            device = signedNumber(q.rdtm.seconds) + "s, " + signedNumber(q.rdtm.minutes) + "m, " + signedNumber(q.rdtm.hours)
                     + "h, " + signedNumber(q.rdtm.day) + "d, " + signedNumber(q.rdtm.month) + "m, "
                     + signedNumber(q.rdtm.years) + "a";
            computer = signedNumber(u.second) + "s, " + signedNumber(u.minute) + "m, " + signedNumber(u.hour) + "h, "
                       + signedNumber(u.day) + "d, " + signedNumber(u.month) + "m, " + signedNumber(u.year) + "a";
        }
        c.clockCheck.made = true;
        c.clockCheck.device = q.rdtm;
        c.clockCheck.hoursOnly = versionBelow(sw, "3.1");
        c.clockCheck.computer = now.addMSecs(-now.time().msec()); // the whole second shown
        c.prompts->message(QStringLiteral("Device time:") + device + QStringLiteral("\r\nComputer time:") + computer);
    }
    link.idle_poll = true;
    refresh_status(q, *c.main, c.main->text("Text_SW"), c.identity_ok);
    handle_port_lost(c);
}

void But_GPS_Click(AppContext &c)
{
    const QString question =
        QStringLiteral("Are you sure you want to start GPS Almanach Acquisition?\r\n"
                       "The device will start GPS signal acquisition and will not respond for the next 20 minutes.\r\n\r\n"
                       "Please take the device outside after you start this function.");
    if (!c.prompts->askYesNo(question, QStringLiteral("GPS Activation"), Icon::Question))
        return;
    c.queries->last_command = QByteArrayLiteral("GPO\r\n");
    // A command that never left cannot have started anything.
    if (!c.link->send_command(c.queries->last_command) && handle_port_lost(c))
        return;
    c.prompts->message(QStringLiteral("GPS aqcuisition enabled, please disconnect device."));
    But_Connect_Click(c); // disconnects
}

static QByteArray unbrickCommand(const QString &sw)
{
    const QByteArray repair = repairCommand(sw);
    if (!repair.isEmpty())
        return repair;
    if (QString::compare(sw, QLatin1String("3.5")) > 0)
        return QByteArrayLiteral("RST\r\n");
    return {};
}

void But_Unbrick_Click(AppContext &c)
{
    const QByteArray command = unbrickCommand(c.main->text("Text_SW"));
    // Nothing to send means nothing to wait for.
    if (command.isEmpty())
        return;
    // An earlier reply's line end must not pass for this one's.
    c.link->rx_buffer.clear();
    c.link->send_command(command);
    if (c.link->wait_reply() == 1)
        c.prompts->message(QStringLiteral("Done! Disconnect device, unplug and reconnect."));
    handle_port_lost(c);
}

} // namespace trovik
