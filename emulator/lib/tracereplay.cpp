/*
 * Replays a recorded serial trace as if it were the logger. The constructor groups trace events
 * into steps: each step is a command the host wrote, plus every byte the logger sent until the
 * next command. hostWrite queues the host's bytes, and process matches them one at a time against
 * the current step's command. A full match queues that step's replies in m_out, timed from the
 * command's first byte, and hostRead hands them out once due. A mismatch first records a pending
 * departure and keeps gathering the host's line into m_live; a line end, 48 bytes or hostStalled
 * then seals the message, and after that nothing is matched or sent.
 */
#include "tracereplay.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace trovik::emu {

using Kind = SerialTrace::Kind;

namespace {
// The clock setting "TS" carries the moment it was sent: any time matches.
bool freeByte(const QByteArray &command, int at)
{
    // Only the bytes between the "TS" prefix and the last two bytes of the command are free; for a
    // 10-byte "TS" command, indexes 2 to 7 match any byte.
    return command.startsWith("TS") && at >= 2 && at < command.size() - 2;
}

// The most bytes a departure message shows; process also seals a pending departure once this many
// live bytes have been gathered.
constexpr int kShownBytes = 48;

QString shown(const QByteArray &bytes)
{
    return SerialTrace::preview(bytes, kShownBytes);
}
} // namespace

// Without an injected clock, a shared QElapsedTimer started here supplies microseconds; the shared
// pointer keeps it alive in every copy of the lambda.
TraceReplay::TraceReplay(const SerialTrace::Parsed &trace, MonoClock mono) : m_mono(std::move(mono))
{
    if (!m_mono) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_mono = [timer] { return timer->nsecsElapsed() / 1000; };
    }
    // Consecutive writes are one command; everything the logger sent up to
    // the next write is its reply. Input thrown away unread was still sent.
    Step step;
    // Starting in the reply state means the first write opens a new step, while received bytes
    // before it fill the initial step, whose command is empty.
    bool inReply = true; // what comes before the first command
    for (const SerialTrace::Event &e : trace.events) {
        if (e.kind == Kind::Tx) {
            // A new command after a reply, or after a line that ended in CR LF
            // (a command the logger did not answer).
            if (inReply || step.command.endsWith("\r\n")) {
                // A step with neither command nor replies is not stored; this is the initial step
                // when the trace opens with a write.
                if (!step.command.isEmpty() || !step.replies.isEmpty())
                    m_steps << step;
                // The step keeps the time, speed and trace line of its first write; its replies
                // are later timed relative to this ms.
                step = Step{QByteArray(), e.ms, e.baud, e.line, {}};
                inReply = false;
            }
            step.command += e.bytes;
        } else if (e.kind == Kind::Rx || e.kind == Kind::Drop) {
            step.replies << Reply{e.ms, e.bytes};
            inReply = true;
        }
    }
    if (!step.command.isEmpty() || !step.replies.isEmpty())
        m_steps << step;
    // Read after parsing, so replies that came before any command are timed from construction.
    m_stepStartUs = m_mono();
    // Bytes the logger sent before the first command go out at once.
    if (!m_steps.isEmpty() && m_steps.first().command.isEmpty()) {
        complete(m_steps.first());
        // Matching then starts with the first real command; commandName subtracts this leading
        // step again when numbering.
        m_step = 1;
    }
}

int TraceReplay::commandCount() const
{
    int n = 0;
    for (const Step &s : m_steps)
        n += !s.command.isEmpty();
    return n;
}

QString TraceReplay::commandName(int step) const
{
    // With an empty leading step, index 3 is shown as command 3 (3 + 1 - 1); without one, index 3
    // is command 4.
    return QStringLiteral("command %1 of %2 (trace line %3)").arg(step + 1 - (m_steps.first().command.isEmpty() ? 1 : 0))
        .arg(commandCount())
        .arg(m_steps[step].line);
}

void TraceReplay::depart(const QString &why)
{
    m_departure = why;
    // With queued output and unmatched input cleared, nothing more is sent, and hostWrite drops
    // every later byte.
    m_out.clear();
    m_input.clear();
}

void TraceReplay::finishDeparture()
{
    depart(m_pendingDeparture + QStringLiteral(", received ") + shown(m_live));
    m_pendingDeparture.clear();
}

