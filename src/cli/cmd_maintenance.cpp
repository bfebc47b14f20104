/*
 * Provides the erase, clock and teach commands, all through runOn: it parses the command line,
 * connects, runs the command's body with the connected logger and disconnects. The body's return
 * value becomes the exit status. Erase and teach put a question to the terminal first, which --yes
 * answers in advance.
 */
#include "cli/clilogger.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "common/textnum.h"
#include "operations/loggerstore.h"
#include "operations/maintenance.h"
#include "operations/sessiontexts.h"

using namespace trovikctl;

namespace {

// The --yes option is only added for commands that ask, so for the others assumeYes is always
// false.
int runOn(const QStringList &args, const QString &description, bool askable,
          const std::function<int(CliLogger &, bool assumeYes)> &body)
{
    CommandLine parser(args, description);
    QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")},
                           QStringLiteral("Answer the question with yes."));
    if (askable)
        parser.addOption(yes);
    parser.requirePort();
    if (const auto done = parser.parse())
        return *done;

    CliLogger logger;
    QString error;
    if (!logger.connect(&error))
        return fail(error);
    // The logger is disconnected after the body whatever status it returns.
    const int rc = body(logger, askable && parser.isSet(yes));
    logger.disconnect();
    return rc;
}

int runErase(const QStringList &args)
{
    return runOn(args, QStringLiteral("Erases the logger's recorded data."), true, [](CliLogger &l, bool assumeYes) {
        // A declined question ends the command with nothing sent beyond the connection.
        if (!askOnTerminal(trovik::eraseQuestion(), assumeYes))
            return fail(QStringLiteral("not erased."));
        // The step callback only logs the moment erasing begins; other steps pass silently.
        const trovik::EraseOutcome e = l.session().erase([&l](trovik::EraseStep step) {
            if (step == trovik::EraseStep::Erasing)
                l.log(QStringLiteral("Data erase start"));
        });
        // The status is applied to the shown state whether or not the erase succeeded.
        l.shown.apply(e.status);
        const QString said = messageLines({trovik::eraseMessage(e.result).text});
        if (!e.ok()) {
            l.log(QStringLiteral("Data erase failed"));
            // What the logger's port said goes with it (a pulled cable).
            const QString lost = l.portLostLines();
            // The port lines are only appended when there are any.
            return fail(lost.isEmpty() ? said : said + QLatin1Char('\n') + lost);
        }
        // Only now: an unconfirmed erase may have left the data in place.
        trovik::clearLoggerStore(l.appFolder(), l.connection().image.image_a,
                                 [&l](const QString &line) { l.log(line); });
        l.log(QStringLiteral("Data erased successfully"));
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
        // Years count from 2015, so raw fields with years 10 and month 13 show as "2025-13-...",
        // letting the user see which field is out of range.
        const QString fields = QStringLiteral("%1-%2-%3T%4:%5:%6")
                                   .arg(2015 + f.years)
                                   .arg(trovik::plainNumber(f.month), trovik::plainNumber(f.day),
                                        trovik::plainNumber(f.hours), trovik::plainNumber(f.minutes),
                                        trovik::plainNumber(f.seconds));
        return QStringLiteral("Device: not a valid time (%1)  Computer: %2").arg(fields, computer);
    }
    // A valid device time is required before the difference is read.
    const qint64 difference = *check.difference();
    // The hours are whole hours by integer division, so 7199 seconds shows as 1 h.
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
                 [](CliLogger &l, bool) {
        const trovik::ClockOutcome c = l.session().readClock();
        l.shown.apply(c.status);
        if (!c.ok())
            return fail(QStringLiteral("the logger did not report its clock."));
        // The window's text uses CRLF line ends; each piece goes out on its own line.
        for (const QString &line : trovik::clockCheckText(c.reading, c.fullClock).split(QStringLiteral("\r\n")))
            out(line);
        out(clockLine(trovik::ClockComparison::of(c.reading, c.fullClock)));
        // The warning follows the shown state that the clock status just updated.
        if (l.shown.clockWarning)
            out(trovik::clockOutOfSyncText());
        return 0;
    });
}

int runTeach(const QStringList &args)
{
    return runOn(args, QStringLiteral("Starts the logger's GPS almanac acquisition (about 20 minutes outside)."),
                 true, [](CliLogger &l, bool assumeYes) {
        if (!askOnTerminal(trovik::almanacQuestion(), assumeYes))
            return fail(QStringLiteral("not started."));
        // A command that never left cannot have started anything.
        if (!l.session().startAlmanac().ok() && l.session().portLost())
            return fail(QStringLiteral("not started."));
        out(messageLines({trovik::almanacStartedNotice().text}));
        return 0;
    });
}

// Each static registration adds one command of this file to the command table at start.
Registration regErase({"erase", "erase the recorded data (asks unless --yes)", &runErase});
Registration regClock({"clock", "compare the device clock with the computer clock", &runClock});
Registration regTeach({"teach", "start the GPS almanac acquisition", &runTeach});

} // namespace
