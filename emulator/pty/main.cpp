// trovik-virtual-logger: a virtual Trovik logger on a pseudo-terminal.
// Prints the slave path on its first line; open that path as a serial port.
// Runs until killed (a replay also ends where the host departs from its trace).

#include "loggerconfig.h"
#include "tracereplay.h"
#include "virtuallogger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using trovik::SerialTrace;
using trovik::emu::LoggerConfig;
using trovik::emu::TraceReplay;
using trovik::emu::VirtualLogger;

namespace {

int baudOf(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
#ifdef B230400
    case B230400: return 230400;
#endif
    default: return 0;
    }
}

int usage(int status)
{
    QTextStream out(status == 0 ? stdout : stderr);
    out << "Usage: trovik-virtual-logger [options]\n\n"
           "A virtual Trovik GPS logger on a pseudo-terminal. The first line of output is\n"
           "the serial device to open (for example /dev/pts/7). Runs until killed.\n\n"
           "Options:\n"
        << LoggerConfig::usage()
        << "  --time-scale F      the logger's time runs 1/F times as fast as real time\n"
           "                      (line times, answer delays, erase): 0.1 is ten times as fast\n"
           "  --log-commands      print every line the host sends, as \"> LINE\", after the path line\n"
           "  --replay FILE       answer from a recorded serial trace (*.trace) instead: each\n"
           "                      command that matches the trace's next one gets the recorded\n"
           "                      reply at its recorded time (scaled by --time-scale); where the\n"
           "                      host sends something else, say so on standard error and exit 3\n"
           "  -h, --help          this help\n";
    return status;
}

