/*
 * Writes the progress of a long command to a stdio stream in one of two forms, chosen at
 * construction. On a terminal, update() redraws a single line with a carriage return and blank
 * padding; on any other stream it prints a whole line only when kPlainIntervalMs have passed since
 * the last one. finish() ends the line or puts out the held-back text, then resets all state.
 * Without an injected clock, an internal timer started at construction is used.
 */
#include "cli/cliprogress.h"

#include <QByteArray>

#if defined(Q_OS_WIN)
#include <io.h>
#define TROVIK_ISATTY _isatty
#define TROVIK_FILENO _fileno
#else
#include <unistd.h>
#define TROVIK_ISATTY isatty
#define TROVIK_FILENO fileno
#endif

namespace trovikctl {

namespace {
constexpr qint64 kPlainIntervalMs = 1000;
}

bool CliProgress::streamIsTerminal(std::FILE *stream)
{
    return stream && TROVIK_ISATTY(TROVIK_FILENO(stream)) != 0;
}

CliProgress::CliProgress(std::FILE *stream) : CliProgress(stream, streamIsTerminal(stream)) {}

CliProgress::CliProgress(std::FILE *stream, bool terminal, Clock clock)
    : m_stream(stream), m_terminal(terminal), m_clock(std::move(clock))
{
    if (!m_clock) {
        m_elapsed.start();
        // The lambda captures this. Copying is deleted, which keeps the capture pointing at this
        // object's timer.
        m_clock = [this] { return m_elapsed.elapsed(); };
    }
}

CliProgress::~CliProgress()
{
    finish();
}

void CliProgress::write(const QByteArray &bytes)
{
    if (!m_stream)
        return;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_stream);
    // The flush makes a redrawn line appear at once, with no line end to trigger it.
    std::fflush(m_stream);
}

void CliProgress::update(const QString &text)
{
    m_last = text;
    m_open = true;
    // m_last and m_open are set before this early return, so finish() still acts after an
    // unchanged text.
    if (text == m_shown)
        return;
    if (m_terminal) {
        // Back to the line start and over-write; blanks wipe a longer old text.
        const int pad = m_width > text.size() ? m_width - int(text.size()) : 0;
        write("\r" + text.toLocal8Bit() + QByteArray(pad, ' '));
        m_width = int(text.size());
        m_shown = text;
        return;
    }
    const qint64 now = m_clock();
    // Example: a line put out at 2000 ms holds back every new text until 3000 ms. An m_shownAt of
    // -1 lets the first text through at once.
    if (m_shownAt >= 0 && now - m_shownAt < kPlainIntervalMs)
        return;
    write(text.toLocal8Bit() + '\n');
    m_shown = text;
    m_shownAt = now;
}

void CliProgress::finish()
{
    if (!m_open)
        return;
    if (m_terminal)
        write("\n");
    else if (m_last != m_shown)
        write(m_last.toLocal8Bit() + '\n');
    m_open = false;
    m_shown.clear();
    m_last.clear();
    m_width = 0;
    m_shownAt = -1;
}

} // namespace trovikctl
