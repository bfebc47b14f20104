// Loads a firmware image into the virtual logger on a pseudo-terminal at 9600
// baud with the real serial port, and compares the transfer's wall time with
// its floor: per data byte the request "R", the byte pair and the answer "P"
// on the wire (10 bits per byte), the two byte pauses and the logger's
// response delay. Also prints the CPU share of this process during the
// transfer (the waits must idle, not spin).
//
//   bench_firmware [--bytes N] [--latency MS] [--logger PATH]

#include "operations/prompts.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "loggerconfig.h"
#include "operations/firmwareupdate.h"
#include "operations/headlesssession.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace trovik;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Firmware transfer against its floor."));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("bytes"), QStringLiteral("Image size (default 16384)."), QStringLiteral("N"),
                   QStringLiteral("16384")}});
    p.addOptions(bench::deviceOptions());
    p.process(app);
    QTextStream out(stdout);
    const int bytes = std::max(1, p.value(QStringLiteral("bytes")).toInt());
    const QString latency = p.value(QStringLiteral("latency"));
    const QString exe = bench::VirtualLoggerProcess::locate(p.value(QStringLiteral("logger")));
    if (exe.isEmpty())
        return 1;

    QTemporaryDir dir;
    bench::ScriptedPrompts prompts; // yes to every question, the image for the file dialog
    prompts.yes = true;
    prompts.openPath = dir.filePath(QStringLiteral("image.bin"));
    {
        QFile f(prompts.openPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < bytes; ++i)
            f.putChar(char((i * 7 + 3) & 0xFF));
    }

    bench::VirtualLoggerProcess logger;
    if (!logger.start(exe, {QStringLiteral("--firmware-bytes"), QString::number(bytes)}))
        return 1;
    const QString path = logger.port();

    HeadlessSession session(dir.path() + QLatin1Char('/'), prompts);
    session.prefs->model().setText(QStringLiteral("TX_latency"), latency);
    session.link->setTransport(std::make_unique<SerialTransport>(path));
    if (!session.link->openPort()) {
        QTextStream(stderr) << session.link->portError() << "\n";
        return 1;
    }

    FirmwareUpdate update;
    bench::ProgressShell shell;
    shell.updaterShown = [&update] { update.set_update_start(); };
    session.ctx.shell = &shell;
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
            cpuStart = bench::cpuSeconds();
        }
    });
    QObject::connect(&update, &FirmwareUpdate::progressChanged, [&](int count) {
        if (count == bytes) {
            transferEndNs = wall.nsecsElapsed();
            cpuEnd = bench::cpuSeconds();
        }
    });
    wall.start();
    update.But_Updater_Click(session.ctx);
    const double total = wall.nsecsElapsed() / 1e9;
    logger.stop();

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
