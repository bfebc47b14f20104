/*
 * Carries every exchange with the logger over a replaceable Transport. send_command writes
 * characters one at a time with the TX_latency pause, and onReceived appends whatever the
 * transport delivers to rx_buffer. The waits block on a nested QEventLoop, which onReceived, the
 * phase timer, wakeWaits or cancelWaits can quit. m_loop names the innermost running loop, so each
 * wait saves the outer one and restores it on return. cancelWaits bumps m_cancelGeneration, and
 * waitPhase and waitSeconds compare it with the value they captured at their start. The idle timer
 * fades activity_level and drops TRDY chatter between exchanges.
 */
#include "link/devicelink.h"

#include "common/textnum.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace trovik {

namespace {
// Reply markers searched for in rx_buffer: any line end, the closing "Y" line, and the two forms
// of a page end.
const QByteArray kCrLf("\r\n");
const QByteArray kYLine("Y\r\n");
const QByteArray kPageEnd(">\r\n");
const QByteArray kPageEndXX(">XX\r\n");
} // namespace

DeviceLink::DeviceLink(TextProvider txLatency, QObject *parent)
    : QObject(parent), m_txLatency(std::move(txLatency))
{
    m_idleTimer.setParent(this); // goes with the link to another thread
    m_idleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_idleTimer, &QTimer::timeout, this, &DeviceLink::onIdleTick);
    // The tick length comes from effectiveTickMs, so the pace set at this point already applies.
    startIdleTimer();
}

DeviceLink::~DeviceLink()
{
    // Bumping the generation makes any waitPhase still on the stack return before the transport
    // closes.
    cancelWaits();
    if (m_transport && m_transport->isOpen())
        m_transport->close();
}

void DeviceLink::setTransport(std::unique_ptr<Transport> transport)
{
    if (m_transport) {
        // Disconnecting before the close keeps a signal from the old transport from reaching
        // onReceived or onTransportLost.
        disconnect(m_transport.get(), nullptr, this, nullptr);
        if (m_transport->isOpen())
            m_transport->close();
    }
    m_transport = std::move(transport);
    // A new transport starts unlost, so sends and waits work again.
    m_portLost = false;
    if (m_transport) {
        // setPace reaches only the transport present at that moment, so a new one is given the
        // current pace here.
        m_transport->setPace(m_pace);
        connect(m_transport.get(), &Transport::received, this, &DeviceLink::onReceived);
        connect(m_transport.get(), &Transport::lost, this, &DeviceLink::onTransportLost);
    }
}

void DeviceLink::setPace(Pace pace)
{
    m_pace = pace;
    if (m_transport)
        m_transport->setPace(m_pace);
    // A running idle timer restarts with the new tick length; a stopped one picks it up at
    // startIdleTimer.
    if (m_idleTimer.isActive())
        m_idleTimer.start(effectiveTickMs());
}

void DeviceLink::moveAllToThread(QThread *thread)
{
    moveToThread(thread);
    // The link does not parent its transport, so moveToThread does not carry it; the idle timer,
    // parented in the constructor, does go along.
    if (m_transport)
        m_transport->moveAllToThread(thread);
}

void DeviceLink::onTransportLost()
{
    // Only the first report after an open counts; later ones would bump m_lossCount and emit
    // connectionLost again.
    if (m_portLost)
        return;
    m_portLost = true;
    ++m_lossCount;
    m_lostReason = m_transport ? m_transport->errorString() : QString();
    // The reason also becomes portError, so a caller checking portError after a failed exchange
    // sees it.
    m_portError = m_lostReason;
    if (m_transport && m_transport->isOpen())
        m_transport->close();
    // onTransportLost calls cancelWaits, so a waitPhase still running reports its end as
    // cancelled.
    cancelWaits();
    emit connectionLost();
}

