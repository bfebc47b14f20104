#pragma once
#include "operations/readdatastatus.h"

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace trovikctl {

// Progress of a download on standard error: one line redrawn in place on a
// terminal, else a plain line at most once a second.
class ProgressPrinter
{
public:
    explicit ProgressPrinter(bool terminal);

    void show(const trovik::ReadDataProgress &p);
    // Closes the line redrawn in place, if one is open.
    void finish();
    // A line of its own, after the progress line.
    void note(const QString &line);

private:
    static QString text(const trovik::ReadDataProgress &p, bool bar);

    bool m_terminal;
    QTextStream m_err;
    QElapsedTimer m_clock;
    bool m_printed = false;
    bool m_open = false;
    int m_width = 0;
};

// Ctrl-C asks the running download to stop; a second one ends the program.
class InterruptWatch
{
public:
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();

    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace trovikctl
