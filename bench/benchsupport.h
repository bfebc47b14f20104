#pragma once
// What the benchmarks share: the processor time of this process, prompts that
// answer from a script, a shell that hands on a download's progress, and the
// virtual logger started on its own pseudo-terminal.
#include "operations/prompts.h"
#include "operations/shell.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

#include <ctime>
#include <functional>

namespace trovik::bench {

// Processor time of this process in seconds: on a shared machine it shows our
// own cost where the wall clock also counts waiting for a core, and during a
// transfer it shows that the waits idle instead of spinning.
inline double cpuSeconds()
{
#if defined(Q_OS_UNIX)
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
#else
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// Keeps every text shown; answers questions with `yes` and file dialogs with
// the paths set here (none: cancelled).
class ScriptedPrompts : public Prompts
{
public:
    QStringList shown;
    bool yes = false;
    QString openPath;
    QString savePath;

    void message(const QString &text, const QString &, Icon) override { shown << text; }
    bool askYesNo(const QString &text, const QString &, Icon) override
    {
        shown << text;
        return yes;
    }
    FileChoice openFile(const FileRequest &) override { return {openPath, 0}; }
    FileChoice saveFile(const FileRequest &) override { return {savePath, 0}; }
};

// Shows nothing; hands every progress report of a download to `progress`.
class ProgressShell : public Shell
{
public:
    std::function<void(const ReadDataProgress &)> progress;
    std::function<void()> updaterShown;

    void readDataProgress(const ReadDataProgress &p) override
    {
        if (progress)
            progress(p);
    }
    void showUpdaterWindow() override
    {
        if (updaterShown)
            updaterShown();
    }
};

// "--logger PATH" and "--latency MS", which every device benchmark takes.
inline QList<QCommandLineOption> deviceOptions()
{
    return {{QStringLiteral("latency"), QStringLiteral("TX_latency in ms (default 1)."), QStringLiteral("MS"),
             QStringLiteral("1")},
            {QStringLiteral("logger"), QStringLiteral("Path of trovik-virtual-logger."), QStringLiteral("PATH")}};
}

// The virtual logger as a child process; it prints the pseudo-terminal it
// serves on its first line. Killed when this object goes.
class VirtualLoggerProcess
{
public:
    VirtualLoggerProcess() = default;
    VirtualLoggerProcess(const VirtualLoggerProcess &) = delete;
    VirtualLoggerProcess &operator=(const VirtualLoggerProcess &) = delete;
    ~VirtualLoggerProcess() { stop(); }

    // The program given with --logger, or the one built beside this benchmark;
    // empty (with a line on standard error) when it is not there.
    static QString locate(const QString &given)
    {
        const QString exe = given.isEmpty()
                                ? QCoreApplication::applicationDirPath() + QStringLiteral("/../emulator/trovik-virtual-logger")
                                : given;
        if (QFileInfo(exe).isExecutable())
            return exe;
        QTextStream(stderr) << "virtual logger not found: " << exe << "\n";
        return {};
    }

    // Starts it with the given options; false (with a line on standard error)
    // when it does not come up.
    bool start(const QString &exe, const QStringList &args = {})
    {
        m_process.start(exe, args);
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000)) {
            QTextStream(stderr) << "virtual logger did not start: " << m_process.errorString() << "\n";
            return false;
        }
        m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return !m_port.isEmpty();
    }

    QString port() const { return m_port; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
    QString m_port;
};

} // namespace trovik::bench
