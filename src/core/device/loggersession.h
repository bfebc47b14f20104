#pragma once
#include "common/pace.h"
#include "device/capabilities.h"
#include "device/connectengine.h"
#include "device/devicequeries.h"
#include "device/maintenanceengine.h"
#include "device/settingsengine.h"
#include "firmware/bootloaderengine.h"
#include "retrieval/downloadengine.h"
#include "settings/loggersettings.h"
#include "settings/settingsimage.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace trovik {

class DeviceLink;
class Transport;

// What a download should do beyond what the logger's capabilities decide.
struct DownloadRequest
{
    bool raiseSpeed = true;
    int speedIndex = 2;              // 0: 38400, 1: 57600, 2: 115200
    bool recordByRecord = false;     // "XR" even where the logger reads whole pages
    bool confirmEveryPage = false;   // read each page twice (records without a check byte)
    bool usedMemoryOnly = false;     // stop at the used pages the logger reported
    // Pages of earlier downloads of this logger (see DownloadOptions::stored).
    const StoredPages *stored = nullptr;
    // With stored pages: when so few pages are new that reading them at 9600
    // baud is quicker than changing the speed there and back, stay at 9600.
    bool lowSpeedForFewNewPages = false;
};

// One step of a running download, as the engine reports it.
struct DownloadProgress
{
    DownloadEngine::Event event = DownloadEngine::Event::PageStarted;
    int page = -1;
    int tries = 0;
    qint64 datapoints = 0;
    int pagesExpected = 0;
    // Bytes the logger sent since the first page request.
    qint64 bytesReceived = 0;
    // The engine's counts at this step (see DownloadResult).
    int pagesFromLogger = 0;
    int pagesFromStore = 0;
    bool fromStore = false;
    int errorPage = -1;
    // The port went away (the error page's cause, then).
    bool portLost = false;
};

struct DownloadOutcome;

// Where a download's records go. Every member is called on the session's
// thread, in order: begin once with the plan, then the records and progress,
// then end with the outcome, before the line goes back to 9600 baud (so a
// file finished there is whole even when the program ends during that).
struct DownloadSink
{
    std::function<void(const DownloadPlan &)> begin;
    std::function<void(const quint8 *record)> record;
    std::function<void(const DownloadProgress &)> progress;
    std::function<void(const DownloadOutcome &)> end;
};

struct DownloadOutcome
{
    enum class Kind {
        Complete,     // every page up to the last one, or up to the end of the data
        Stopped,      // stopped on request after a page
        ReadError,    // a record failed a fourth time in a row
        PortLost,     // the port went away during the read
        NotConnected, // no logger connected on this session
        Busy,         // another exchange of this session is running
    };
    Kind kind = Kind::NotConnected;
    DownloadPlan plan;
    bool speedRaised = false;
    bool speedKept = false; // stayed at 9600 for a few new pages
    DownloadResult result;

    bool ok() const { return kind == Kind::Complete; }
};

struct EraseOutcome
{
    enum class Kind { Done, NotConnected, Busy };
    Kind kind = Kind::NotConnected;
    EraseResult result;
    // Battery, memory and clock read again after the erase.
    DeviceQueries::Status status;
    bool ok() const { return kind == Kind::Done && result.ok(); }
};

struct ClockOutcome
{
    enum class Kind { Done, NotConnected, Busy };
    Kind kind = Kind::NotConnected;
    ClockReading reading;
    bool fullClock = true; // the reading has minutes and seconds
    // Battery, memory and clock read again after the check.
    DeviceQueries::Status status;
    bool ok() const { return kind == Kind::Done && reading.read; }
};

// Read Settings: the blocks read again, judged and decoded.
struct ReadSettingsOutcome
{
    enum class Kind {
        Read,         // blocks read and trusted
        NotRead,      // a block did not come, or came without the check bytes its software carries
        NotConnected, // no logger connected on this session
        Busy,         // another exchange of this session is running
    };
    Kind kind = Kind::NotConnected;
    SettingsReadResult result;
    SettingsImage image;     // as read (the identity in block A when it answered)
    LoggerSettings values;   // decoded, when read
    // Battery, memory and clock read again after the read.
    DeviceQueries::Status status;
    bool ok() const { return kind == Kind::Read; }
};

