/*
 * Shows a data download's progress on standard error and turns Ctrl-C into a callback run on the
 * Qt event loop. ProgressPrinter rewrites a single line with a bar when writing to a terminal, and
 * otherwise prints plain lines at most about once a second. finish() or note() ends that open line
 * before other text is written. InterruptWatch keeps its callback and pipe in file-scope
 * variables, so only one watch should exist at a time. On Unix a SIGINT handler writes a byte to a
 * pipe that a socket notifier reads; on Windows the console handler queues the callback to the
 * application object.
 */
#include "cli/downloadprogress.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace trovikctl {

using trovik::ReadDataProgress;

ProgressPrinter::ProgressPrinter(bool terminal) : m_terminal(terminal), m_err(stderr)
{
    m_clock.start();
}

void ProgressPrinter::show(const ReadDataProgress &p)
{
    if (!m_terminal) {
        // The first update prints at once; later ones are dropped, not queued, until 1000 ms have
        // passed since the last printed line.
        if (m_printed && m_clock.elapsed() < 1000)
            return;
        m_clock.restart();
        m_printed = true;
        m_err << text(p, false) << '\n' << Qt::flush;
        return;
    }
    const QString line = text(p, true);
    // '\r' returns to the line's start; a shorter line is padded with spaces to clear the old
    // tail, e.g. 60 then 55 characters adds 5 spaces.
    m_err << '\r' << line;
    if (line.size() < m_width)
        m_err << QString(m_width - line.size(), QLatin1Char(' '));
    m_err << Qt::flush;
    m_width = int(line.size());
    m_open = true;
}

void ProgressPrinter::finish()
{
    if (m_open)
        m_err << '\n' << Qt::flush;
    m_open = false;
}

void ProgressPrinter::note(const QString &line)
{
    finish();
    m_err << line << '\n' << Qt::flush;
}

QString ProgressPrinter::text(const ReadDataProgress &p, bool bar)
{
    // A negative page means no page is being read, so only the status text is shown.
    if (p.page < 0)
        return p.status;
    QString s;
    if (bar) {
        const int width = 24;
        // 24 cells, e.g. 5 of 20 pages fills 6; min caps a count done past the estimate, and zero
        // expected pages gives an empty bar.
        const int filled = p.pagesExpected > 0 ? std::min(width, width * p.pagesDone / p.pagesExpected) : 0;
        s = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'))
            + QStringLiteral("] ");
    }
    // Pages are shown counted from 1.
    s += QStringLiteral("page %1 of about %2, %3 datapoints, %4, %5 left")
             .arg(p.page + 1)
             .arg(p.pagesExpected)
             .arg(p.datapoints)
             .arg(trovik::transferRateText(p.bytesPerSecond()), trovik::durationText(p.secondsLeft()));
    // The status is added in parentheses unless it is the routine "Reading page" text.
    if (!p.status.startsWith(QLatin1String("Reading page")))
        s += QStringLiteral(" (") + p.status + QLatin1Char(')');
    return s;
}

namespace {

std::function<void()> s_callback;

#if defined(Q_OS_UNIX)
int s_pipe[2] = {-1, -1};

void onSignal(int)
{
    // The handler only writes one byte to the pipe; all Qt work happens later in the notifier's
    // slot.
    const char c = 1;
    const ssize_t written = ::write(s_pipe[1], &c, 1);
    (void)written;
}
#elif defined(Q_OS_WIN)
bool s_handled = false;

BOOL WINAPI onConsole(DWORD type)
{
    // Only the first Ctrl-C is taken; later ones return FALSE, so the default handling ends the
    // process. The handler runs outside the main thread, so the callback is queued to the
    // application object.
    if (type != CTRL_C_EVENT || s_handled)
        return FALSE;
    s_handled = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { if (s_callback) s_callback(); },
                              Qt::QueuedConnection);
    return TRUE;
}
#endif

} // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
{
    s_callback = std::move(onInterrupt);
#if defined(Q_OS_UNIX)
    // If the pipe cannot be made, no handler is installed and Ctrl-C keeps its default action.
    if (::pipe(s_pipe) == 0) {
        m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
            char c;
            // Reads the signal's byte, retrying when the read is interrupted by a signal.
            while (::read(s_pipe[0], &c, 1) < 0 && errno == EINTR) {
            }
            if (s_callback)
                s_callback();
        });
        struct sigaction sa {};
        sa.sa_handler = &onSignal;
        sigemptyset(&sa.sa_mask);
        // SA_RESETHAND restores the default action after the first SIGINT, so a second Ctrl-C ends
        // the process; SA_RESTART resumes interrupted system calls.
        sa.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
    }
#elif defined(Q_OS_WIN)
    SetConsoleCtrlHandler(&onConsole, TRUE);
#endif
}

InterruptWatch::~InterruptWatch()
{
#if defined(Q_OS_UNIX)
    // The default action is restored before the pipe closes, so a later signal cannot write to a
    // closed descriptor.
    std::signal(SIGINT, SIG_DFL);
    m_notifier.reset();
    if (s_pipe[0] >= 0) {
        ::close(s_pipe[0]);
        ::close(s_pipe[1]);
    }
    s_pipe[0] = s_pipe[1] = -1;
#elif defined(Q_OS_WIN)
    SetConsoleCtrlHandler(&onConsole, FALSE);
#endif
    // Cleared so that a queued or late call finds no callback to run.
    s_callback = nullptr;
}

} // namespace trovikctl
