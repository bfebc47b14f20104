// Runs whole Write Settings exchanges (plausibility, first read, TS, two
// erases, 128 byte writes, read-back, status line) against the virtual logger
// on a pseudo-terminal at 9600 baud and compares the wall time with the floor:
// every byte on the line at 10 bits per byte, plus the TX_latency pause after
// every character sent, plus the logger's response delay per command. Also
// prints a tighter floor in which a character's pause and its own line time
// overlap (they do: the host pauses while the byte is on the wire), and the
// CPU time of this process (the waits must idle, not spin).
//
//   bench_settings_write [--rounds N] [--latency MS] [--logger PATH]

#include "operations/prompts.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "operations/connection.h"
#include "operations/headlesssession.h"
#include "operations/writesettings.h"
#include "operations/preferences.h"

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace trovik;

namespace {

// The serial port, counting what the host sends and the commands (CR LF) in it.
class CountingTransport : public Transport
{
public:
    explicit CountingTransport(const QString &path) : m_port(path)
    {
        connect(&m_port, &Transport::received, this, &Transport::received);
    }
    qint64 sent = 0;
    qint64 commands = 0;

    QString portName() const override { return m_port.portName(); }
    bool open() override
    {
        const bool ok = m_port.open();
        setError(m_port.errorString());
        return ok;
    }
    bool close() override { return m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    bool setLineSettings(const QString &s) override { return m_port.setLineSettings(s); }
    QString lineSettings() const override { return m_port.lineSettings(); }
    bool write(const QByteArray &bytes) override
    {
        for (char c : bytes) {
            commands += m_last == '\r' && c == '\n';
            m_last = c;
        }
        sent += bytes.size();
        return m_port.write(bytes);
    }
    QByteArray readAll() override { return m_port.readAll(); }

private:
    SerialTransport m_port;
    char m_last = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Write Settings against the wire floor."));
    p.addHelpOption();
    p.addOptions({{QStringLiteral("rounds"), QStringLiteral("Write Settings runs (default 3)."), QStringLiteral("N"), QStringLiteral("3")}});
    p.addOptions(bench::deviceOptions());
    p.process(app);
    QTextStream out(stdout);
    const int rounds = std::max(1, p.value(QStringLiteral("rounds")).toInt());
    const QString latency = p.value(QStringLiteral("latency"));
    const QString exe = bench::VirtualLoggerProcess::locate(p.value(QStringLiteral("logger")));
    if (exe.isEmpty())
        return 1;
    constexpr double kResponseDelay = 0.002; // the virtual logger's, command parsed to first reply byte
    constexpr double kBaud = 9600;

    bench::VirtualLoggerProcess logger;
    if (!logger.start(exe))
        return 1;
    const QString path = logger.port();

    QTemporaryDir folder;
    bench::ScriptedPrompts prompts; // keeps the messages, answers No
    HeadlessSession session(folder.path() + QLatin1Char('/'), prompts);
    AppContext &ctx = session.ctx;
    session.prefs->model().setText("TX_latency", latency);
    CountingTransport *wire = nullptr;
    ctx.selectedPort = [path] { return path; };
    ctx.makeTransport = [&wire](const QString &entry) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<CountingTransport>(entry);
        wire = t.get();
        return t;
    };
    But_Connect_Click(ctx);
    if (!ctx.logger.connected || !wire) {
        QTextStream(stderr) << "could not connect: " << prompts.shown.join(QStringLiteral(" | ")) << "\n";
        return 1;
    }
    qint64 received = 0;
    QObject::connect(session.link.get(), &DeviceLink::bytesReceived, [&received](int n) { received += n; });

    const qint64 sent0 = wire->sent, commands0 = wire->commands;
    int failures = 0;
    const double cpu0 = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < rounds; ++i) {
        prompts.shown.clear();
        if (!But_WriteSet_Click(ctx).ok())
            ++failures;
    }
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = bench::cpuSeconds() - cpu0;
    const qint64 sent = wire->sent - sent0;
    const qint64 commands = wire->commands - commands0;
    But_Connect_Click(ctx);
    logger.stop();

    const double pause = DeviceLink::pauseForLatencyText(latency) / 1000.0;
    const double floor = (sent + received) * 10.0 / kBaud + sent * pause + commands * kResponseDelay;
    // Tighter: a character's pause runs while it is on the line; the 1 ms
    // breather before each block request (12 per run) is the program's own.
    const double tight = std::max(sent * 10.0 / kBaud, sent * pause) + received * 10.0 / kBaud
                         + commands * kResponseDelay + rounds * 12 * 0.001;
    out << "Write Settings over a pseudo-terminal at 9600 baud, TX_latency " << latency << " ms\n";
    out << "runs: " << rounds << ", failed: " << failures << ", commands: " << commands << "\n";
    out << "bytes sent: " << sent << ", received: " << received << "\n";
    out << QStringLiteral("wall time: %1 s, floor: %2 s, ratio: %3 (target <= 1.05)\n")
               .arg(seconds, 0, 'f', 3).arg(floor, 0, 'f', 3).arg(seconds / floor, 0, 'f', 3);
    out << QStringLiteral("tighter floor (pause and line time overlap): %1 s, ratio: %2\n")
               .arg(tight, 0, 'f', 3).arg(seconds / tight, 0, 'f', 3);
    out << QStringLiteral("CPU time: %1 s = %2 % of wall time (target <= 5 %)\n")
               .arg(cpu, 0, 'f', 3).arg(100.0 * cpu / seconds, 0, 'f', 2);
    return failures == 0 ? 0 : 1;
}
