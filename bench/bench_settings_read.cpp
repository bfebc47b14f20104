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

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <ctime>

using namespace trovik;

namespace {
double cpuSeconds()
{
#if defined(Q_OS_UNIX)
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
#else
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Settings-memory read against the wire floor."));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("rounds"), QStringLiteral("Reads of all six blocks (default 100)."), QStringLiteral("N"), QStringLiteral("100")},
                  {QStringLiteral("latency"), QStringLiteral("TX_latency in ms (default 1)."), QStringLiteral("MS"), QStringLiteral("1")},
                  {QStringLiteral("logger"), QStringLiteral("Path of trovik-virtual-logger."), QStringLiteral("PATH")}});
    p.process(app);
    QTextStream out(stdout);
    const int rounds = std::max(1, p.value(QStringLiteral("rounds")).toInt());
    const QString latency = p.value(QStringLiteral("latency"));
    QString exe = p.value(QStringLiteral("logger"));
    if (exe.isEmpty())
        exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../emulator/trovik-virtual-logger");
    if (!QFileInfo(exe).isExecutable()) {
        QTextStream(stderr) << "virtual logger not found: " << exe << "\n";
        return 1;
    }

    QProcess logger;
    logger.start(exe, {});
    if (!logger.waitForStarted(5000) || !logger.waitForReadyRead(5000)) {
        QTextStream(stderr) << "virtual logger did not start\n";
        return 1;
    }
    const QString path = QString::fromLocal8Bit(logger.readLine()).trimmed();

    DeviceLink link([latency] { return latency; });
    link.setTransport(std::make_unique<SerialTransport>(path));
    if (!link.openPort()) {
        QTextStream(stderr) << link.portError() << "\n";
        return 1;
    }
    link.idle_poll = false;
    link.stopTimer1(); // as during a long operation; the lamp is not part of the figure
    qint64 received = 0;
    QObject::connect(&link, &DeviceLink::bytesReceived, [&received](int n) { received += n; });
    DeviceQueries queries(link);
    SettingsImage image;

    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int failures = 0;
    for (int i = 0; i < rounds; ++i)
        if (!queries.read_settings_memory(image))
            ++failures;
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    link.closePort();
    logger.kill();
    logger.waitForFinished(3000);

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
