#pragma once
#include "serialtrace.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>

namespace trovik::emu {

// A logger that answers from a recorded trace: when the host's bytes match
// the next command the trace holds, the recorded reply follows with its
// recorded timing. Where the host sends something else (another command, a
// different byte, the wrong line speed, or stops in the middle of a command)
// the replay departs, says where, and answers nothing more. Like the virtual
// logger it does no I/O and runs on an injected monotonic clock.
class TraceReplay
{
public:
    using MonoClock = std::function<qint64()>; // microseconds, monotonic

    explicit TraceReplay(const SerialTrace::Parsed &trace, MonoClock mono = {});

    void hostWrite(const QByteArray &bytes, int hostBaud);
    // Recorded reply bytes that are due by now.
    QByteArray hostRead(int hostBaud = 0);
    // When the next reply is due; -1 when none is.
    qint64 nextEventUs() const;
    qint64 nowUs() const { return m_mono(); }
    int deviceBaud() const { return 9600; }

    // The host has sent part of a command and nothing for a while (the front
    // end decides how long): that is a departure too.
    bool midCommand() const { return (m_matched > 0 || !m_pendingDeparture.isEmpty()) && !departed(); }
    void hostStalled();

    bool departed() const { return !m_departure.isEmpty(); }
    // Where and how the live exchange left the trace.
    QString departure() const { return m_departure; }
    // Every recorded command answered and every reply sent.
    bool finished() const { return m_step >= m_steps.size() && m_out.empty(); }
    int commandsMatched() const { return m_commandsMatched; }
    int commandCount() const;

private:
    struct Reply {
        qint64 ms;
        QByteArray bytes;
    };
    // One command of the trace (empty for what came before the first) and
    // what the logger sent until the next one.
    struct Step {
        QByteArray command;
        qint64 ms = 0;
        int baud = 0;
        int line = 0;
        QVector<Reply> replies;
    };
    struct Out {
        qint64 at;
        QByteArray bytes;
    };

    void process(int hostBaud);
    void complete(const Step &step);
    void depart(const QString &why);
    void finishDeparture();
    QString commandName(int step) const;

    QVector<Step> m_steps;
    MonoClock m_mono;
    int m_step = 0;
    int m_matched = 0;         // bytes of the current command seen so far
    qint64 m_stepStartUs = 0;  // when its first byte came
    qint64 m_sentBefore = 0;   // host bytes matched in earlier commands
    QByteArray m_input;        // host bytes not yet matched
    QByteArray m_live;         // host bytes of the current command
    std::deque<Out> m_out;
    qint64 m_lastOutAt = 0;
    int m_commandsMatched = 0;
    QString m_departure;
    QString m_pendingDeparture; // left the trace; waiting for the rest of the host's line
};

} // namespace trovik::emu