// The GPS almanac acquisition ("GPO").
struct AlmanacOutcome
{
    enum class Kind {
        Sent,         // the command went out (the logger now stops answering for a while)
        NotSent,      // the port refused it
        NotConnected, // no logger connected on this session
        Busy,         // another exchange of this session is running
    };
    Kind kind = Kind::NotConnected;
    bool ok() const { return kind == Kind::Sent; }
};

// What a settings write should give the connected logger.
struct WriteSettingsRequest
{
    // The settings to write. The identity (versions, serial) is the logger's
    // own, read again just before the write; these fields are not used.
    LoggerSettings values;
    // Keep the logger's name and voltage thresholds, as a batch run does.
    bool keepDeviceSpecifics = true;
    // 0..65535: this serial number is written instead of the logger's own.
    int serial = -1;
    // Called on the session's thread: the blocks as encoded, just before the
    // first byte goes out, and each event of the write as it happens.
    std::function<void(const SettingsImage::Block &writeA, const SettingsImage::Block &writeB)> encoded;
    std::function<void(const SettingsWriteEvent &)> events;
};

struct WriteSettingsOutcome
{
    enum class Kind {
        Written,            // written and read back equal
        CompareMismatch,    // read back, but different (mismatchBlock/Byte in result)
        NoAnswer,           // a positive answer or the read-back was missing
        SettingsUnreadable, // the blocks read before the write did not come or lacked their check bytes
        PortLost,           // the port went away
        NotConnected,       // no logger connected on this session
        Busy,               // another exchange of this session is running
    };
    Kind kind = Kind::NotConnected;
    SettingsWriteResult result;
    // Blocks A and B as sent (after the write was tried); the logger holds
    // exactly these when the kind is Written.
    SettingsImage::Block writtenA{};
    SettingsImage::Block writtenB{};
    bool sent = false; // the write itself was tried
    bool ok() const { return kind == Kind::Written; }
};

// A firmware update: the image and how the bootloader exchange is paced.
struct FirmwareRequest
{
    // The image file's bytes; the logger decides how many it takes.
    QByteArray image;
    BootloaderLimits limits;
    // The pause after each byte sent, in milliseconds of the link's time.
    int bytePauseMs = 1;
};

struct FirmwareOutcome
{
    enum class Kind {
        Rejected,     // no "OK?" to "PRG"
        Declined,     // No to the erase question
        Stopped,      // stop() ended the transfer
        TimedOut,     // the logger stopped answering
        FileTooShort, // the logger asked for more bytes than the image holds
        Mismatch,     // checksum mismatch, not repeated
        Completed,    // checksum matched and acknowledged: the logger reboots
        PortLost,     // the port went away before the update completed
        NotConnected, // no logger connected on this session
        Busy,         // another exchange of this session is running
    };
    Kind kind = Kind::NotConnected;
    // How the exchange went (also with PortLost: it ended as the logger
    // stopped answering).
    FirmwareRun run;
    bool ok() const { return kind == Kind::Completed; }
};

struct LoggerSessionOptions {
    // The pause after each character sent ("TX_latency"), as its text.
    QString txLatency = QStringLiteral("0");
    // How long the bytes of a reply may gather before a wait looks again
    // (DeviceLink::setReceiveCoalescing); 0: every delivery is looked at.
    int gatherMicroseconds = 0;
    // How fast the session's link runs (DeviceLink::setPace): real time
    // unless the maker of the session says otherwise (tests: faster).
    Pace pace;
    // One line for the event log per repeated query; called on the session's thread.
    std::function<void(const QString &)> log;
};

