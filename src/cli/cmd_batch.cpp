/*
 * Implements the batch command. parseBatchCommand turns the command line into a BatchCommand and
 * checks the option combinations, the admin word for --serial, the settings file and the target
 * folder; it returns an exit status whenever the command must end there. runBatch then either
 * fills a FleetCommand and returns runFleetBatch's status (several ports, --all-ports or --watch),
 * or runs an OnePortBatch once. With --loop, the one-port run repeats until standard input ends or
 * q is typed. The command is registered through a file-scope Registration object.
 */
#include "cli/batchfleet.h"
#include "cli/batchone.h"
#include "cli/clilink.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "files/adminwords.h"
#include "files/appfolder.h"
#include "operations/preferences.h"
#include "retrieval/exportformats.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
// The Windows C runtime spells isatty as _isatty; the macro gives both platforms one name.
#define TROVIK_ISATTY _isatty
#else
#include <unistd.h>
#define TROVIK_ISATTY isatty
#endif

using namespace trovikctl;
using namespace trovik;

namespace {

const char *const kName = "batch";

// One line from standard input without the line end; false at its end. Plain
// stdio, so nothing is read ahead of the line a later question needs.
bool readLine(QString *line)
{
    // fgets reads at most 1023 characters here. The rest of a longer line comes with the next
    // call.
    char buffer[1024];
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return false;
    *line = QString::fromLocal8Bit(buffer).trimmed();
    return true;
}

// The serial is an administrator's function, as in the window: the admin word
// unlocks it. It comes from the environment or is asked for, never from the
// command line, where other users could see it.
bool adminWordGiven()
{
    // An empty variable is treated like an unset one and leads to the prompt.
    QString word = qEnvironmentVariable("TROVIK_ADMIN_WORD");
    if (word.isEmpty()) {
        QTextStream e(stderr);
        e << "Admin word: " << Qt::flush;
        const bool read = readLine(&word);
        // Typed input ends its own line; piped input does not.
        if (!TROVIK_ISATTY(fileno(stdin)))
            e << Qt::endl;
        // When input has ended, no word was read, and the check fails without loading the word
        // list.
        if (!read)
            return false;
    }
    // Only an Admin match passes; every other result refuses --serial.
    return AdminWords::load(appFolderPath()).match(word) == AdminWords::Admin;
}

// What the command line asks for, checked.
struct BatchCommand {
    BatchOptions options; // the steps, the specifics, the serial, the folder, format and naming
    QString settingsPath; // --write
    QByteArray settingsBytes;
    bool loop = false;
    // Several loggers at once: the ports given, or every port, or as they appear.
    QStringList ports;
    bool allPorts = false;
    bool watch = false;
    bool again = false;
    int jobs = 0;
    // A single --port stays on the one-port path. Any of these three conditions sends the run to
    // the fleet path.
    bool several() const { return watch || allPorts || ports.size() > 1; }
};

// Reads and checks the command line, the folder and the settings file. Set:
// the command ends here with that exit status.
std::optional<int> parseBatchCommand(const QStringList &args, BatchCommand &cmd)
{
    // Read before parsing, so a --port given before the command name is kept and joined to the
    // ports given after it.
    const QString portBefore = globalOptions().port; // --port before the command
    CommandLine parser(args,
        QStringLiteral("Runs the chosen steps on one logger after another, in this order: connect, read the data "
                       "to a file named after the logger, erase, write settings, disconnect. A step runs only when "
                       "the logger's state fits (connect only when not connected, the others only when connected) "
                       "and no earlier step failed. Prints one line per step as it ends and adds one line per run "
                       "to batch-report.csv in the folder. Exits 1 when a step failed or could not run.\n\n"
                       "With --port given more than once, --all-ports or --watch, every logger is served at the "
                       "same time on its own port: each line starts with the port and the logger's serial, a "
                       "logger that fails ends only its own row, the report has one line per logger, and the "
                       "loggers that failed are listed at the end. Ctrl-C (or q and Enter) stops every logger "
                       "after its current page or write."));
    const QCommandLineOption connect(QStringLiteral("connect"), QStringLiteral("Connect to the logger."));
    const QCommandLineOption read(QStringLiteral("read"), QStringLiteral("Read the recorded data to a file."));
    const QCommandLineOption erase(QStringLiteral("erase"), QStringLiteral("Erase the recorded data."));
    const QCommandLineOption write(QStringLiteral("write"), QStringLiteral("Write the settings of this settings file."),
                                   QStringLiteral("FILE.cfg"));
    const QCommandLineOption keep(QStringLiteral("keep-specifics"),
                                  QStringLiteral("Keep each logger's name and shutdown thresholds when writing."));
    const QCommandLineOption disconnect(QStringLiteral("disconnect"), QStringLiteral("Disconnect the logger."));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Folder for the data files and the report (default: the current "
                                                   "folder)."),
                                    QStringLiteral("DIR"));
    QStringList formatNames;
    for (const ExportFormatInfo &f : exportFormats())
        formatNames << QLatin1String(f.name);
    const QString formatList = formatNames.join(QStringLiteral(", "));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Format of the data files: %1 (default csv).").arg(formatList),
                                    QStringLiteral("FORMAT"), QStringLiteral("csv"));
    const QCommandLineOption addSerial(QStringLiteral("add-serial"),
                                       QStringLiteral("Name data files with the logger's serial number."));
    const QCommandLineOption addName(QStringLiteral("add-name"),
                                     QStringLiteral("Name data files with the logger's name. Without either option "
                                                    "the Setup Center's choice applies."));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("Write this serial number with the settings (admin; the admin word "
                                                   "is taken from TROVIK_ADMIN_WORD or asked for)."),
                                    QStringLiteral("N"));
    const QCommandLineOption increment(QStringLiteral("auto-increment"),
                                       QStringLiteral("Add 1 to the serial number after each run without a failure."));
    const QCommandLineOption loop(QStringLiteral("loop"),
                                  QStringLiteral("After each run, wait for the next logger (Enter) or q to quit."));
    const QCommandLineOption allPorts(QStringLiteral("all-ports"),
                                      QStringLiteral("Serve every serial port of this computer at once (with --demo: "
                                                     "the four loggers of the demo hub)."));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Serve at most N loggers at once (default: all)."), QStringLiteral("N"));
    const QCommandLineOption watch(QStringLiteral("watch"),
                                   QStringLiteral("Watch the ports (those given, or all) and serve each logger as it "
                                                  "is plugged in, until Ctrl-C or q and Enter."));
    const QCommandLineOption again(QStringLiteral("again"),
                                   QStringLiteral("With --watch: serve a logger again when it is plugged in again "
                                                  "(else each serial number is served once)."));
    parser.addOptions({connect, read, erase, write, keep, disconnect, folder, format, addSerial, addName, serial,
                       increment, loop, allPorts, jobs, watch, again});
    if (const auto done = parser.parse())
        return done;
    cmd.ports = parser.ports();
    // Example: "--port A batch --port B" gives A, B; "--port A batch --port A" gives only A, after
    // the prepend check and removeDuplicates.
    if (!portBefore.isEmpty() && !cmd.ports.contains(portBefore))
        cmd.ports.prepend(portBefore);
    cmd.ports.removeDuplicates();
    cmd.allPorts = parser.isSet(allPorts);
    cmd.watch = parser.isSet(watch);
    cmd.again = parser.isSet(again);
    // These port checks run before any step option is looked at, so a port mistake is reported
    // first.
    if (cmd.allPorts && !cmd.ports.isEmpty())
        return usageError(QStringLiteral("--all-ports and --port name the ports twice: give one of them."));
    if (cmd.ports.size() > 1 && globalOptions().demo)
        return usageError(QStringLiteral("--demo and --port name two loggers: give one of them."));
    if (!globalOptions().demo && cmd.ports.isEmpty() && !cmd.allPorts)
        return usageError(QStringLiteral("No port given: use --port PATH or --demo."));
    if (parser.isSet(jobs)) {
        bool ok = false;
        // A text that is not a number, or a value of 0 or below, is refused.
        cmd.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || cmd.jobs < 1)
            return usageError(QStringLiteral("--jobs needs a number of at least 1."));
    }
    // These rules apply only to the fleet path. --again is accepted only when several() holds
    // through --watch, --all-ports or more than one port.
    if (cmd.several()) {
        if (parser.isSet(loop))
            return usageError(QStringLiteral("--loop serves one port: with several ports use --watch."));
        if (!globalOptions().trace.isEmpty())
            return usageError(QStringLiteral("--trace records one port: give one --port."));
        if (parser.isSet(serial) && !parser.isSet(increment))
            return usageError(QStringLiteral("--serial with several loggers needs --auto-increment: no two loggers "
                                           "may get the same serial number."));
    } else if (parser.isSet(again)) {
        return usageError(QStringLiteral("--again goes with --watch."));
    }

    const ExportFormatInfo *fmt = exportFormatByName(parser.value(format));
    if (!fmt)
        return usageError(QStringLiteral("unknown format '%1': use one of %2.").arg(parser.value(format), formatList));
    if (!parser.isSet(connect) && !parser.isSet(read) && !parser.isSet(erase) && !parser.isSet(write)
        && !parser.isSet(disconnect))
        return usageError(QStringLiteral("no step given: use --connect, --read, --erase, --write FILE.cfg or "
                                       "--disconnect."));
    if (parser.isSet(increment) && !parser.isSet(serial))
        return usageError(QStringLiteral("--auto-increment needs --serial N."));
    bool serialOk = true;
    // This is read even without --serial. firstSerial is used only behind isSet(serial) or
    // writeSerial, and an empty value there gives serialOk false.
    const uint firstSerial = parser.value(serial).trimmed().toUInt(&serialOk);
    if (parser.isSet(serial) && (!serialOk || firstSerial > 65535))
        return usageError(QStringLiteral("the serial number must be a number from 0 to 65535."));
    // Example: --serial 65534 with three ports needs 65534, 65535 and 65536, so it is refused.
    // With --watch the number of loggers is unknown, so this check is skipped.
    if (parser.isSet(serial) && !cmd.watch && cmd.ports.size() > 1 && firstSerial + cmd.ports.size() - 1 > 65535)
        return usageError(QStringLiteral("%1 loggers from serial number %2 go past 65535.")
                              .arg(cmd.ports.size())
                              .arg(firstSerial));
    if (parser.isSet(serial) && !parser.isSet(write))
        return usageError(QStringLiteral("--serial is written with the settings: give --write FILE.cfg as well."));
    // This comes after every usage check on --serial, so a usage error is reported before any
    // prompt for the word.
    if (parser.isSet(serial) && !adminWordGiven())
        return fail(QStringLiteral("--serial needs the admin word (TROVIK_ADMIN_WORD, or type it when asked)."));

    // The settings file is read once: every logger gets the same settings.
    if (parser.isSet(write)) {
        cmd.settingsPath = parser.value(write);
        QFile file(cmd.settingsPath);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(cmd.settingsPath, file.errorString()));
        // The bytes are kept in memory and passed to each run; the file is not read again.
        cmd.settingsBytes = file.readAll();
    }

    const QDir target(parser.isSet(folder) ? parser.value(folder) : QDir::currentPath());
    // mkpath also succeeds for a folder that already exists, so only a folder that cannot be made
    // stops the command.
    if (!QDir().mkpath(target.absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1.").arg(target.absolutePath()));

    BatchOptions &o = cmd.options;
    o.connect = parser.isSet(connect);
    o.readData = parser.isSet(read);
    o.eraseData = parser.isSet(erase);
    o.writeSettings = parser.isSet(write);
    o.keepDeviceSpecifics = parser.isSet(keep);
    o.disconnect = parser.isSet(disconnect);
    o.writeSerial = parser.isSet(serial);
    o.autoIncrementSerial = parser.isSet(increment);
    if (o.writeSerial)
        o.nextSerial = QString::number(firstSerial);
    // The trailing separator lets a file name be appended directly.
    o.folder = QDir::toNativeSeparators(target.absolutePath() + QLatin1Char('/'));
    // Example: a format whose extension is csv gives the suffix ".csv".
    o.suffix = QLatin1Char('.') + fmt->extension();
    // Either naming option replaces Setup's choice of both.
    o.addSerial = parser.isSet(addSerial);
    o.addName = parser.isSet(addName);
    // When neither naming option is given, namingGiven stays false and the Setup Center's choice
    // applies.
    o.namingGiven = o.addSerial || o.addName;
    cmd.loop = parser.isSet(loop);
    return std::nullopt;
}

int runBatch(const QStringList &args)
{
    BatchCommand cmd;
    if (const auto done = parseBatchCommand(args, cmd))
        return *done;
    if (cmd.several()) {
        FleetCommand fleet;
        fleet.steps = cmd.options;
        fleet.settingsPath = cmd.settingsPath;
        fleet.settingsBytes = cmd.settingsBytes;
        fleet.ports = cmd.ports;
        fleet.allPorts = cmd.allPorts;
        fleet.demo = globalOptions().demo;
        fleet.watch = cmd.watch;
        fleet.again = cmd.again;
        fleet.jobs = cmd.jobs;
        return runFleetBatch(fleet);
    }
    // Copying the one port into the global options makes a --port given after the command name
    // count like one given before it. With --demo and no port, the global options stay as they
    // are.
    if (cmd.ports.size() == 1)
        globalOptions().port = cmd.ports.first();

    OnePortBatch batch(cmd.options, cmd.settingsBytes, cmd.settingsPath);
    bool anyFailed = false;
    for (;;) {
        // runOnce is on the left of the ||, so it is called on every pass, even after an earlier
        // failure. A true result, once seen, sticks.
        anyFailed = batch.runOnce() || anyFailed;
        if (!cmd.loop)
            break;
        out(QStringLiteral("Attach the next logger and press Enter (q to quit)"));
        QString answer;
        // The loop ends at the end of input or on q in either case.
        if (!readLine(&answer) || answer.compare(QLatin1String("q"), Qt::CaseInsensitive) == 0)
            break;
    }
    return anyFailed ? ExitFailure : ExitOk;
}

// Registers the command under kName with its one-line description and runBatch as its entry point.
Registration reg({kName, "connect, read, erase, write settings and disconnect, logger after logger", &runBatch});

} // namespace
