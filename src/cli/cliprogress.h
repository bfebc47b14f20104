#pragma once
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <functional>

namespace trovikctl {

// Progress of a long command on standard error. On a terminal it is one line
// redrawn in place; otherwise (a log, a pipe) a plain line at most once a
// second, so logs stay short but still show that the command is alive.
// Standard output stays free for results.
class CliProgress
{
public:
    // Milliseconds since some fixed point; tests inject one.
    using Clock = std::function<qint64()>;

    explicit CliProgress(std::FILE *stream = stderr);
    // Decides the form explicitly (tests) instead of asking the stream.
    CliProgress(std::FILE *stream, bool terminal, Clock clock = {});
    ~CliProgress();

    CliProgress(const CliProgress &) = delete;
    CliProgress &operator=(const CliProgress &) = delete;

    bool isTerminal() const { return m_terminal; }

    // The current state, for example "Transfer progress: 50%   Chk:12".
    void update(const QString &text);
    // Ends the progress: the terminal line is closed with a line end, and a
    // plain stream gets the last text if it was held back by the rate limit.
    // Called by the destructor when not called before; a later update() starts anew.
    void finish();

    static bool streamIsTerminal(std::FILE *stream);

private:
    void write(const QByteArray &bytes);

    std::FILE *m_stream;
    bool m_terminal;
    Clock m_clock;
    QElapsedTimer m_elapsed;
    QString m_last;       // last text given
    QString m_shown;      // last text put out
    qint64 m_shownAt = -1; // clock when a plain line was last put out
    int m_width = 0;       // characters of the terminal line now shown
    bool m_open = false;   // a terminal line without its line end, or held text
};

} // namespace trovikctl