// One logger on one port. The session owns the link and its queries on a
// thread of its own, where every exchange blocks on its waits; callers on
// other threads get typed outcomes, either by waiting (the blocking calls)
// or by a callback on their own thread (the *Async calls). A second exchange
// while one runs is refused with the Busy outcome, never nested. Sessions on
// different ports run side by side.
class LoggerSession : public QObject
{
    Q_OBJECT
public:
    using TransportFactory = std::function<std::unique_ptr<Transport>()>;
    using Options = LoggerSessionOptions;

    explicit LoggerSession(TransportFactory transport, Options options = Options(), QObject *parent = nullptr);
    ~LoggerSession() override;
    LoggerSession(const LoggerSession &) = delete;
    LoggerSession &operator=(const LoggerSession &) = delete;

    // Blocking calls: never from the session's own thread (a sink's callback).
    ConnectOutcome connectLogger();
    ReadSettingsOutcome readSettings();
    DownloadOutcome download(const DownloadRequest &request, const DownloadSink &sink);
    // `steps` is called on the session's thread as each attempt goes.
    EraseOutcome erase(const MaintenanceEngine::EraseSteps &steps = {});
    ClockOutcome readClock();
    // Battery, memory and clock for the status line (nothing asked of
    // software that does not report them, or without a logger).
    DeviceQueries::Status readStatus();
    AlmanacOutcome startAlmanac();
    // Reads the settings blocks, encodes the request over them, writes, reads
    // back and compares (once more when that did not prove the write).
    WriteSettingsOutcome writeSettings(const WriteSettingsRequest &request);
    // Loads a firmware image through the logger's bootloader; `events` are
    // called on the session's thread, their questions answered there.
    FirmwareOutcome updateFirmware(const FirmwareRequest &request, const FirmwareEvents &events = {});
    // "BDLO" is not needed here: a download always returns the line to 9600.
    void disconnectLogger();

    // The same, running while the caller's thread goes on; `done` is called
    // on `context`'s thread (not at all when the context is gone by then).
    void connectAsync(QObject *context, std::function<void(const ConnectOutcome &)> done);
    void downloadAsync(const DownloadRequest &request, const DownloadSink &sink, QObject *context,
                       std::function<void(const DownloadOutcome &)> done);

    // Any thread: a running download ends after the page it is on, a
    // firmware transfer at its next wait.
    void stop();
    bool busy() const { return m_busy; }
    // Any thread: whether the port went away (the cable pulled, the adapter
    // unplugged), as the last exchange ended, and what the system said.
    bool portLost() const { return m_portLost; }
    QString lostReason() const;

    // The thread the exchanges run on (for tests and the owner's checks).
    QThread *sessionThread() { return &m_thread; }

private:
    struct Worker;
    // Marks the session busy; false when it was already.
    bool claim();
    template <class R> R runBlocking(std::function<R()> job, R busy);
    template <class R>
    void runAsync(std::function<R()> job, R busy, QObject *context, std::function<void(const R &)> done);

    ConnectOutcome doConnect();
    ReadSettingsOutcome doReadSettings();
    DownloadOutcome doDownload(const DownloadRequest &request, const DownloadSink &sink);
    EraseOutcome doErase(const MaintenanceEngine::EraseSteps &steps);
    ClockOutcome doReadClock();
    AlmanacOutcome doStartAlmanac();
    // On the session's thread, as an exchange ends: the link's loss for portLost().
    void noteLink();
    WriteSettingsOutcome doWriteSettings(const WriteSettingsRequest &request);
    // The read before, the encoding and the write itself; the link's poll is off.
    void writeOnLink(const WriteSettingsRequest &request, WriteSettingsOutcome &o);
    FirmwareOutcome doUpdateFirmware(const FirmwareRequest &request, const FirmwareEvents &events);

    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread; exchanges are posted to it
    std::unique_ptr<Worker> m_worker;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    // A firmware transfer runs: its waits look at the stop flag again when it is set.
    std::atomic<bool> m_wakeOnStop{false};
    std::atomic<bool> m_portLost{false};
    mutable QMutex m_lostMutex;
    QString m_lostReason;
};

} // namespace trovik
