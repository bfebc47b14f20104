#include "cli/clidevice.h"
#include "cli/command.h"
#include "operations/connectedlogger.h"
#include "cli/commandline.h"
#include "common/textnum.h"
#include "operations/maintenance.h"

using namespace trovikctl;

namespace {

int runOn(const QStringList &args, const QString &description, bool askable,
          const std::function<int(CliDevice &)> &body)
{
    CommandLine parser(args, description);
    QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")},
                           QStringLiteral("Answer the question with yes."));
    if (askable)
        parser.addOption(yes);
    parser.requirePort();
    if (const auto done = parser.parse())
        return *done;

    CliDevice device;
    device.prompts.assumeYes = askable && parser.isSet(yes);
    QString error;
    if (!device.connect(&error))
        return fail(error);
    device.prompts.messages.clear();
    device.prompts.errors.clear();
    const int rc = body(device);
    device.disconnect();
    return rc;
}

int runErase(const QStringList &args)
{
    return runOn(args, QStringLiteral("Erases the logger's recorded data."), true, [](CliDevice &d) {
        const trovik::EraseRun run = trovik::eraseData(d.ctx);
        if (!run.confirmed)
            return fail(QStringLiteral("not erased."));
        const QString said = messageLines({trovik::eraseMessage(run.result).text});
        // What the logger's port said goes with it (a pulled cable).
        if (!run.result.ok())
            return fail(d.prompts.errors.isEmpty() ? said : messageLines(d.prompts.errors));
        out(said);
        return 0;
    });
}

// Both clocks in ISO 8601 and how far the logger's is ahead (negative: behind).
QString clockLine(const trovik::ClockComparison &check)
{
    const QString computer = check.computer.toString(Qt::ISODate);
    const QDateTime device = check.deviceTime();
    if (!device.isValid()) {
        // The fields as they came, so the user sees what is wrong with them.
        const trovik::RdtmFields &f = check.device;
        const QString fields = QStringLiteral("%1-%2-%3T%4:%5:%6")
                                   .arg(2015 + f.years)
                                   .arg(trovik::plainNumber(f.month), trovik::plainNumber(f.day),
                                        trovik::plainNumber(f.hours), trovik::plainNumber(f.minutes),
                                        trovik::plainNumber(f.seconds));
        return QStringLiteral("Device: not a valid time (%1)  Computer: %2").arg(fields, computer);
    }
    const qint64 difference = *check.difference();
    if (check.hoursOnly) // this logger's clock reply gives the hour, not the minutes
        return QStringLiteral("Device: %1  Computer: %2  Difference: %3 h")
            .arg(device.toString(QStringLiteral("yyyy-MM-ddTHH'Z'")), computer)
            .arg(difference / 3600);
    return QStringLiteral("Device: %1  Computer: %2  Difference: %3 s")
        .arg(device.toString(Qt::ISODate), computer)
        .arg(difference);
}

int runClock(const QStringList &args)
{
    return runOn(args, QStringLiteral("Compares the logger's clock with the computer's (UTC): the window's two lines, then both times "
                                "in ISO 8601 and the difference (device minus computer, in seconds)."), false,
                 [](CliDevice &d) {
        const trovik::ClockComparison compared = trovik::But_Check_Time_Click(d.ctx);
        if (d.prompts.messages.isEmpty())
            return fail(QStringLiteral("the logger did not report its clock."));
        for (const QString &line : d.prompts.messages.first().split(QStringLiteral("\r\n")))
            out(line);
        out(clockLine(compared));
        const trovik::ConnectedLogger logger = trovik::connectedLogger(d.main);
        if (logger.clockWarningShown)
            out(logger.clockWarning);
        return 0;
    });
}

int runTeach(const QStringList &args)
{
    return runOn(args, QStringLiteral("Starts the logger's GPS almanac acquisition (about 20 minutes outside)."),
                 true, [](CliDevice &d) {
        trovik::But_GPS_Click(d.ctx);
        if (d.prompts.messages.isEmpty())
            return fail(QStringLiteral("not started."));
        out(messageLines(d.prompts.messages));
        return 0;
    });
}

Registration regErase({"erase", "erase the recorded data (asks unless --yes)", &runErase});
Registration regClock({"clock", "compare the device clock with the computer clock", &runClock});
Registration regTeach({"teach", "start the GPS almanac acquisition", &runTeach});

} // namespace
