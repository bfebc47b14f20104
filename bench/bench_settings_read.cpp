// Reads the six settings blocks N times from the virtual logger on a
// pseudo-terminal at 9600 baud and compares the wall time with the wire
// floor: every byte on the line at 10 bits per byte, plus the TX_latency
// pause after every character sent. Also prints the CPU time of this process
// (the waits must idle, not spin).
//
//   bench_settings_read [--rounds N] [--latency MS] [--logger PATH]

#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "settings/settingsimage.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace trovik;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Settings-memory read against the wire floor."));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("rounds"), QStringLiteral("Reads of all six blocks (default 100)."), QStringLiteral("N"), QStringLiteral("100")}});
    p.addOptions(bench::deviceOptions());
    p.process(app);
    QTextStream out(stdout);
    const int rounds = std::max(1, p.value(QStringLiteral("rounds")).toInt());
    const QString latency = p.value(QStringLiteral("latency"));
    const QString exe = bench::VirtualLoggerProcess::locate(p.value(QStringLiteral("logger")));
    if (exe.isEmpty())
        return 1;

    bench::VirtualLoggerProcess logger;
    if (!logger.start(exe))
        return 1;
    const QString path = logger.port();

    DeviceLink link([latency] { return latency; });
    link.setTransport(std::make_unique<SerialTransport>(path));
    if (!link.openPort()) {
        QTextStream(stderr) << link.portError() << "\n";
        return 1;
    }
    link.idle_poll = false;
    link.stopIdleTimer(); // as during a long operation; the lamp is not part of the figure
    qint64 received = 0;
    QObject::connect(&link, &DeviceLink::bytesReceived, [&received](int n) { received += n; });
    DeviceQueries queries(link);
    SettingsImage image;

    const double cpu0 = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int failures = 0;
    for (int i = 0; i < rounds; ++i)
        if (!queries.read_settings_memory(image))
            ++failures;
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = bench::cpuSeconds() - cpu0;
    link.closePort();
    logger.stop();

    const qint64 sent = qint64(rounds) * 6 * 8; // "TRxxxx" CR LF
    const double pause = DeviceLink::pauseForLatencyText(latency) / 1000.0;
    // The 1 ms breather before each block request is not in the floor.
    const double floor = (sent + received) * 10.0 / 9600.0 + sent * pause;
    out << "settings read over a pseudo-terminal at 9600 baud, TX_latency " << latency << " ms\n";
    out << "rounds: " << rounds << " x 6 blocks, failed reads: " << failures << "\n";
    out << "bytes sent: " << sent << ", received: " << received << "\n";
    out << QStringLiteral("wall time: %1 s, wire floor: %2 s, ratio: %3 (target <= 1.10)\n")
               .arg(seconds, 0, 'f', 3).arg(floor, 0, 'f', 3).arg(seconds / floor, 0, 'f', 3);
    out << QStringLiteral("CPU time: %1 s = %2 % of wall time (target <= 5 %)\n")
               .arg(cpu, 0, 'f', 3).arg(100.0 * cpu / seconds, 0, 'f', 2);
    return failures == 0 ? 0 : 1;
}