bool DeviceLink::openPort()
{
    m_portError.clear();
    // Clearing m_portLost here is what makes a port usable again after a loss.
    m_portLost = false;
    if (!m_transport) {
        m_portError = QStringLiteral("No serial port selected");
        return false;
    }
    m_transport->setLineSettings(QLatin1String(kLineSettings));
    if (!m_transport->open()) {
        m_portError = m_transport->errorString();
        // The text is copied into portError and cleared on the transport, so the next call starts
        // without it.
        m_transport->clearError();
        return false;
    }
    return true;
}

bool DeviceLink::closePort()
{
    m_portError.clear();
    if (!m_transport)
        return true;
    // Clearing first means any error seen after the close belongs to this close.
    m_transport->clearError();
    if (!m_transport->close()) {
        m_portError = m_transport->errorString();
        return false;
    }
    return true;
}

bool DeviceLink::isOpen() const
{
    return m_transport && m_transport->isOpen();
}

bool DeviceLink::setLineSettings(const QString &settings)
{
    return m_transport && m_transport->setLineSettings(settings);
}

bool DeviceLink::writeRaw(const QByteArray &bytes)
{
    return m_transport && m_transport->write(bytes);
}

int DeviceLink::pauseForLatencyText(const QString &text)
{
    // "12.5" rounds half-even to 12 and "13.5" to 14; 40000 is limited to 32767.
    const qint64 ms = roundHalfEven(leadingNumber(text));
    return static_cast<int>(std::clamp<qint64>(ms, 0, 32767));
}

bool DeviceLink::send_command(const QByteArray &text)
{
    // The preference is read at every send, so a changed TX_latency applies to the next command.
    const int pauseMs = pauseForLatencyText(m_txLatency ? m_txLatency() : QString());
    if (!m_transport || m_portLost)
        return false;
    using Clock = std::chrono::steady_clock;
    // Pauses are measured from the start of the command, so the time spent in
    // the write calls does not add up over the characters.
    const auto pause = std::chrono::duration<double, std::milli>(pauseMs * m_pace.factor());
    const auto start = Clock::now();
    for (int i = 0; i < text.size(); ++i) {
        if (!m_transport->write(text.mid(i, 1)))
            return false;
        // Character i ends at start + (i+1) pauses: with 5 ms pauses the third waits until 15 ms
        // after start, however long the writes took.
        if (pauseMs > 0)
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(pause * (i + 1)));
    }
    return true;
}

void DeviceLink::onReceived()
{
    if (!m_transport)
        return;
    // An empty read leaves the buffer, the activity level and the flag untouched.
    const QByteArray bytes = m_transport->readAll();
    if (bytes.isEmpty())
        return;
    rx_buffer.append(bytes);
    mark_activity();
    emit bytesReceived(bytes.size());
    // m_received lets gatherReply pause only when bytes came since the last look; quitting m_loop
    // wakes the innermost wait to look at the buffer.
    m_received = true;
    if (m_loop)
        m_loop->quit();
}

void DeviceLink::gatherReply()
{
    if (m_coalesceUs <= 0 || !m_received || m_portLost)
        return;
    // The flag is cleared before sleeping, so the next pause waits for fresh bytes. For example,
    // 2000 us at factor 0.5 sleeps 1 ms, blocking the thread without processing events.
    m_received = false;
    // The port keeps what arrives meanwhile; the next look takes it at once.
    std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(m_coalesceUs * m_pace.factor()));
}

void DeviceLink::setTickMs(int ms)
{
    // At least 1 ms, so the timer never gets a zero interval.
    m_tickMs = std::max(1, ms);
    if (m_idleTimer.isActive())
        m_idleTimer.start(effectiveTickMs());
}

int DeviceLink::effectiveTickMs() const
{
    // 250 ms at factor 0.1 gives 25 ms; a tick that would round to 0 still yields 1.
    return std::max(1, static_cast<int>(std::lround(m_tickMs * m_pace.factor())));
}

void DeviceLink::startIdleTimer()
{
    m_idleTimer.start(effectiveTickMs());
}

