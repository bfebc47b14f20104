#pragma once
// The virtual logger as a child process on its own pseudo-terminal, for tests
// that go through the real serial port; `path` is its device (empty when it
// did not come up). Killed when this object goes.
//
// Both sides can run faster than real time: the logger with --time-scale, and
// the tool as the test-only trovikctl-scaled with TROVIK_TEST_TIME_SCALE
// (scaleTrovikctl, trovikctlAt), so that line times, answer delays, time-outs
// and the tool's pauses all shrink together. Each path keeps one run at real
// time, and that one runs the shipped trovikctl.
#include "fakes/clirun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace trovik::test {

// The scale of the sped-up runs: five times as fast as real time, which
// leaves the tool's shortest wait (a page, 5 ticks of 250 ms) 250 ms of real
// time on a busy machine.
constexpr double kPtyTimeScale = 0.2;

inline QString virtualLoggerPath()
{
    return QStringLiteral(TROVIK_BINARY_DIR "/emulator/trovik-virtual-logger");
}

// The test-only build of trovikctl: the shipped tool plus the one source that
// reads TROVIK_TEST_TIME_SCALE (src/cli/CMakeLists.txt). Never installed.
inline QString scaledTrovikctlPath()
{
    return QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl-scaled");
}

// The program to start for a run at `scale`: the shipped trovikctl at real
// time (1), which does not read the variable, else trovikctl-scaled.
inline QString trovikctlAt(double scale)
{
    return scale == 1.0 ? trovikctlPath() : scaledTrovikctlPath();
}

// The environment of a run of trovikctlAt(scale) (1: real time); call before start().
inline void scaleTrovikctl(QProcess &p, double scale)
{
    QProcessEnvironment env = p.processEnvironment().isEmpty() ? QProcessEnvironment::systemEnvironment()
                                                               : p.processEnvironment();
    env.remove(QStringLiteral("TROVIK_TEST_TIME_SCALE"));
    if (scale != 1.0)
        env.insert(QStringLiteral("TROVIK_TEST_TIME_SCALE"), QString::number(scale));
    p.setProcessEnvironment(env);
}

// Reads `p`'s standard output (standard error with `fromStderr`) until
// `pattern` appears in what came since the call, or `ms` pass, or the process
// ends. Blocks on the process's output; nothing polls.
inline bool waitForOutput(QProcess &p, const QRegularExpression &pattern, int ms, bool fromStderr = false)
{
    QByteArray seen;
    QElapsedTimer clock;
    clock.start();
    // waitForReadyRead() wakes for the current read channel only.
    const QProcess::ProcessChannel channel = p.readChannel();
    p.setReadChannel(fromStderr ? QProcess::StandardError : QProcess::StandardOutput);
    struct Restore {
        QProcess &p;
        QProcess::ProcessChannel channel;
        ~Restore() { p.setReadChannel(channel); }
    } restore{p, channel};
    while (true) {
        seen += fromStderr ? p.readAllStandardError() : p.readAllStandardOutput();
        if (QString::fromLocal8Bit(seen).contains(pattern))
            return true;
        const qint64 left = ms - clock.elapsed();
        if (p.state() == QProcess::NotRunning) { // what it wrote before it ended
            seen += fromStderr ? p.readAllStandardError() : p.readAllStandardOutput();
            return QString::fromLocal8Bit(seen).contains(pattern);
        }
        if (left <= 0)
            return false;
        p.waitForReadyRead(int(std::max<qint64>(1, left)));
    }
}

struct PtyLogger {
    PtyLogger() = default;
    explicit PtyLogger(const QStringList &startOptions, double scale = 1.0) { start(startOptions, scale); }
    PtyLogger(const PtyLogger &) = delete;
    PtyLogger &operator=(const PtyLogger &) = delete;
    ~PtyLogger()
    {
        process.kill();
        process.waitForFinished(3000);
    }

    // False when the logger did not start or named no device. `options` keeps
    // the logger's own options (without the time scale).
    bool start(const QStringList &startOptions, double scale = 1.0)
    {
        options = startOptions;
        timeScale = scale;
        QStringList args = options;
        if (scale != 1.0)
            args << QStringLiteral("--time-scale") << QString::number(scale);
        process.start(virtualLoggerPath(), args);
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000))
            path = QString::fromLocal8Bit(process.readLine()).trimmed();
        return path.startsWith(QLatin1String("/dev/"));
    }

    QStringList options;
    double timeScale = 1.0;
    QProcess process;
    QString path;
};

} // namespace trovik::test
