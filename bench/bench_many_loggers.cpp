// Batch Mode on several ports at once: eight virtual loggers, each on its own
// pseudo-terminal at 115200 baud with the same number of pages, read to CSV
// files. First each logger alone (one port in the run), then all eight in one
// run. The exchanges wait on the wire, so eight at once should take about the
// time of the slowest one alone.
//
// Targets: the run of all eight takes at most 1.25 times the slowest logger
// read alone in this same run; this process uses at most 15 % of one core
// during it; every file of the run is byte for byte the file of that logger
// read alone.
//
//   bench_many_loggers [--loggers N] [--pages P] [--gather US] [--latency MS] [--logger PATH]

#include "link/serialtransport.h"
#include "operations/fleetrun.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace trovik;

namespace {

struct RunFigures {
    bool ok = true;
    double wall = 0;
    double cpu = 0;
    qint64 records = 0;
    int pages = 0;
    QString problem;
};

// One run of the read over `ports`, its files into `folder`.
RunFigures readPorts(const QStringList &ports, const QString &folder, const QString &latency, int gatherUs)
{
    FleetOptions o;
    o.batch.connect = o.batch.readData = o.batch.disconnect = true;
    o.batch.folder = folder + QLatin1Char('/');
    o.batch.suffix = QStringLiteral(".csv");
    o.batch.addSerial = o.batch.addName = true;
    o.read.speedIndex = 2; // 115200
    o.read.usedMemoryOnly = true;
    o.read.store = false;
    o.appFolder = folder;
    o.txLatency = latency;
    if (gatherUs >= 0)
        o.gatherMicroseconds = gatherUs;
    o.transport = [](const QString &port) { return std::make_unique<SerialTransport>(port); };

    RunFigures fig;
    FleetRun run(o);
    QEventLoop loop;
    QObject::connect(&run, &FleetRun::idle, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    const double cpu0 = bench::cpuSeconds();
    clock.start();
    run.start(ports);
    if (run.busy())
        loop.exec();
    fig.wall = clock.nsecsElapsed() / 1e9;
    fig.cpu = bench::cpuSeconds() - cpu0;
    for (const FleetRow &r : run.rows()) {
        if (r.failed()) {
            fig.ok = false;
            fig.problem += r.port + QStringLiteral(": ") + FleetText::result(r) + QLatin1Char(' ');
        }
        fig.records += std::max<qint64>(0, r.records);
        fig.pages = std::max(fig.pages, r.read.pages);
    }
    return fig;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions(bench::deviceOptions());
    parser.addOption({QStringLiteral("loggers"), QStringLiteral("Loggers at once (default 8)."), QStringLiteral("N"),
                      QStringLiteral("8")});
    parser.addOption({QStringLiteral("pages"), QStringLiteral("Pages of data per logger (default 500)."),
                      QStringLiteral("P"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("gather"),
                      QStringLiteral("Microseconds a reply's bytes gather before a wait looks (default: the run's)."),
                      QStringLiteral("US"), QStringLiteral("-1")});
    parser.process(app);
    const int gatherUs = parser.value(QStringLiteral("gather")).toInt();
    QTextStream out(stdout);

    const QString exe = bench::VirtualLoggerProcess::locate(parser.value(QStringLiteral("logger")));
    if (exe.isEmpty())
        return 1;
    const int count = std::max(1, parser.value(QStringLiteral("loggers")).toInt());
    const int pages = std::max(1, parser.value(QStringLiteral("pages")).toInt());
    const QString latency = parser.value(QStringLiteral("latency"));
    // 23-byte records, eleven to a 256-byte page; the track's status events
    // take a few records more, so the last page is only partly used.
    const int positions = pages * 11 - 160;

    std::vector<std::unique_ptr<bench::VirtualLoggerProcess>> loggers;
    QStringList ports;
    for (int i = 0; i < count; ++i) {
        auto logger = std::make_unique<bench::VirtualLoggerProcess>();
        if (!logger->start(exe, {"--serial", QString::number(3001 + i), "--name", QStringLiteral("Bench%1").arg(i + 1),
                                 "--positions", QString::number(positions), "--memory", "1", "--seed",
                                 QString::number(i + 1)}))
            return 1;
        ports << logger->port();
        loggers.push_back(std::move(logger));
    }

    QTemporaryDir dir;
    const QString alone = dir.path() + QStringLiteral("/alone");
    const QString many = dir.path() + QStringLiteral("/many");
    QDir().mkpath(alone);
    QDir().mkpath(many);

    out << "bench_many_loggers: " << count << " virtual loggers on pseudo-terminals, 115200 baud, read data\n";
    double slowestAlone = 0;
    double firstAlone = 0;
    for (int i = 0; i < count; ++i) {
        const RunFigures f = readPorts({ports[i]}, alone, latency, gatherUs);
        if (!f.ok) {
            out << "  alone " << ports[i] << " failed: " << f.problem << "\n";
            return 1;
        }
        out << QStringLiteral("  alone  logger %1: %2 pages, %3 records, %4 s wall, %5 s CPU\n")
                   .arg(i + 1)
                   .arg(f.pages)
                   .arg(f.records)
                   .arg(f.wall, 0, 'f', 2)
                   .arg(f.cpu, 0, 'f', 2);
        out.flush();
        slowestAlone = std::max(slowestAlone, f.wall);
        if (i == 0)
            firstAlone = f.wall;
    }

    const RunFigures all = readPorts(ports, many, latency, gatherUs);
    if (!all.ok) {
        out << "  all at once failed: " << all.problem << "\n";
        return 1;
    }
    const double ratio = all.wall / slowestAlone;
    const double cpuShare = all.cpu / all.wall;
    out << QStringLiteral("  all %1 at once: %2 records, %3 s wall, %4 s CPU\n")
               .arg(count)
               .arg(all.records)
               .arg(all.wall, 0, 'f', 2)
               .arg(all.cpu, 0, 'f', 2);

    // Every file of the run against the same logger's file read alone.
    int same = 0;
    QStringList differing;
    QStringList names = QDir(many).entryList({QStringLiteral("*.csv")}, QDir::Files);
    names.removeAll(QStringLiteral("batch-report.csv"));
    for (const QString &name : std::as_const(names)) {
        const QByteArray a = fileBytes(alone + QLatin1Char('/') + name);
        if (!a.isEmpty() && a == fileBytes(many + QLatin1Char('/') + name))
            ++same;
        else
            differing << name;
    }

    const bool wallOk = ratio <= 1.25;
    const bool cpuOk = cpuShare <= 0.15;
    const bool filesOk = same == count && names.size() == count;
    out << QStringLiteral("  wall: %1 s for %2 at once / %3 s for the slowest alone (first alone %4 s) = %5 "
                          "(target <= 1.25) %6\n")
               .arg(all.wall, 0, 'f', 2)
               .arg(count)
               .arg(slowestAlone, 0, 'f', 2)
               .arg(firstAlone, 0, 'f', 2)
               .arg(ratio, 0, 'f', 3)
               .arg(wallOk ? "ok" : "MISSED");
    out << QStringLiteral("  CPU: %1 % of one core during the run (target <= 15 %) %2\n")
               .arg(100 * cpuShare, 0, 'f', 1)
               .arg(cpuOk ? "ok" : "MISSED");
    out << QStringLiteral("  files: %1 of %2 byte for byte as read alone %3%4\n")
               .arg(same)
               .arg(count)
               .arg(filesOk ? "ok" : "MISSED")
               .arg(differing.isEmpty() ? QString() : QStringLiteral(" (differ: ") + differing.join(' ') + ')');
    return wallOk && cpuOk && filesOk ? 0 : 1;
}