void DeviceLink::stopIdleTimer()
{
    m_idleTimer.stop();
}

void DeviceLink::onIdleTick()
{
    // The level falls one step per tick: from 40 it reaches 0 after 40 ticks, 10 s at 250 ms and
    // factor 1.
    if (activity_level > 0)
        --activity_level;
    // Emits only on a change, so a quiet link emits nothing per tick.
    if (activity_level != m_shownActivity) {
        m_shownActivity = activity_level;
        emit activityChanged(activity_level);
    }
    // The whole buffer is emptied, not just the TRDY text; while idle_poll is false the buffer is
    // kept.
    if (idle_poll && rx_buffer.contains("TRDY"))
        rx_buffer.clear();
}

void DeviceLink::cancelWaits()
{
    // The new generation ends waitPhase and waitSeconds; quitting m_loop only wakes the innermost
    // loop so it can notice. A waitUntil without a cancelled condition keeps running.
    ++m_cancelGeneration;
    if (m_loop)
        m_loop->quit();
}

void DeviceLink::discardStaleInput()
{
    rx_buffer.clear();
    // The transport's pending input is dropped only while the port is open.
    if (m_transport && m_transport->isOpen())
        m_transport->discardInput();
}

bool DeviceLink::waitSeconds(double seconds)
{
    const quint64 generation = m_cancelGeneration;
    // done never holds, so the wait runs to its limit unless the generation changes or the port is
    // lost; true only when the full time passed.
    waitUntil([] { return false; }, seconds, [&] { return generation != m_cancelGeneration; });
    return !m_portLost && generation == m_cancelGeneration;
}

bool DeviceLink::waitPhase(int ticks, const std::function<bool()> &done, bool *cancelled)
{
    // A lost port ends the phase at once as cancelled, so twoPhaseWait skips its second phase and
    // returns 0.
    if (m_portLost) {
        if (cancelled)
            *cancelled = true;
        return false;
    }
    const quint64 generation = m_cancelGeneration;
    wait_ticks = ticks;
    QEventLoop loop;
    // Restored at the end, so a wait started inside another leaves the outer loop for onReceived
    // to quit.
    QEventLoop *outer = m_loop;
    m_loop = &loop;
    // Timer2: enabled only for the phase; each tick counts one down.
    QTimer timer2;
    timer2.setTimerType(Qt::PreciseTimer);
    // Each tick counts wait_ticks down and wakes the loop: 15 ticks at 250 ms and factor 1 give
    // about 3.75 s.
    connect(&timer2, &QTimer::timeout, &loop, [&] {
        if (wait_ticks > 0)
            --wait_ticks;
        loop.quit();
    });
    timer2.start(effectiveTickMs());
    // Checked before the first exec, so a reply already buffered returns without waiting a tick.
    bool found = done();
    while (!found && wait_ticks > 0 && generation == m_cancelGeneration) {
        loop.exec();
        found = done();
        // Only a miss pays the coalescing pause.
        if (!found)
            gatherReply();
    }
    timer2.stop();
    m_loop = outer;
    if (cancelled)
        *cancelled = generation != m_cancelGeneration;
    return found;
}

int DeviceLink::twoPhaseWait(int firstTicks, const std::function<bool()> &firstDone,
                             const std::function<bool()> &secondDone)
{
    bool cancelled = false;
    // The first phase decides the result; the second only gives the closing "Y" line time to
    // arrive, and its outcome is ignored.
    const bool ok = waitPhase(firstTicks, firstDone, &cancelled);
    if (cancelled)
        return 0;
    // The device closes most replies with a "...Y" line; its absence is no error.
    waitPhase(2, secondDone, nullptr);
    // A port lost during the second phase still turns a found reply into 0.
    return ok && !m_portLost ? 1 : 0;
}

