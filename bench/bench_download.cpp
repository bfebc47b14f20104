// Read Data of the virtual logger's whole used memory over a pseudo-terminal
// at 115200 baud, once in page mode ("XB") and once record by record ("XR"),
// through the same handler the Read Data button runs. Prints the wall time of
// the page loop against its floor: every byte on the line at 10 bits per byte,
// the TX_latency pause after every character sent and the logger's response
// delay (2 ms) per request; and the CPU time of this process in that time
// (the waits must idle, not spin).
//
// Then page mode runs in alternating pairs without and with the serial exchange
// recorded into a trace file, and the cost of recording is printed (target: at
// most 2 % of the wall time).
//
// Last, a logger with software 2.4 (records without a check byte) is read
// with every page confirmed by a second read (the preferences as they come)
// and without: pages per second of each on a clean line.
//
//   bench_download [--positions N] [--record-positions N] [--old-positions N] [--latency MS] [--logger PATH]

#include "operations/controlmodel.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "operations/connection.h"
#include "operations/headlesssession.h"
#include "operations/readdata.h"
#include "operations/serialtracing.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

using namespace trovik;

namespace {

struct Figures {
    bool ok = false;
    int pages = 0;
    qint64 datapoints = 0;
    qint64 sent = 0;
    qint64 received = 0;
    int requests = 0;
    double wall = 0;
    double cpu = 0;
    QString message;
};

// A logger of another software version, and whether its pages are confirmed.
struct OldLogger {
    int software = 62;
    bool confirm = false;
};

Figures runOnce(const QString &exe, int positions, bool pageMode, const QString &latency, const QString &folder,
                const QString &tracePath = QString(), const OldLogger &old = {})
{
    Figures fig;
    bench::VirtualLoggerProcess logger;
    if (!logger.start(exe, {"--positions", QString::number(positions), "--memory", "4", "--sw",
                            QString::number(old.software)})) {
        fig.message = QStringLiteral("virtual logger did not start");
        return fig;
    }
    const QString path = logger.port();

    bench::ScriptedPrompts prompts; // the acceleration question is answered No
    prompts.savePath = folder + (pageMode ? "/pages.bin" : "/records.bin");
    HeadlessSession session(folder + "/", prompts);
    session.prefs->model().setText(QStringLiteral("TX_latency"), latency);
    session.ctx.selectedPort = [path] { return path; };
    SerialTracing tracing(QStringLiteral("bench_download"));
    if (!tracePath.isEmpty() && !tracing.recordToFile(tracePath, path, QStringLiteral("bench"), &fig.message))
        return fig;
    session.ctx.makeTransport = [&tracing](const QString &p) -> std::unique_ptr<Transport> {
        return tracing.wrap(std::make_unique<SerialTransport>(p));
    };
    But_Connect_Click(session.ctx);
    if (!session.ctx.logger.connected) {
        fig.message = QStringLiteral("connect failed: ") + prompts.shown.join(' ');
        return fig;
    }
    ControlModel &prefs = session.prefs->model();
    prefs.select(QStringLiteral("Speed"), 2);
    prefs.setChecked(QStringLiteral("Check_usemem"), true);
    prefs.setChecked(QStringLiteral("Check_No_Pageread"), !pageMode); // the question is answered No
    prefs.setChecked(QStringLiteral("Check_Confirm"), old.confirm);

    QElapsedTimer clock;
    double start = -1, end = -1, cpu0 = 0, cpu1 = 0;
    ReadDataProgress last;
    bench::ProgressShell shell;
    session.ctx.shell = &shell;
    shell.progress = [&](const ReadDataProgress &p) {
        if (start < 0 && p.page == 0) {
            clock.start();
            start = 0;
            cpu0 = bench::cpuSeconds();
        }
        if (p.pagesDone > 0) {
            end = clock.nsecsElapsed() / 1e9;
            cpu1 = bench::cpuSeconds();
            last = p;
        }
    };
    prompts.shown.clear();
    const ReadDataResult read = But_ReadData_Click(session.ctx);
    But_Connect_Click(session.ctx);
    logger.stop();

    fig.ok = read.ok;
    fig.message = prompts.shown.join(' ').replace(QLatin1String("\r\n"), QLatin1String(" "));
    fig.pages = last.pagesDone;
    fig.datapoints = read.datapoint_count;
    fig.received = last.bytesReceived;
    const int perPage = 11; // software 6.2
    fig.requests = pageMode ? fig.pages : fig.pages * perPage;
    fig.sent = pageMode ? qint64(fig.requests) * 8 : qint64(fig.requests) * 9; // "XBpppp" / "XRpppps" CR LF
    fig.wall = end - start;
    fig.cpu = cpu1 - cpu0;
    return fig;
}

void print(QTextStream &out, const char *mode, const Figures &f, const QString &latency)
{
    const double pause = DeviceLink::pauseForLatencyText(latency) / 1000.0;
    const double floor = (f.sent + f.received) * 10.0 / 115200.0 + f.sent * pause + f.requests * 0.002;
    out << mode << ": " << f.pages << " pages, " << f.datapoints << " datapoints, " << f.requests
        << " requests, bytes sent " << f.sent << ", received " << f.received << (f.ok ? "" : "  FAILED: ")
        << (f.ok ? QString() : f.message) << "\n";
    out << QStringLiteral("  wall time %1 s, floor %2 s, ratio %3\n")
               .arg(f.wall, 0, 'f', 3).arg(floor, 0, 'f', 3).arg(f.wall / floor, 0, 'f', 3);
    out << QStringLiteral("  CPU time %1 s = %2 % of wall time\n")
               .arg(f.cpu, 0, 'f', 3).arg(100.0 * f.cpu / f.wall, 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Read Data over a pseudo-terminal against the wire floor."));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("positions"), QStringLiteral("Positions for page mode (default 22500, about 2070 pages)."),
                   QStringLiteral("N"), QStringLiteral("22500")},
                  {QStringLiteral("record-positions"), QStringLiteral("Positions for record mode (default 2200)."),
                   QStringLiteral("N"), QStringLiteral("2200")},
                  {QStringLiteral("trace-positions"), QStringLiteral("Positions for the runs with and without a trace (default 5500)."),
                   QStringLiteral("N"), QStringLiteral("5500")},
                  {QStringLiteral("trace-pairs"), QStringLiteral("Alternating runs without and with a trace (default 3)."),
                   QStringLiteral("N"), QStringLiteral("3")},
                  {QStringLiteral("old-positions"), QStringLiteral("Positions for the software 2.4 runs (default 2200)."),
                   QStringLiteral("N"), QStringLiteral("2200")}});
    p.addOptions(bench::deviceOptions());
    p.process(app);
    QTextStream out(stdout);
    const QString latency = p.value(QStringLiteral("latency"));
    const QString exe = bench::VirtualLoggerProcess::locate(p.value(QStringLiteral("logger")));
    if (exe.isEmpty())
        return 1;
    QTemporaryDir folder;
    qputenv("TROVIK_APP_FOLDER", (folder.path() + "/").toLocal8Bit());

    out << "Read Data over a pseudo-terminal at 115200 baud, TX_latency " << latency
        << " ms, software 6.2 (11 records of 23 bytes per page)\n" << Qt::flush;
    const Figures pages = runOnce(exe, p.value(QStringLiteral("positions")).toInt(), true, latency, folder.path());
    print(out, "page mode (XB)", pages, latency);
    out << "  targets: ratio <= 1.05, CPU <= 5 %\n" << Qt::flush;
    // Recording the exchange: untraced and traced runs alternate, so that the
    // load of the machine falls on both alike; the best of each is compared.
    const QString tracePath = folder.path() + "/pages.trace";
    const int pairs = p.value(QStringLiteral("trace-pairs")).toInt();
    const int tracePositions = p.value(QStringLiteral("trace-positions")).toInt();
    Figures plainBest, tracedBest;
    bool traced = true;
    for (int i = 0; i < pairs; ++i) {
        const Figures a = runOnce(exe, tracePositions, true, latency, folder.path());
        const Figures b = runOnce(exe, tracePositions, true, latency, folder.path(), tracePath);
        traced = traced && a.ok && b.ok;
        if (i == 0 || a.wall < plainBest.wall)
            plainBest = a;
        if (i == 0 || b.wall < tracedBest.wall)
            tracedBest = b;
    }
    print(out, "page mode (XB), best untraced of the pairs", plainBest, latency);
    print(out, "page mode (XB), best with the serial exchange recorded", tracedBest, latency);
    out << QStringLiteral("  trace file %1 MB; recording costs %2 % wall time (best of %3 alternating pairs), "
                          "%4 s CPU time = %5 % of the untraced wall time\n")
               .arg(QFileInfo(tracePath).size() / 1e6, 0, 'f', 2)
               .arg(100.0 * (tracedBest.wall - plainBest.wall) / plainBest.wall, 0, 'f', 2)
               .arg(pairs)
               .arg(tracedBest.cpu - plainBest.cpu, 0, 'f', 3)
               .arg(100.0 * (tracedBest.cpu - plainBest.cpu) / plainBest.wall, 0, 'f', 2);
    out << "  target: <= 2 % wall time\n" << Qt::flush;
    const Figures records =
        runOnce(exe, p.value(QStringLiteral("record-positions")).toInt(), false, latency, folder.path());
    print(out, "record mode (XR)", records, latency);

    // Software 2.4: no check byte; the logger's own read mode.
    const int oldPositions = p.value(QStringLiteral("old-positions")).toInt();
    const Figures once = runOnce(exe, oldPositions, true, latency, folder.path(), {}, {24, false});
    const Figures twice = runOnce(exe, oldPositions, true, latency, folder.path(), {}, {24, true});
    const auto rate = [](const Figures &f) { return f.wall > 0 ? f.pages / f.wall : 0.0; };
    out << "software 2.4 (no check byte), " << once.pages << " pages, " << once.datapoints << " datapoints:\n";
    out << QStringLiteral("  every page read once:      %1 s, %2 pages/s%3\n")
               .arg(once.wall, 0, 'f', 3).arg(rate(once), 0, 'f', 1).arg(once.ok ? QString() : "  FAILED: " + once.message);
    out << QStringLiteral("  every page confirmed:      %1 s, %2 pages/s%3 (%4 % of the single read's rate)\n")
               .arg(twice.wall, 0, 'f', 3).arg(rate(twice), 0, 'f', 1)
               .arg(twice.ok ? QString() : "  FAILED: " + twice.message)
               .arg(100.0 * rate(twice) / rate(once), 0, 'f', 0);
    return pages.ok && traced && records.ok && once.ok && twice.ok ? 0 : 1;
}
