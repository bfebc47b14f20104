#pragma once
#include "datamemory.h"
#include "loggerconfig.h"
#include "uartframe.h"

#include <QByteArray>
#include <QDateTime>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace trovik::emu {

// A Trovik logger in software: command interpreter, settings memory, data
// memory, clock, battery and bootloader, behind a UART model. It does no I/O:
// the front end hands it the host's bytes (with the host's line speed) and
// collects the bytes that have reached the host by now. Everything is timed
// on an injectable monotonic clock, so bytes take their real line time.
class VirtualLogger
{
public:
    using MonoClock = std::function<qint64()>;  // microseconds, monotonic
    using UtcClock = std::function<QDateTime()>; // true UTC now

    enum class Mode { Normal, Erasing, Teaching, BootEntry, BootErasing, BootData, BootDone };

    explicit VirtualLogger(const LoggerConfig &config = {}, MonoClock mono = {}, UtcClock utc = {});

    // The host puts bytes on the line now, at its own speed.
    void hostWrite(const QByteArray &bytes, int hostBaud);
    // Bytes whose last bit has reached the host by now, as a UART at hostBaud reads them.
    QByteArray hostRead(int hostBaud);
    // When something next happens (a byte arrives or leaves, a delayed answer);
    // -1 when idle. Front ends sleep until then.
    qint64 nextEventUs() const;
    qint64 nowUs() const { return m_mono(); }

    // Switches the fault knobs (reply byte faults, late or missing answers,
    // refused speed change, bootloader rejects and checksum) mid-session, so a
    // test can connect cleanly and then disturb one operation. Identity and
    // memory stay as they are.
    void setFaults(const LoggerConfig &faults);

    // Inspection, for tests and the front ends.
    const LoggerConfig &config() const { return m_config; }
    int deviceBaud() const { return m_baud; }
    Mode mode() const { return m_mode; }
    QByteArray memory(int address, int length) const { return m_mem.mid(address, length); }
    const DataMemory &data() const { return *m_data; }
    DataMemory &data() { return *m_data; }
    QDateTime deviceTime() const;
    QByteArray identityBytes() const; // "ID" + 4 payload bytes + check byte
    quint32 bootChecksum() const { return m_bootSum; }
    int bootBytes() const { return m_bootCount; }
    // Data bytes accepted in the current (or last) bootloader pass, in order.
    QByteArray bootReceived() const { return m_bootImage; }
    // Passes started with "POK" since start-up.
    int bootPasses() const { return m_bootPasses; }
    // The byte that acknowledged the final checksum; -1 before one came.
    int bootAcknowledgement() const { return m_bootAck; }

private:
    struct Wire {
        qint64 at; // µs when the last bit is through
        quint8 byte;
        int baud;
    };
    using Action = std::function<void(qint64 t)>;
    struct Reply {
        QByteArray bytes;
        Action after; // runs once the reply has left the line
    };

    void advance(qint64 now);
    void schedule(qint64 at, Action action);
    void send(qint64 t, const QByteArray &bytes);
    void onChar(qint64 t, const UartChar &c);
    void onBootByte(qint64 t, quint8 byte);
    Reply startBootPass(qint64 t);
    void onLine(qint64 t, const QByteArray &line);
    Reply interpret(qint64 t, const QByteArray &command, const QByteArray &line);
    void reboot(qint64 t);
    void initSettings();

    Reply readBlock(const QByteArray &line);
    Reply writeByte(const QByteArray &line);
    Reply eraseBlock(const QByteArray &line);
    Reply setClock(const QByteArray &line);
    Reply readPage(const QByteArray &line);
    Reply readRecord(const QByteArray &line);
    Reply changeSpeed(qint64 t, int baud);
    QByteArray framedRecord(int index);

    LoggerConfig m_config;
    MonoClock m_mono;
    UtcClock m_utc;
    std::mt19937 m_rng;
    QByteArray m_mem; // 64 KiB settings/configuration space
    std::unique_ptr<DataMemory> m_data;

    std::deque<Wire> m_rx; // host -> device, in arrival order
    std::deque<Wire> m_tx; // device -> host, in arrival order
    qint64 m_rxBusy = 0;
    qint64 m_txBusy = 0;
    std::multimap<qint64, Action> m_actions;

    int m_baud = 9600;
    quint64 m_baudGeneration = 0;
    bool m_baudPending = false;
    Mode m_mode = Mode::Normal;
    quint64 m_modeGeneration = 0;
    QByteArray m_line;
    qint64 m_clockOffsetMs = 0;
    QByteArray m_bootPair;
    quint32 m_bootSum = 0;
    int m_bootCount = 0;
    QHash<int, int> m_badChecksSent; // per record with the bad-check knob
    QByteArray m_bootImage;
    int m_bootRejects = 0; // "F" answers to the current byte
    bool m_bootStalled = false;
    int m_bootPasses = 0;
    int m_bootAck = -1;
};

} // namespace trovik::emu
