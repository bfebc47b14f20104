/*
 * Runs the batch steps on several loggers at once for the command line. Setup is loaded and turned
 * into FleetOptions, a FleetRun prepares the settings file, and a local event loop drives the run
 * until it reports idle, or in watch mode until it is stopped. Ctrl-C, and on Unix "q" plus Enter,
 * share one stop path. Afterwards the run's report errors and one line per failed logger are
 * printed. The exit status is failure if any logger failed, then interrupted, else ok.
 */
#include "cli/batchfleet.h"

#include "cli/clilink.h"
#include "cli/command.h"
#include "cli/downloadprogress.h"
#include "demo/transportfactory.h"
#include "files/appfolder.h"
#include "operations/preferences.h"
#include "link/portlist.h"
#include "operations/fleetrun.h"
#include "operations/fleetwatch.h"
#include "retrieval/exportoptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace trovik;

namespace trovikctl {

namespace {

// Each error goes to standard error as one line, formatted by errorLine.
void fleetErr(const QString &line)
{
    QTextStream(stderr) << errorLine(line) << Qt::endl;
}

} // namespace

int runFleetBatch(const FleetCommand &command)
{
    const QString appFolder = appFolderPath();
    Preferences prefs;
    prefs.load_setup(appFolder);

    FleetOptions options;
    options.batch = command.steps;
    options.read = readDataOptions(prefs);
    // What Setup says now holds for the whole run.
    const ExportOptions exportOptions = options.read.exportOptions();
    // The lambda returns the copy read on the line above, so every later call gives the same
    // export options.
    options.read.exportOptions = [exportOptions] { return exportOptions; };
    options.read.offerFastRead = false;
    // Without naming flags on the command line, Setup's Add Serial and Add Name decide. The check
    // below then needs at least one of them whenever data is read.
    if (!options.batch.namingGiven) {
        options.batch.addSerial = options.read.addSerial;
        options.batch.addName = options.read.addName;
    }
    if (options.batch.readData && !options.batch.addSerial && !options.batch.addName)
        return fail(QStringLiteral("Reading device data in Batchmode requires to set Option Add Serial or Add "
                                   "Devicename in Setup Dialog."));
    options.appFolder = appFolder;
    options.settingsFile = command.settingsBytes;
    // -1 means no serial is written. Otherwise it is nextSerial's integer value, where toInt gives
    // 0 for text that is not a number.
    options.firstSerial = options.batch.writeSerial ? options.batch.nextSerial.toInt() : -1;
    options.again = command.again;
    options.jobs = command.jobs;
    options.txLatency = txLatencyText();
    options.transport = [](const QString &port) { return TransportFactory::create(port); };

    FleetRun run(options);
    QString problem;
    // prepare can leave notes even when it succeeds, so the notes are printed before its result is
    // checked.
    const bool settingsOk = run.prepare(&problem);
    for (const QString &note : run.settingsNotes())
        fleetErr(command.settingsPath + QLatin1Char(' ') + note);
    if (!settingsOk)
        return fail(command.settingsPath + QStringLiteral(": ") + problem);

    // One line goes out per finished step of each logger, built from that row's current state.
    QObject::connect(&run, &FleetRun::stepFinished, [&run](int row, int step) {
        out(FleetText::stepLine(run.rows().at(row), step));
    });

    QEventLoop loop;
    bool interrupted = false;
    // stopAll asks the run to stop, and it quits the loop here only when nothing is in progress.
    // Otherwise the idle connection below ends the loop once the busy loggers finish.
    const auto stopAll = [&] {
        interrupted = true;
        run.stop();
        if (!run.busy())
            loop.quit();
    };
    InterruptWatch ctrlC(stopAll);
#ifdef Q_OS_UNIX
    // "q" and Enter stops as Ctrl-C does; the end of the input does not
    // (a watch started from a script runs until it is stopped).
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(fileno(stdin), buffer, sizeof buffer);
        // On end of input or a read error, the notifier is switched off so a closed stdin does not
        // keep firing; the watch goes on.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        // Any input whose trimmed, lower-cased text starts with q stops the run, for example
        // "Quit".
        if (QByteArray(buffer, int(n)).trimmed().toLower().startsWith('q'))
            stopAll();
    });
#endif

    QStringList ports = command.ports;
    // --all together with --demo lists the demo hub's entries instead of the system ports. --demo
    // alone also replaces any --port list.
    if (command.allPorts)
        ports = command.demo ? TransportFactory::hubDemoEntries() : PortList::systemPorts();
    else if (command.demo)
        ports = TransportFactory::hubDemoEntries();

    std::unique_ptr<FleetWatch> watch;
    if (command.watch) {
        // With --all and no demo, the watch gets PortList::systemPorts itself so it can list the
        // ports again later. Otherwise it watches the fixed list built above.
        const FleetWatch::Ports list = command.allPorts && !command.demo ? FleetWatch::Ports(&PortList::systemPorts)
                                                                         : FleetWatch::givenPorts(ports);
        watch = std::make_unique<FleetWatch>(list);
        QObject::connect(watch.get(), &FleetWatch::appeared, &run, &FleetRun::addPort);
        QObject::connect(watch.get(), &FleetWatch::gone, &run, &FleetRun::portGone);
        // In watch mode idle alone does not end the loop, since more loggers may be plugged in.
        // Only idle after a stop request does.
        QObject::connect(&run, &FleetRun::idle, [&] {
            if (run.stopping())
                loop.quit();
        });
        out(QStringLiteral("Watching the ports: plug in the loggers (q and Enter, or Ctrl-C, to stop)"));
        watch->start();
    } else {
        // Without a watch, an empty port list fails before anything starts.
        if (ports.isEmpty())
            return fail(QStringLiteral("no serial port found."));
        QObject::connect(&run, &FleetRun::idle, &loop, &QEventLoop::quit);
        run.start(ports);
    }
    // The loop is entered only when there is something to wait for: a busy run, or a watch that
    // ends only through stopAll.
    if (run.busy() || command.watch)
        loop.exec();
    if (watch)
        watch->stop();

    for (const QString &e : run.reportErrors())
        fleetErr(e);
    QStringList failed;
    for (const FleetRow &r : run.rows())
        if (r.failed())
            failed << QStringLiteral("  ") + r.port + QStringLiteral(" [") + FleetText::serial(r) + QStringLiteral("]: ")
                          + FleetText::result(r);
    if (!failed.isEmpty()) {
        out(QStringLiteral("Failed loggers:"));
        for (const QString &f : std::as_const(failed))
            out(f);
        return ExitFailure;
    }
    // Stopping is the normal way a watch ends, so an interrupted watch with no failed logger exits
    // with ExitOk.
    if (interrupted && !command.watch)
        return ExitInterrupted;
    return ExitOk;
}

} // namespace trovikctl