// Takes "--name value" out of the arguments; false when the value is missing.
bool takeOption(QStringList &args, const char *name, QString &value)
{
    const int at = int(args.indexOf(QLatin1String(name)));
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

// A host that stops in the middle of a recorded command for this long (real
// time) has left the trace.
constexpr int kReplayStallMs = 2000;

// Puts a device (the virtual logger or a replay) on the pseudo-terminal and
// runs until killed or, for a replay, until it departs from its trace.
template <class Device>
int serve(Device &device, int master, int slave, double timeScale, bool logCommands)
{
    // The host's speed is whatever it last set on the slave.
    auto hostBaud = [&] {
        termios t{};
        if (tcgetattr(slave, &t) == 0) {
            const int b = baudOf(cfgetospeed(&t));
            if (b > 0)
                return b;
        }
        return device.deviceBaud();
    };

    // With --log-commands: each line the host sent, once its line end is in.
    QByteArray received;
    auto logLines = [&received](const QByteArray &bytes) {
        received += bytes;
        qsizetype end;
        while ((end = received.indexOf('\n')) >= 0) {
            const QByteArray line = received.left(end).trimmed();
            received.remove(0, end + 1);
            std::printf("> %s\n", line.constData());
        }
        if (received.size() > 4096) // raw bootloader bytes carry no line ends
            received.clear();
        std::fflush(stdout);
    };

    QByteArray pending;
    QSocketNotifier readable(master, QSocketNotifier::Read);
    QSocketNotifier writable(master, QSocketNotifier::Write);
    writable.setEnabled(false);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);

    auto flush = [&] {
        while (!pending.isEmpty()) {
            const ssize_t n = ::write(master, pending.constData(), static_cast<size_t>(pending.size()));
            if (n <= 0)
                break; // the host is not reading; try again when there is room
            pending.remove(0, static_cast<int>(n));
        }
        writable.setEnabled(!pending.isEmpty());
    };
    auto pump = [&] {
        pending += device.hostRead(hostBaud());
        flush();
        const qint64 next = device.nextEventUs();
        if (next < 0) {
            wake.stop();
            return;
        }
        const double waitMs = static_cast<double>(next - device.nowUs()) / 1000.0 * timeScale;
        wake.start(std::max(0, static_cast<int>(std::ceil(waitMs))));
    };

    QTimer stall;
    stall.setSingleShot(true);
    bool toldFinished = false;
    // A replay that left its trace has said why; it ends, which the host sees
    // as the port going away rather than as a logger that never answers.
    auto replayChecks = [&] {
        if constexpr (std::is_same_v<Device, TraceReplay>) {
            if (device.departed()) {
                QTextStream(stderr) << "trovik-virtual-logger: " << device.departure() << "\n";
                QCoreApplication::exit(3);
                return;
            }
            if (device.midCommand())
                stall.start(kReplayStallMs);
            else
                stall.stop();
            if (device.finished() && !toldFinished) {
                toldFinished = true;
                QTextStream(stderr) << "trovik-virtual-logger: the trace is played to its end ("
                                    << device.commandsMatched() << " commands)\n";
            }
        }
    };
    if constexpr (std::is_same_v<Device, TraceReplay>) {
        QObject::connect(&stall, &QTimer::timeout, [&] {
            device.hostStalled();
            replayChecks();
        });
    }

    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        char buf[4096];
        QByteArray got;
        while (true) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, static_cast<int>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        if (!got.isEmpty()) {
            device.hostWrite(got, hostBaud());
            if (logCommands)
                logLines(got);
        }
        pump();
        replayChecks();
    });
    QObject::connect(&writable, &QSocketNotifier::activated, [&] { flush(); });
    QObject::connect(&wake, &QTimer::timeout, [&] {
        pump();
        replayChecks();
    });
    replayChecks();
    pump();

    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.contains(QLatin1String("-h")) || args.contains(QLatin1String("--help")))
        return usage(0);
    // Device time runs 1/timeScale as fast as real time, as the in-process
    // logger's does under a test's time scale.
    double timeScale = 1.0;
    QString scaleText, replayPath;
    if (!takeOption(args, "--time-scale", scaleText) || !takeOption(args, "--replay", replayPath)) {
        QTextStream(stderr) << "trovik-virtual-logger: an option lacks its value\n";
        return usage(2);
    }
    if (!scaleText.isEmpty()) {
        bool ok = false;
        timeScale = scaleText.toDouble(&ok);
        if (!ok || !(timeScale > 0) || timeScale > 1000) {
            QTextStream(stderr) << "trovik-virtual-logger: --time-scale needs a number above 0\n";
            return usage(2);
        }
    }
    const bool logCommands = args.removeAll(QLatin1String("--log-commands")) > 0;
    LoggerConfig config;
    QString error;
    if (!LoggerConfig::fromArguments(args, config, &error)) {
        QTextStream(stderr) << "trovik-virtual-logger: " << error << "\n";
        return usage(2);
    }
    SerialTrace::Parsed trace;
    if (!replayPath.isEmpty()) {
        QFile file(replayPath);
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "trovik-virtual-logger: cannot read " << replayPath << ": " << file.errorString() << "\n";
            return 2;
        }
        trace = SerialTrace::parse(file.readAll());
        if (!trace.error.isEmpty()) {
            QTextStream(stderr) << "trovik-virtual-logger: " << replayPath << ": " << trace.error << "\n";
            return 2;
        }
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("trovik-virtual-logger: pseudo-terminal");
        return 1;
    }
    const char *slaveName = ptsname(master);
    // We hold the slave open ourselves: the master then never sees a hang-up
    // between two host sessions, and the slave's line settings, which the host
    // changes with its baud rate, can always be read back.
    const int slave = slaveName ? ::open(slaveName, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        std::perror("trovik-virtual-logger: slave");
        return 1;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    std::printf("%s\n", slaveName);
    std::fflush(stdout);

    QElapsedTimer started;
    started.start();
    const auto deviceClock = [&started, timeScale] {
        return static_cast<qint64>(static_cast<double>(started.nsecsElapsed()) / 1000.0 / timeScale);
    };
    if (!replayPath.isEmpty()) {
        TraceReplay replay(trace, deviceClock);
        return serve(replay, master, slave, timeScale, logCommands);
    }
    VirtualLogger logger(config, deviceClock);
    return serve(logger, master, slave, timeScale, logCommands);
}
