#pragma once
#include "common/pace.h"
#include "link/transport.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace trovik {

// The serial connection to one logger: the receive buffer, the idle timer
// (receive activity fading, "TRDY" chatter clear), the wait timer and the three
// primitives every exchange is built on: send_command, wait_reply, wait_page.
// Everything runs on the one UI thread; the waits block on a local event loop
// that ends on data, on the tick count-down or on cancelWaits().
class DeviceLink : public QObject
{
    Q_OBJECT
public:
    // Returns the TX_latency text of the preferences, read at every send.
    using TextProvider = std::function<QString()>;

    static constexpr int kDefaultTickMs = 250;
    static constexpr int kActivityMax = 40;
    static constexpr const char *kLineSettings = "9600,N,8,1";

    explicit DeviceLink(TextProvider txLatency = {}, QObject *parent = nullptr);
    ~DeviceLink() override;

    // --- The pace -----------------------------------------------------------
    // How fast the link's time runs (common/pace.h): its ticks, waits, time-outs
    // and pauses, and what the engines working on it pause and measure. Real
    // time until set; whoever makes the link sets it (tests: faster). The
    // transport is told too, now and whenever it is replaced.
    void setPace(Pace pace);
    Pace pace() const { return m_pace; }

    // --- The port -----------------------------------------------------------
    // The link owns its transport; replacing it closes the old one.
    void setTransport(std::unique_ptr<Transport> transport);
    Transport *transport() const { return m_transport.get(); }
    // Opens at "9600,N,8,1". False leaves the port closed; portError() says why.
    bool openPort();
    // Closes whatever happens; false when the close reported an error.
    bool closePort();
    bool isOpen() const;
    QString portError() const { return m_portError; }
    // Line settings text ("38400,N,8,1"); allowed while open.
    bool setLineSettings(const QString &settings);
    // Raw bytes with no pacing (single bytes of the firmware transfer).
    bool writeRaw(const QByteArray &bytes);

    // --- Link state (names as the device documentation uses them) ------------
    bool idle_poll = true; // the idle timer empties rx_buffer on "TRDY" while true
    int wait_ticks = 0;    // count-down of the running wait
    int activity_level = 0; // 0..40: set on receipt, one less per idle tick

    // Writes the text one character at a time with the TX_latency pause after
    // each (CR LF included). Blocks for the pauses; processes no events.
    // False when the port refused a byte (the rest is not sent).
    bool send_command(const QByteArray &text);
    // 1 when a CR LF arrived within 15 ticks, else 0; then up to 2 ticks for "Y" CR LF.
    int wait_reply();
    // 1 when ">" CR LF or ">XX" CR LF arrived within 5 ticks, else 0; then the "Y" phase.
    int wait_page();
    void mark_activity() { activity_level = kActivityMax; }

    // Hands the link, its timer and its transport to `thread`: the
    // exchanges of a long operation run there, away from the window. Called
    // on the thread the link lives on, between exchanges.
    void moveAllToThread(QThread *thread);

    // Ends every wait now running as a time-out (Stop, shutdown).
    void cancelWaits();

    // Empties rx_buffer and drops input that has arrived but not been handed
    // over yet: what is left of an earlier reply must not pass for the next.
    void discardStaleInput();

    // --- Replies that carry raw bytes ------------------------------------------
    // wait_reply for a reply holding a block of `length` raw bytes right after
    // the first `marker` ("ID" + 5 for DID, "<" + 33 for a memory block). Line
    // ends and "Y" lines inside the block are data: the first phase ends at a
    // line end after the block (or at one before the block starts, as
    // wait_reply does), the second at a "Y" line after the block.
    int wait_block(const QByteArray &marker, int length);
    static bool blockReplyEnded(const QByteArray &buffer, const QByteArray &marker, int length);
    static bool blockReplyClosed(const QByteArray &buffer, const QByteArray &marker, int length);