int DeviceLink::wait_reply()
{
    // "OK\r\n" ends the first phase at once; "Y\r\n" then ends the second, otherwise up to 2 more
    // ticks pass.
    return twoPhaseWait(15, [this] { return rx_buffer.contains(kCrLf); },
                        [this] { return rx_buffer.contains(kYLine); });
}

int DeviceLink::wait_page()
{
    // Pages get 5 ticks for their end marker, against 15 for a reply line.
    return twoPhaseWait(5, [this] {
        return rx_buffer.contains(kPageEnd) || rx_buffer.contains(kPageEndXX);
    }, [this] { return rx_buffer.contains(kYLine); });
}

bool DeviceLink::blockReplyEnded(const QByteArray &buffer, const QByteArray &marker, int length)
{
    const qsizetype first = buffer.indexOf(kCrLf);
    if (first < 0)
        return false;
    const qsizetype p = buffer.indexOf(marker);
    // No marker yet, or a line end before it: the reply is a plain line.
    if (p < 0 || first < p)
        return true; // a line end before any block: the reply as wait_reply sees it
    // Line ends inside the block are skipped: with marker "<" at 0 and length 33, the search
    // starts at 34, the first byte after the block.
    return buffer.indexOf(kCrLf, p + marker.size() + length) >= 0;
}

bool DeviceLink::blockReplyClosed(const QByteArray &buffer, const QByteArray &marker, int length)
{
    const qsizetype p = buffer.indexOf(marker);
    if (p < 0)
        return buffer.contains(kYLine);
    // A block's last byte may be "Y" with the line end right after it.
    return buffer.indexOf(kYLine, p + marker.size() + length) >= 0;
}

int DeviceLink::wait_block(const QByteArray &marker, int length)
{
    // marker is captured by reference, which holds because twoPhaseWait finishes before this call
    // returns.
    return twoPhaseWait(15, [this, &marker, length] { return blockReplyEnded(rx_buffer, marker, length); },
                        [this, &marker, length] { return blockReplyClosed(rx_buffer, marker, length); });
}

// --- For the device engines ----------------------------------------------------

DeviceLink::WaitEnd DeviceLink::waitUntil(const std::function<bool()> &done, double seconds,
                                          const std::function<bool()> &cancelled)
{
    QElapsedTimer clock;
    clock.start();
    // A negative limit means no deadline; otherwise the pace turns program seconds into real
    // milliseconds.
    const qint64 limitMs = seconds < 0 ? -1 : m_pace.realMs(seconds);
    QEventLoop loop;
    QEventLoop *outer = m_loop;
    m_loop = &loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // TimedOut is the default end, so a lost port or a passed limit both break out as a time-out.
    WaitEnd end = WaitEnd::TimedOut;
    while (true) {
        // The order matters: cancellation wins over a lost port, and a lost port over done, so
        // buffered bytes no longer count once the port is gone.
        if (cancelled && cancelled()) {
            end = WaitEnd::Cancelled;
            break;
        }
        if (m_portLost)
            break; // nothing more can come: a time-out now rather than at the limit
        if (done()) {
            end = WaitEnd::Done;
            break;
        }
        if (limitMs >= 0) {
            const qint64 left = limitMs - clock.elapsed();
            if (left <= 0)
                break;
            // Re-armed each pass with the time left, capped at 24 hours so it fits QTimer's int; a
            // capped wait re-arms on the next pass.
            deadline.start(static_cast<int>(std::min<qint64>(left, 24 * 3600 * 1000)));
        }
        gatherReply();
        // Any quit of this loop leads back to the top, where every condition is looked at again.
        loop.exec();
    }
    m_loop = outer;
    return end;
}

void DeviceLink::wakeWaits()
{
    if (m_loop)
        m_loop->quit();
}

int DeviceLink::sendAndWaitReply(const QByteArray &command)
{
    // An earlier reply's line end must not pass for this one's.
    clearReceived();
    // The send's result is not checked; the outcome rests only on whether a line end comes back.
    send_command(command);
    return wait_reply();
}

} // namespace trovik
