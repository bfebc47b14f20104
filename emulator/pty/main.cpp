// trovik-virtual-logger: a virtual Trovik logger on a pseudo-terminal.
// Prints the slave path on its first line; open that path as a serial port.
// Runs until killed.

#include "loggerconfig.h"
#include "virtuallogger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using trovik::emu::LoggerConfig;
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
           "  --log-commands      print every line the host sends, as \"> LINE\", after the device\n"
           "  -h, --help          this help\n";
    return status;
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
    if (const int at = int(args.indexOf(QLatin1String("--time-scale"))); at >= 0) {
        bool ok = false;
        timeScale = args.value(at + 1).toDouble(&ok);
        if (!ok || !(timeScale > 0) || timeScale > 1000) {
            QTextStream(stderr) << "trovik-virtual-logger: --time-scale needs a number above 0\n";
            return usage(2);
        }
        args.remove(at, 2);
    }
    const bool logCommands = args.removeAll(QLatin1String("--log-commands")) > 0;
    LoggerConfig config;
    QString error;
    if (!LoggerConfig::fromArguments(args, config, &error)) {
        QTextStream(stderr) << "trovik-virtual-logger: " << error << "\n";
        return usage(2);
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
    VirtualLogger logger(config, [&started, timeScale] {
        return static_cast<qint64>(static_cast<double>(started.nsecsElapsed()) / 1000.0 / timeScale);
    });
    // The host's speed is whatever it last set on the slave.
    auto hostBaud = [&] {
        termios t{};
        if (tcgetattr(slave, &t) == 0) {
            const int b = baudOf(cfgetospeed(&t));
            if (b > 0)
                return b;
        }
        return logger.deviceBaud();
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
        pending += logger.hostRead(hostBaud());
        flush();
        const qint64 next = logger.nextEventUs();
        if (next < 0) {
            wake.stop();
            return;
        }
        const double waitMs = static_cast<double>(next - logger.nowUs()) / 1000.0 * timeScale;
        wake.start(std::max(0, static_cast<int>(std::ceil(waitMs))));
    };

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
            logger.hostWrite(got, hostBaud());
            if (logCommands)
                logLines(got);
        }
        pump();
    });
    QObject::connect(&writable, &QSocketNotifier::activated, [&] { flush(); });
    QObject::connect(&wake, &QTimer::timeout, pump);

    return app.exec();
}
