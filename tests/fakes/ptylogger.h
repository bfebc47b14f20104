#pragma once
// The virtual logger as a child process on its own pseudo-terminal, for tests
// that go through the real serial port; `path` is its device (empty when it
// did not come up). Killed when this object goes.
#include <QProcess>
#include <QStringList>

namespace trovik::test {

inline QString virtualLoggerPath()
{
    return QStringLiteral(TROVIK_BINARY_DIR "/emulator/trovik-virtual-logger");
}

struct PtyLogger {
    PtyLogger() = default;
    explicit PtyLogger(const QStringList &startOptions) { start(startOptions); }
    PtyLogger(const PtyLogger &) = delete;
    PtyLogger &operator=(const PtyLogger &) = delete;
    ~PtyLogger()
    {
        process.kill();
        process.waitForFinished(3000);
    }

    // False when the logger did not start or named no device.
    bool start(const QStringList &startOptions)
    {
        options = startOptions;
        process.start(virtualLoggerPath(), options);
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000))
            path = QString::fromLocal8Bit(process.readLine()).trimmed();
        return path.startsWith(QLatin1String("/dev/"));
    }

    QStringList options;
    QProcess process;
    QString path;
};

} // namespace trovik::test