    // --- The port going away --------------------------------------------------
    // True from the moment the transport reported its device gone (cable
    // pulled) until a port is opened again. The port is closed by then, every
    // wait returns at once as a time-out and sends fail; lostReason() says why.
    bool portLost() const { return m_portLost; }
    QString lostReason() const { return m_lostReason; }
    // How many times a port has gone away under this link.
    int portLossCount() const { return m_lossCount; }
    // wait_seconds at the link's pace that also ends, returning false, when
    // the port goes away or cancelWaits() is called.
    bool waitSeconds(double seconds);

    // --- Timers --------------------------------------------------------------
    // Tick length of both timers before the pace applies; tests shorten it.
    void setTickMs(int ms);
    // Lets the bytes of a reply gather for this long (in the program's time)
    // before a wait looks again, instead of waking for each few bytes the
    // port hands over: many links on one computer then cost little processor
    // time. 0 (the default): every delivery is looked at.
    void setReceiveCoalescing(int microseconds) { m_coalesceUs = std::max(0, microseconds); }
    int tickMs() const { return m_tickMs; }
    // The idle timer runs from construction; the download stops it for its length.
    void startIdleTimer();
    void stopIdleTimer();
    bool idleTimerActive() const { return m_idleTimer.isActive(); }

    // The pause per character for a TX_latency text: leading number rounded
    // half-even, limited to 0..32767 (a non-number is 0).
    static int pauseForLatencyText(const QString &text);
signals:
    // activity_level changed, seen at an idle tick (receipt sets it between ticks).
    void activityChanged(int level);
    // Bytes were appended to rx_buffer.
    void bytesReceived(int count);
    // The transport reported its device gone; see portLost().
    void connectionLost();

public:
    // --- For the device engines: the receive buffer without naming it -------
    // Only the link touches rx_buffer; everyone else reads, takes from and
    // empties it through these.
    const QByteArray &received() const { return rx_buffer; }
    void clearReceived() { rx_buffer.clear(); }
    // Drops the first `count` bytes (an answer that has been taken).
    void dropReceived(qsizetype count) { rx_buffer.remove(0, count); }
    enum class WaitEnd { Done, Cancelled, TimedOut };
    // Blocks on events until `done` holds (Done), `cancelled` holds
    // (Cancelled) or `seconds` (the link's pace applies; below 0: no limit) have
    // passed (TimedOut). Wakes on received bytes, on wakeWaits() and on the
    // port going away, which ends it at once as a time-out. cancelWaits()
    // does not end it: only its own conditions do.
    WaitEnd waitUntil(const std::function<bool()> &done, double seconds,
                      const std::function<bool()> &cancelled = {});
    // The running wait looks at its conditions again (a flag it reads changed).
    void wakeWaits();
    bool receivedContains(const char *text) const { return rx_buffer.contains(text); }
    // wait_reply from an empty buffer: 1 when a line end came back in time.
    int sendAndWaitReply(const QByteArray &command);

private:
    QByteArray rx_buffer; // every byte received since last emptied, one char per byte

    void onReceived();
    void gatherReply();
    void onTransportLost();
    void onIdleTick();
    int effectiveTickMs() const;
    // Runs one phase: true when `done` held before the count-down ran out.
    bool waitPhase(int ticks, const std::function<bool()> &done, bool *cancelled);
    int twoPhaseWait(int firstTicks, const std::function<bool()> &firstDone,
                     const std::function<bool()> &secondDone);

    TextProvider m_txLatency;
    std::unique_ptr<Transport> m_transport;
    QString m_portError;
    QTimer m_idleTimer;
    int m_tickMs = kDefaultTickMs;
    Pace m_pace;
    int m_shownActivity = 0; // the level last reported by activityChanged
    QEventLoop *m_loop = nullptr; // innermost running wait
    int m_coalesceUs = 0;
    bool m_received = false;      // bytes came since a wait last looked
    quint64 m_cancelGeneration = 0;
    bool m_portLost = false;
    int m_lossCount = 0;
    QString m_lostReason;
};

} // namespace trovik
