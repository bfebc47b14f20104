// "Only new data" over a pseudo-terminal at 115200 baud: a logger with about
// 2,000 used pages is read once in full, then again unchanged, then after it
// recorded 20 pages more, each time through the handler the Read Data button
// runs with "Read only new data" ticked, the page store kept in between. Prints
// the wall time from the first command of the connect to the finished file,
// the connect's share of it apart, the pages asked of the logger and taken
// from the store, the wire time of the pages asked for, and the CPU time of
// this process from the end of the connect to the file.
//
//   bench_download_new [--positions N] [--latency MS] [--logger PATH]

#include "operations/controlmodel.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "operations/connection.h"
#include "operations/headlesssession.h"
#include "operations/readdata.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace trovik;

namespace {

struct Figures {
    bool ok = false;
    int fromLogger = 0;
    int fromStore = 0;
    qint64 datapoints = 0;
    qint64 received = 0;
    double wall = 0;    // first command to the finished file
    double connect = 0; // of which the connect
    double cpu = 0;
    bool speedKept = false; // read at 9600 baud
    QByteArray file;
    QString message;
};

Figures runOnce(const QString &exe, const QStringList &loggerOptions, const QString &latency, const QString &folder,
                const QString &name)
{
    Figures fig;
    bench::VirtualLoggerProcess logger;
    if (!logger.start(exe, loggerOptions)) {
        fig.message = QStringLiteral("virtual logger did not start");
        return fig;
    }
    const QString path = logger.port();

    bench::ScriptedPrompts prompts;
    prompts.savePath = folder + QLatin1Char('/') + name;
    HeadlessSession session(folder + "/", prompts);
    session.prefs->model().setText(QStringLiteral("TX_latency"), latency);
    session.ctx.selectedPort = [path] { return path; };
    session.ctx.makeTransport = [](const QString &p) -> std::unique_ptr<Transport> {
        return std::make_unique<SerialTransport>(p);
    };
    QElapsedTimer clock;
    clock.start();
    But_Connect_Click(session.ctx);
    fig.connect = clock.nsecsElapsed() / 1e9;
    if (!session.ctx.logger.connected) {
        fig.message = QStringLiteral("connect failed: ") + prompts.shown.join(' ');
        return fig;
    }
    ControlModel &prefs = session.prefs->model();
    prefs.select(QStringLiteral("Speed"), 2);
    prefs.setChecked(QStringLiteral("Check_Newonly"), true);

    // From the first command of the connect to the last report, made once
    // the file and the store are written: the speed change (or the choice
    // to do without) counts.
    double end = -1;
    const double cpu0 = bench::cpuSeconds();
    double cpu1 = cpu0;
    ReadDataProgress last;
    bench::ProgressShell shell;
    session.ctx.shell = &shell;
    shell.progress = [&](const ReadDataProgress &p) {
        if (p.pagesDone > 0) {
            end = clock.nsecsElapsed() / 1e9;
            cpu1 = bench::cpuSeconds();
            last = p;
        }
    };
    const ReadDataResult read = But_ReadData_Click(session.ctx);
    But_Connect_Click(session.ctx);
    logger.stop();

    fig.ok = read.ok;
    fig.message = prompts.shown.join(' ').replace(QLatin1String("\r\n"), QLatin1String(" "));
    fig.fromLogger = read.pagesFromLogger;
    fig.fromStore = read.pagesFromStore;
    fig.speedKept = read.speedKept;
    fig.datapoints = read.datapoint_count;
    fig.received = last.bytesReceived;
    fig.wall = end;
    fig.cpu = cpu1 - cpu0;
    QFile f(prompts.savePath);
    if (f.open(QIODevice::ReadOnly))
        fig.file = f.readAll();
    return fig;
}

// The line time of what the logger was asked for: requests ("XBpppp" CR LF)
// and replies at 10 bits per byte, the TX_latency pause per character sent
// and the logger's 2 ms response delay per request.
double wireSeconds(const Figures &f, const QString &latency)
{
    const double pause = DeviceLink::pauseForLatencyText(latency) / 1000.0;
    const qint64 sent = qint64(f.fromLogger) * 8;
    const double baud = f.speedKept ? 9600.0 : 115200.0;
    return (sent + f.received) * 10.0 / baud + sent * pause + f.fromLogger * 0.002;
}

void print(QTextStream &out, const char *what, const Figures &f, const QString &latency, double full)
{
    out << what << ": " << f.fromLogger << " pages from the logger, " << f.fromStore << " from the store, "
        << f.datapoints << " datapoints" << (f.ok ? "" : "  FAILED: ") << (f.ok ? QString() : f.message) << "\n";
    out << QStringLiteral("  wall time %1 s (%2 % of the full read): connect %3 s, then %4 s to the file\n")
               .arg(f.wall, 0, 'f', 3)
               .arg(full > 0 ? 100.0 * f.wall / full : 100.0, 0, 'f', 1)
               .arg(f.connect, 0, 'f', 3)
               .arg(f.wall - f.connect, 0, 'f', 3);
    out << QStringLiteral("  wire time of the pages asked for %1 s (at %2 baud)\n")
               .arg(wireSeconds(f, latency), 0, 'f', 3)
               .arg(f.speedKept ? 9600 : 115200);
    out << QStringLiteral("  CPU time %1 s = %2 % of wall time\n")
               .arg(f.cpu, 0, 'f', 3)
               .arg(100.0 * f.cpu / f.wall, 0, 'f', 2)
        << Qt::flush;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Read Data with \"only new data\" over a pseudo-terminal."));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("positions"), QStringLiteral("Recorded positions (default 21450, about 2000 pages)."),
                   QStringLiteral("N"), QStringLiteral("21450")},
                  {QStringLiteral("new-pages"), QStringLiteral("Pages recorded before the third read (default 20)."),
                   QStringLiteral("N"), QStringLiteral("20")}});
    p.addOptions(bench::deviceOptions());
    p.process(app);
    QTextStream out(stdout);
    const QString latency = p.value(QStringLiteral("latency"));
    const QString exe = bench::VirtualLoggerProcess::locate(p.value(QStringLiteral("logger")));
    if (exe.isEmpty())
        return 1;
    QTemporaryDir folder;
    qputenv("TROVIK_APP_FOLDER", (folder.path() + "/").toLocal8Bit());

    const QStringList logger{"--positions", p.value(QStringLiteral("positions")), "--memory", "4"};
    const int added = p.value(QStringLiteral("new-pages")).toInt() * 11; // software 6.2: 11 records a page
    out << "Read Data with \"Read only new data\" over a pseudo-terminal at 115200 baud, TX_latency " << latency
        << " ms, software 6.2\n" << Qt::flush;

    const Figures full = runOnce(exe, logger, latency, folder.path(), "full.txt");
    print(out, "first read (full)", full, latency, 0);
    const Figures same = runOnce(exe, logger, latency, folder.path(), "same.txt");
    print(out, "unchanged logger", same, latency, full.wall);
    out << "  target: <= 1.5 s beyond the connect; file " << (same.file == full.file ? "identical" : "DIFFERENT")
        << "\n";
    const Figures grown =
        runOnce(exe, logger + QStringList{"--added", QString::number(added)}, latency, folder.path(), "grown.txt");
    print(out, "after new pages", grown, latency, full.wall);
    // The new records come behind the old ones: the table grows by their lines.
    out << QStringLiteral("  target: <= 1.5 s + wire time beyond the connect; file %1\n")
               .arg(grown.file.startsWith(full.file) && grown.file.size() > full.file.size()
                        ? "the first read's lines and the new ones"
                        : "DIFFERENT")
        << "  targets: CPU <= 5 %\n";
    return full.ok && same.ok && grown.ok && same.file == full.file ? 0 : 1;
}
