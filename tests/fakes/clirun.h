#pragma once
// trovikctl as a child process: its exit status and both output streams.
#include <QProcess>
#include <QStringList>

namespace trovik::test {

inline QString trovikctlPath()
{
    return QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl");
}

struct CliRun {
    int code = -1; // -1: it crashed or did not end
    QString out;
    QString err;
};

// Runs trovikctl with `args`, `input` on its standard input (then closed).
inline CliRun runTrovikctl(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(trovikctlPath(), args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace trovik::test
