// Loads a firmware image into the virtual logger on a pseudo-terminal at 9600
// baud with the real serial port, and compares the transfer's wall time with
// its floor: per data byte the request "R", the byte pair and the answer "P"
// on the wire (10 bits per byte), the two byte pauses and the logger's
// response delay. Also prints the CPU share of this process during the
// transfer (the waits must idle, not spin).
//
//   bench_firmware [--bytes N] [--latency MS] [--logger PATH]

#include "common/prompts.h"
#include "files/preferences.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "loggerconfig.h"
#include "operations/firmwareupdate.h"
#include "operations/headlesssession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

// Yes to every question, the image for the file dialog.
class BenchPrompts : public Prompts
{
public:
    QString image;
    void message(const QString &, const QString &, Icon) override {}
    bool askYesNo(const QString &, const QString &, Icon) override { return true; }
    FileChoice openFile(const FileRequest &) override { return {image, 0}; }
    FileChoice saveFile(const FileRequest &) override { return {}; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Firmware transfer against its floor."));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("bytes"), QStringLiteral("Image size (default 16384)."), QStringLiteral("N"),
                   QStringLiteral("16384")},
                  {QStringLiteral("latency"), QStringLiteral("TX_latency in ms (default 1)."), QStringLiteral("MS"),
                   QStringLiteral("1")},
                  {QStringLiteral("logger"), QStringLiteral("Path of trovik-virtual-logger."), QStringLiteral("PATH")}});
    p.process(app);
    QTextStream out(stdout);
    const int bytes = std::max(1, p.value(QStringLiteral("bytes")).toInt());
    const QString latency = p.value(QStringLiteral("latency"));
    QString exe = p.value(QStringLiteral("logger"));
    if (exe.isEmpty())
        exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../emulator/trovik-virtual-logger");
    if (!QFileInfo(exe).isExecutable()) {
        QTextStream(stderr) << "virtual logger not found: " << exe << "\n";
        return 1;
    }

    QTemporaryDir dir;
    BenchPrompts prompts;
    prompts.image = dir.filePath(QStringLiteral("image.bin"));
    {
        QFile f(prompts.image);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < bytes; ++i)
            f.putChar(char((i * 7 + 3) & 0xFF));
    }

    QProcess logger;
    logger.start(exe, {QStringLiteral("--firmware-bytes"), QString::number(bytes)});
    if (!logger.waitForStarted(5000) || !logger.waitForReadyRead(5000)) {
        QTextStream(stderr) << "virtual logger did not start\n";
        return 1;
    }
    const QString path = QString::fromLocal8Bit(logger.readLine()).trimmed();

    HeadlessSession session(dir.path() + QLatin1Char('/'), prompts);
    session.prefs->model().setText(QStringLiteral("TX_latency"), latency);
    session.link->setTransport(std::make_unique<SerialTransport>(path));
    if (!session.link->openPort()) {
        QTextStream(stderr) << session.link->portError() << "\n";
        return 1;
    }

    FirmwareUpdate update;
    update.showWindow = [&update] { update.set_update_start(); };
    QElapsedTimer wall;
    qint64 transferStartNs = -1;
    qint64 transferEndNs = -1;
    double cpuStart = 0;
    double cpuEnd = 0;
    QObject::connect(&update.model(), &ControlModel::valueChanged, [&](const QString &name) {
        // The transfer runs from the first request to the last accepted byte.
        if (name == QLatin1String("Label1") && transferStartNs < 0
            && update.model().text(name) == QLatin1String("Device ready to receive Flash data")) {
            transferStartNs = wall.nsecsElapsed();
            cpuStart = cpuSeconds();
        }
    });
    QObject::connect(&update, &FirmwareUpdate::progressChanged, [&](int count) {
        if (count == bytes) {
            transferEndNs = wall.nsecsElapsed();
            cpuEnd = cpuSeconds();
        }
    });
    wall.start();
    update.But_Updater_Click(session.ctx);
    const double total = wall.nsecsElapsed() / 1e9;
    logger.kill();
    logger.waitForFinished(3000);

    if (update.outcome() != FirmwareUpdate::Outcome::Completed || transferStartNs < 0 || transferEndNs < 0) {
        out << "update did not complete: " << update.model().text(QStringLiteral("Label1")) << "\n";
        return 1;
    }
    const emu::LoggerConfig defaults;
    const double byteSeconds = 10.0 / 9600.0;
    const double pauseSeconds = std::max(1, DeviceLink::pauseForLatencyText(latency)) / 1000.0;
    const double perByte = 4 * byteSeconds + 2 * pauseSeconds + defaults.responseDelayUs / 1e6;
    const double floor = bytes * perByte;
    const double transfer = (transferEndNs - transferStartNs) / 1e9;
    const double cpu = cpuEnd - cpuStart;
    out << "bench_firmware: " << bytes << " bytes at 9600 baud, TX_latency " << latency << "\n";
    out << QStringLiteral("  floor per byte     %1 ms (R + pair + P on the wire, 2 pauses, %2 ms response delay)\n")
               .arg(perByte * 1000, 0, 'f', 3)
               .arg(defaults.responseDelayUs / 1000.0);
    out << QStringLiteral("  transfer           %1 s against a floor of %2 s: %3 x floor (target <= 1.10)\n")
               .arg(transfer, 0, 'f', 2)
               .arg(floor, 0, 'f', 2)
               .arg(transfer / floor, 0, 'f', 3);
    out << QStringLiteral("  per byte           %1 ms\n").arg(transfer / bytes * 1000, 0, 'f', 3);
    out << QStringLiteral("  CPU in transfer    %1 s = %2 % of wall time (target <= 5 %)\n")
               .arg(cpu, 0, 'f', 2)
               .arg(cpu / transfer * 100, 0, 'f', 2);
    out << QStringLiteral("  whole run          %1 s (entry, erase, transfer, 1 s + 5 s completion pauses)\n")
               .arg(total, 0, 'f', 2);
    return 0;
}