void TraceReplay::complete(const Step &step)
{
    // Replies keep their recorded distance from the start of their command.
    for (const Reply &r : step.replies) {
        // Example: command recorded at 1000 ms, reply at 1250 ms, first byte at 5,000,000 µs gives
        // a due time of 5,250,000 µs. The max keeps m_out in time order, which hostRead relies on.
        const qint64 at = std::max(m_lastOutAt, m_stepStartUs + (r.ms - step.ms) * 1000);
        m_out.push_back({at, r.bytes});
        m_lastOutAt = at;
    }
    ++m_commandsMatched;
}

void TraceReplay::hostWrite(const QByteArray &bytes, int hostBaud)
{
    if (departed() || bytes.isEmpty())
        return;
    m_input += bytes;
    process(hostBaud);
}

void TraceReplay::process(int hostBaud)
{
    // While a departure is pending, every new byte goes to m_live unmatched; the message is sealed
    // at CR LF or 48 bytes.
    if (!m_pendingDeparture.isEmpty()) {
        // The rest of the host's line, to show what it sent instead.
        m_live += m_input;
        m_input.clear();
        if (m_live.contains("\r\n") || m_live.size() >= kShownBytes)
            finishDeparture();
        return;
    }
    while (!departed() && !m_input.isEmpty()) {
        // Every step is used up but the host sends more; m_sentBefore + 1 is where the first extra
        // byte stands among all the bytes it sent.
        if (m_step >= m_steps.size()) {
            depart(QStringLiteral("The live exchange goes on after the trace has ended: received %1 (byte %2 of "
                                  "everything sent)")
                       .arg(shown(m_input))
                       .arg(m_sentBefore + 1));
            return;
        }
        const Step &step = m_steps[m_step];
        // At a command's first byte: reply timing is anchored here, and the speed is checked once;
        // a zero speed on either side skips the check.
        if (m_matched == 0) {
            m_stepStartUs = m_mono();
            m_live.clear();
            if (step.baud > 0 && hostBaud > 0 && hostBaud != step.baud) {
                depart(QStringLiteral("The live exchange departs from the trace at %1: the trace sent %2 at %3 baud, "
                                      "the host sends at %4 baud")
                           .arg(commandName(m_step), shown(step.command))
                           .arg(step.baud)
                           .arg(hostBaud));
                return;
            }
        }
        const char c = m_input.at(0);
        if (c != step.command.at(m_matched) && !freeByte(step.command, m_matched)) {
            // Example: a mismatch at the third byte of a command, after 12 bytes matched in
            // earlier commands, reads "byte 3" and "byte 15".
            m_pendingDeparture = QStringLiteral("The live exchange departs from the trace at %1, byte %2 of the "
                                                "command (byte %3 of everything sent): expected %4")
                                     .arg(commandName(m_step))
                                     .arg(m_matched + 1)
                                     .arg(m_sentBefore + m_matched + 1)
                                     .arg(shown(step.command));
            // Replies queued but not yet read are dropped. The recursive call then takes the
            // pending branch, moving the unmatched input, including the differing byte, after the
            // matched prefix in m_live.
            m_out.clear();
            process(hostBaud);
            return;
        }
        m_live += c;
        m_input.remove(0, 1);
        if (++m_matched == step.command.size()) {
            m_sentBefore += m_matched;
            m_matched = 0;
            complete(step);
            ++m_step;
        }
    }
}

void TraceReplay::hostStalled()
{
    if (!m_pendingDeparture.isEmpty()) {
        finishDeparture();
        return;
    }
    // A host that is idle between commands is still on the trace, so there is nothing to report.
    if (!midCommand())
        return;
    const Step &step = m_steps[m_step];
    depart(QStringLiteral("The live exchange departs from the trace at %1: the host stopped after %2 of its %3 "
                          "bytes: expected %4, received %5")
               .arg(commandName(m_step))
               .arg(m_matched)
               .arg(step.command.size())
               .arg(shown(step.command), shown(m_live)));
}

// The speed is unused: replayed bytes are handed out exactly as recorded.
QByteArray TraceReplay::hostRead(int)
{
    QByteArray due;
    const qint64 now = m_mono();
    while (!m_out.empty() && m_out.front().at <= now) {
        due += m_out.front().bytes;
        m_out.pop_front();
    }
    return due;
}

qint64 TraceReplay::nextEventUs() const
{
    // Also -1 after a departure, since depart clears m_out.
    return m_out.empty() ? -1 : m_out.front().at;
}

} // namespace trovik::emu
