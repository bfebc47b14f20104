/*
 * Runs one logger's exchanges on a private thread. Each public call claims the atomic busy flag
 * and posts its do* job to m_context, which lives on that thread. Blocking calls wait for the job
 * through a BlockingQueuedConnection. Async calls return at once and later post the outcome to the
 * caller's context. The Worker's link, queries, connected flag, settings image, identity and
 * capabilities are touched by jobs only on the session thread. After each job, noteLink copies the
 * link's loss state into fields that any thread may read. Every do* job except doConnect returns
 * its NotConnected default until a doConnect has succeeded.
 */
#include "device/loggersession.h"

#include "device/connectengine.h"
#include "firmware/firmwareimage.h"
#include "link/devicelink.h"
#include "link/transport.h"
#include "retrieval/downloadplan.h"

namespace trovik {

// What lives on the session's thread: made and destroyed there.
struct LoggerSession::Worker {
    // Called by each doConnect for a fresh transport; an empty factory or a null result ends that
    // connect with NoPort.
    TransportFactory makeTransport;
    Options options;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<DeviceQueries> queries;
    // Set only by a doConnect that ends ok; cleared by a new connect, by disconnectLogger, and by
    // the jobs that check portLost() afterwards.
    bool connected = false;
    // Blocks from the last connect, read or write; doDownload takes block A's byte 11 for its
    // plan.
    SettingsImage image;
    Identity identity;
    Capabilities capabilities;

    // Battery, memory and clock of the connected logger, as its software reports them.
    DeviceQueries::Status readStatus() const
    {
        return queries->read_status(identity.software.text(), identity.identified);
    }
};

// The factory and options are stored before the thread starts, so the setup job below sees them
// without a race.
LoggerSession::LoggerSession(TransportFactory transport, Options options, QObject *parent)
    : QObject(parent), m_worker(std::make_unique<Worker>())
{
    m_worker->makeTransport = std::move(transport);
    m_worker->options = std::move(options);
    m_thread.setObjectName(QStringLiteral("LoggerSession"));
    // Created without a parent because moveToThread refuses objects that have one.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Freed when the thread finishes rather than by the destructor, so it is deleted on the thread
    // it belongs to.
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
    Worker *w = m_worker.get();
    // Blocks until the link and queries exist, so every call made after construction finds both,
    // owned by the session thread.
    QMetaObject::invokeMethod(
        m_context,
        [w] {
            const QString latency = w->options.txLatency;
            w->link = std::make_unique<DeviceLink>([latency] { return latency; });
            w->link->setReceiveCoalescing(w->options.gatherMicroseconds);
            w->link->setPace(w->options.pace);
            // The queries keep a reference to this link, so the link must outlive them (see the
            // destructor's order).
            w->queries = std::make_unique<DeviceQueries>(*w->link);
            if (w->options.log)
                w->queries->setRetryReport(w->options.log);
        },
        Qt::BlockingQueuedConnection);
}

// Must not run on the session thread: the blocking invoke below would wait on itself.
LoggerSession::~LoggerSession()
{
    Worker *w = m_worker.get();
    QMetaObject::invokeMethod(
        m_context,
        [w] {
            if (w->link)
                w->link->closePort();
            // Queries go before the link they refer to.
            w->queries.reset();
            w->link.reset();
        },
        Qt::BlockingQueuedConnection);
    // Quitting triggers the deleteLater on m_context; wait() returns only once the thread has
    // stopped.
    m_thread.quit();
    m_thread.wait();
}

// Only one of several racing callers turns false into true; the losers get false and the Busy
// outcome.
bool LoggerSession::claim()
{
    bool idle = false;
    if (!m_busy.compare_exchange_strong(idle, true))
        return false;
    // Cleared on every claim, so a stop() from an earlier exchange, or one made before this claim,
    // does not end this exchange.
    m_stop = false;
    return true;
}

namespace {
DownloadOutcome::Kind downloadKind(DownloadResult::Outcome outcome)
{
    switch (outcome) {
    case DownloadResult::Outcome::Complete: return DownloadOutcome::Kind::Complete;
    case DownloadResult::Outcome::Stopped: return DownloadOutcome::Kind::Stopped;
    case DownloadResult::Outcome::ReadError: return DownloadOutcome::Kind::ReadError;
    case DownloadResult::Outcome::PortLost: return DownloadOutcome::Kind::PortLost;
    }
    // Reached only for a value outside the listed enumerators.
    return DownloadOutcome::Kind::ReadError;
}

// What a call gets while another exchange of the session runs.
template <class R> R busyOutcome()
{
    // Every field but kind keeps its default.
    R outcome;
    outcome.kind = R::Kind::Busy;
    return outcome;
}
} // namespace

template <class R> R LoggerSession::runBlocking(std::function<R()> job, R busy)
{
    // A blocking invoke onto the session thread from that same thread would deadlock; sink
    // callbacks run there.
    Q_ASSERT(QThread::currentThread() != &m_thread);
    if (!claim())
        return busy;
    R outcome;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            // Capturing by reference is sound because this thread waits until the job has
            // finished.
            outcome = job();
            // Runs before busy is cleared, so portLost() already describes this exchange when the
            // call returns.
            noteLink();
        },
        Qt::BlockingQueuedConnection);
    m_busy = false;
    return outcome;
}

template <class R>
void LoggerSession::runAsync(std::function<R()> job, R busy, QObject *context, std::function<void(const R &)> done)
{
    // Notes whether the receiver is deleted while the job runs; done is then dropped instead of
    // sent to a dead object.
    const QPointer<QObject> receiver(context);
    if (!claim()) {
        // Even a refusal arrives queued on the caller's thread, never before runAsync returns.
        QMetaObject::invokeMethod(
            context, [done, busy] { done(busy); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, job, receiver, done] {
            const R outcome = job();
            noteLink();
            // Cleared before done is posted, so done may start the next exchange.
            m_busy = false;
            if (receiver)
                QMetaObject::invokeMethod(
                    receiver.data(), [done, outcome] { done(outcome); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

ConnectOutcome LoggerSession::connectLogger()
{
    return runBlocking<ConnectOutcome>([this] { return doConnect(); }, busyOutcome<ConnectOutcome>());
}

void LoggerSession::connectAsync(QObject *context, std::function<void(const ConnectOutcome &)> done)
{
    runAsync<ConnectOutcome>([this] { return doConnect(); }, busyOutcome<ConnectOutcome>(), context,
                             std::move(done));
}

ReadSettingsOutcome LoggerSession::readSettings()
{
    return runBlocking<ReadSettingsOutcome>([this] { return doReadSettings(); },
                                            busyOutcome<ReadSettingsOutcome>());
}

DownloadOutcome LoggerSession::download(const DownloadRequest &request, const DownloadSink &sink)
{
    return runBlocking<DownloadOutcome>([&] { return doDownload(request, sink); }, busyOutcome<DownloadOutcome>());
}

void LoggerSession::downloadAsync(const DownloadRequest &request, const DownloadSink &sink, QObject *context,
                                  std::function<void(const DownloadOutcome &)> done)
{
    // Request and sink are copied for the async run; a StoredPages that request.stored points to
    // must still outlive the exchange.
    runAsync<DownloadOutcome>([this, request, sink] { return doDownload(request, sink); },
                              busyOutcome<DownloadOutcome>(), context, std::move(done));
}

EraseOutcome LoggerSession::erase(const MaintenanceEngine::EraseSteps &steps)
{
    return runBlocking<EraseOutcome>([&] { return doErase(steps); }, busyOutcome<EraseOutcome>());
}

ClockOutcome LoggerSession::readClock()
{
    return runBlocking<ClockOutcome>([this] { return doReadClock(); }, busyOutcome<ClockOutcome>());
}

DeviceQueries::Status LoggerSession::readStatus()
{
    // Busy and not-connected both give a default Status, so callers cannot tell the two apart
    // here.
    return runBlocking<DeviceQueries::Status>(
        [this] { return m_worker->connected ? m_worker->readStatus() : DeviceQueries::Status(); },
        DeviceQueries::Status());
}

AlmanacOutcome LoggerSession::startAlmanac()
{
    return runBlocking<AlmanacOutcome>([this] { return doStartAlmanac(); }, busyOutcome<AlmanacOutcome>());
}

QString LoggerSession::lostReason() const
{
    QMutexLocker lock(&m_lostMutex);
    return m_lostReason;
}

WriteSettingsOutcome LoggerSession::writeSettings(const WriteSettingsRequest &request)
{
    return runBlocking<WriteSettingsOutcome>([&] { return doWriteSettings(request); },
                                             busyOutcome<WriteSettingsOutcome>());
}

FirmwareOutcome LoggerSession::updateFirmware(const FirmwareRequest &request, const FirmwareEvents &events)
{
    return runBlocking<FirmwareOutcome>([&] { return doUpdateFirmware(request, events); },
                                        busyOutcome<FirmwareOutcome>());
}

void LoggerSession::stop()
{
    // The download engine polls this flag between pages.
    m_stop = true;
    if (!m_wakeOnStop)
        return;
    Worker *w = m_worker.get();
    // Only while a firmware update runs: the wake is queued to the session thread and runs when
    // that thread handles events.
    QMetaObject::invokeMethod(
        m_context,
        [w] {
            if (w->link)
                w->link->wakeWaits();
        },
        Qt::QueuedConnection);
}

void LoggerSession::disconnectLogger()
{
    // Refused with no sign while another exchange runs; the close result is discarded.
    runBlocking<bool>(
        [this] {
            m_worker->connected = false;
            m_worker->link->clearReceived();
            return m_worker->link->closePort();
        },
        false);
}

// --- On the session's thread ------------------------------------------------------

void LoggerSession::noteLink()
{
    const DeviceLink &link = *m_worker->link;
    // The reason is written under the same mutex that lostReason() takes; the flag is atomic for
    // lock-free readers.
    QMutexLocker lock(&m_lostMutex);
    m_portLost = link.portLost();
    m_lostReason = link.lostReason();
}

ConnectOutcome LoggerSession::doConnect()
{
    Worker &w = *m_worker;
    DeviceLink &link = *w.link;
    // The old port is closed first, so a failed connect leaves the session unconnected.
    w.connected = false;
    link.closePort();
    std::unique_ptr<Transport> transport = w.makeTransport ? w.makeTransport() : nullptr;
    if (!transport) {
        ConnectOutcome o;
        o.kind = ConnectOutcome::Kind::NoPort;
        return o;
    }
    link.setTransport(std::move(transport));
    // The callback turns idle polling off once the port opens; it is turned back on below unless
    // the port never opened.
    ConnectOutcome o = connectOnLink(link, *w.queries, SettingsImage(), nullptr, [&link](bool opened) {
        if (opened)
            link.idle_poll = false;
    });
    // Kept even when the connect fails.
    w.image = o.image;
    if (o.kind == ConnectOutcome::Kind::PortNotOpened)
        return o;
    link.idle_poll = true;
    if (!o.ok()) {
        // A handshake that failed leaves no port open.
        link.closePort();
        return o;
    }
    // The total memory page count the queries hold after the handshake.
    o.identity.memoryPages = w.queries->mem_total;
    w.identity = o.identity;
    w.capabilities = o.capabilities;
    w.connected = true;
    return o;
}

ReadSettingsOutcome LoggerSession::doReadSettings()
{
    Worker &w = *m_worker;
    ReadSettingsOutcome o;
    if (!w.connected)
        return o;
    DeviceLink &link = *w.link;
    // Idle polling stays off for the read and the status query that follows it.
    link.idle_poll = false;
    // The logger's own software judges the blocks beside the one they show.
    o.result = SettingsEngine(*w.queries, {true, w.identity.software.text()}).read(w.image);
    // The identity flag changes only when this read asked for it.
    if (o.result.identityAsked)
        w.identity.identified = o.result.identity_ok;
    o.image = w.image;
    if (o.result.ok()) {
        o.kind = ReadSettingsOutcome::Kind::Read;
        o.values = decodeSettings(w.image.image_a, w.image.image_b);
    } else {
        o.kind = ReadSettingsOutcome::Kind::NotRead;
    }
    o.status = w.readStatus();
    link.idle_poll = true;
    // The connected flag drops when the port went away during the read.
    if (link.portLost())
        w.connected = false;
    return o;
}

DownloadOutcome LoggerSession::doDownload(const DownloadRequest &request, const DownloadSink &sink)
{
    Worker &w = *m_worker;
    DownloadOutcome o;
    // A lost port is refused up front, with the NotConnected default.
    if (!w.connected || w.link->portLost())
        return o;

    o.plan = DownloadPlan::forDevice(w.identity.software, w.image.image_a[11]);
    DownloadOptions options;
    options.plan = o.plan;
    // Whole pages are read only when the logger can do it and the caller did not ask for
    // record-by-record.
    options.pageReadMode = w.capabilities.pageReads && !request.recordByRecord;
    // Double reads are used only when the plan has no checksum to verify a page.
    options.confirmEveryPage = !o.plan.checksum_present && request.confirmEveryPage;
    options.memUsed = w.queries->mem_used;
    options.memTotal = w.queries->mem_total;
    options.lastPage = lastDownloadPage(options.memUsed, options.memTotal, request.usedMemoryOnly);
    options.stored = request.stored;

    DownloadProgress progress;
    progress.pagesExpected =
        expectedDownloadPages(options.memUsed, options.memTotal, options.lastPage, o.plan.records_per_page);
    // Stays null until the engine exists, so any event fired while the engine is built reports no
    // engine counts.
    const DownloadEngine *running = nullptr;
    DownloadEngine::Events events;
    events.event = [&](DownloadEngine::Event e, int page, int tries) {
        progress.event = e;
        progress.page = page;
        progress.tries = tries;
        if (running) {
            const DownloadResult &now = running->result();
            progress.pagesFromLogger = now.pagesFromLogger;
            progress.pagesFromStore = now.pagesFromStore;
            progress.fromStore = now.fromStore;
            progress.errorPage = now.errorPage;
        }
        // Checked for every event, so a sink sees a lost port on the very step where it happens.
        progress.portLost = w.link->portLost();
        if (sink.progress)
            sink.progress(progress);
    };
    events.record = [&](const quint8 *data) {
        ++progress.datapoints;
        if (sink.record)
            sink.record(data);
    };
    events.stopRequested = [this] { return m_stop.load(); };

    if (sink.begin)
        sink.begin(o.plan);
    DownloadEngine engine(*w.link, options, std::move(events));
    running = &engine;
    // Applies only with stored pages, a requested speed raise and the few-pages option; a negative
    // page count skips the check.
    if (request.stored && request.raiseSpeed && request.lowSpeedForFewNewPages) {
        const int pages = newOnlyPagesFromLogger(request.stored->pageCount(), options.memUsed, options.memTotal);
        if (pages >= 0 && !speedChangePays(pages, o.plan, request.speedIndex))
            engine.keepLowSpeed();
    }
    o.speedRaised = engine.begin(request.raiseSpeed, request.speedIndex);
    // Both ends live on the session thread, so counting happens directly as bytes arrive.
    const QMetaObject::Connection counting = QObject::connect(
        w.link.get(), &DeviceLink::bytesReceived, w.link.get(), [&progress](int n) { progress.bytesReceived += n; });
    o.result = engine.readPages();
    // Disconnected before return; the lambda refers to the local progress.
    QObject::disconnect(counting);
    o.speedKept = engine.keptLowSpeed();
    o.kind = downloadKind(o.result.outcome);
    // end comes before finish(), matching the sink's order rule.
    if (sink.end)
        sink.end(o);
    engine.finish();
    engine.release();
    if (w.link->portLost())
        w.connected = false;
    return o;
}

EraseOutcome LoggerSession::doErase(const MaintenanceEngine::EraseSteps &steps)
{
    Worker &w = *m_worker;
    EraseOutcome o;
    if (!w.connected)
        return o;
    // Idle polling is off only for the erase itself; the status is read with it back on.
    w.link->idle_poll = false;
    o.result = MaintenanceEngine(*w.queries).erase(steps);
    w.link->idle_poll = true;
    o.status = w.readStatus();
    // Done even when the erase failed; ok() also requires result.ok().
    o.kind = EraseOutcome::Kind::Done;
    return o;
}

ClockOutcome LoggerSession::doReadClock()
{
    Worker &w = *m_worker;
    ClockOutcome o;
    if (!w.connected)
        return o;
    // Software text decides how the clock reply is interpreted.
    o.reading = MaintenanceEngine(*w.queries).readClock(w.identity.software.text());
    o.fullClock = w.capabilities.fullClock;
    w.link->idle_poll = true;
    o.status = w.readStatus();
    o.kind = ClockOutcome::Kind::Done;
    return o;
}

AlmanacOutcome LoggerSession::doStartAlmanac()
{
    Worker &w = *m_worker;
    AlmanacOutcome o;
    if (!w.connected)
        return o;
    // Sent means only that the command went out; no reply is waited for.
    o.kind = MaintenanceEngine(*w.queries).startGpsAcquisition() ? AlmanacOutcome::Kind::Sent
                                                                  : AlmanacOutcome::Kind::NotSent;
    if (w.link->portLost())
        w.connected = false;
    return o;
}

WriteSettingsOutcome LoggerSession::doWriteSettings(const WriteSettingsRequest &request)
{
    Worker &w = *m_worker;
    WriteSettingsOutcome o;
    // A lost port is refused up front, with the NotConnected default.
    if (!w.connected || w.link->portLost())
        return o;
    DeviceLink &link = *w.link;
    link.idle_poll = false;
    writeOnLink(request, o);
    link.idle_poll = true;
    if (link.portLost()) {
        w.connected = false;
        // PortLost replaces only an outcome that is not ok; a write proven before the loss stays
        // Written.
        if (!o.ok())
            o.kind = WriteSettingsOutcome::Kind::PortLost;
    }
    // The identity takes the new serial only after a successful write.
    if (o.ok() && request.serial >= 0)
        w.identity.serial = request.serial;
    return o;
}

void LoggerSession::writeOnLink(const WriteSettingsRequest &request, WriteSettingsOutcome &o)
{
    Worker &w = *m_worker;
    const QString software = w.identity.software.text();
    SettingsEngine engine(*w.queries, {true, software});
    // The blocks as the logger holds them now: identity, reserved bytes and
    // the kept specifics go back from here.
    if (!engine.readBlocks(w.image) || !engine.blocksTrusted(w.image)) {
        o.kind = WriteSettingsOutcome::Kind::SettingsUnreadable;
        return;
    }
    LoggerSettings values = request.values;
    // Encoding follows the software of the logger written to.
    values.softwareVersion = software;
    const EncodedSettings encoded =
        encodeSettings(values, w.image.image_a, {false, true, request.keepDeviceSpecifics});
    w.image.write_a = encoded.a;
    w.image.write_b = encoded.b;
    // Stored big-endian in bytes 5 and 6: a serial of 4660 (0x1234) gives 0x12 and 0x34.
    if (request.serial >= 0 && request.serial <= 0xFFFF) {
        w.image.write_a[5] = static_cast<quint8>(request.serial >> 8);
        w.image.write_a[6] = static_cast<quint8>(request.serial & 0xFF);
    }
    o.writtenA = w.image.write_a;
    o.writtenB = w.image.write_b;
    // Set before the write so callers know it was tried, whatever its result.
    o.sent = true;
    // Called before the first byte goes out.
    if (request.encoded)
        request.encoded(o.writtenA, o.writtenB);
    o.result = engine.write(w.image, software, request.events);
    switch (o.result.outcome) {
    case SettingsWriteResult::Outcome::Written: o.kind = WriteSettingsOutcome::Kind::Written; break;
    case SettingsWriteResult::Outcome::CompareMismatch: o.kind = WriteSettingsOutcome::Kind::CompareMismatch; break;
    case SettingsWriteResult::Outcome::NoAnswer: o.kind = WriteSettingsOutcome::Kind::NoAnswer; break;
    }
}

FirmwareOutcome LoggerSession::doUpdateFirmware(const FirmwareRequest &request, const FirmwareEvents &events)
{
    Worker &w = *m_worker;
    FirmwareOutcome o;
    if (!w.connected || w.link->portLost())
        return o;
    DeviceLink &link = *w.link;
    FirmwareImage image;
    // The image is loaded from the request's bytes; the logger decides how many of them it takes.
    image.open(request.image);
    BootloaderEngine::Events engineEvents;
    // Copies the caller's handlers into the FirmwareEvents part; the two hooks below are set after
    // that copy.
    static_cast<FirmwareEvents &>(engineEvents) = events;
    // The last bootloader command is recorded on the queries.
    engineEvents.commandSent = [&w](const QByteArray &command) { w.queries->last_command = command; };
    engineEvents.stopRequested = [this] { return m_stop.load(); };
    // True only for the duration of update(), so only then does stop() post a wake to the link.
    m_wakeOnStop = true;
    o.run = BootloaderEngine(link, request.limits, request.bytePauseMs, engineEvents).update(image);
    m_wakeOnStop = false;
    // Idle polling is on again whatever the run's outcome.
    link.idle_poll = true;
    using Run = FirmwareRun::Outcome;
    using Kind = FirmwareOutcome::Kind;
    switch (o.run.outcome) {
    case Run::Rejected: o.kind = Kind::Rejected; break;
    case Run::Declined: o.kind = Kind::Declined; break;
    case Run::Stopped: o.kind = Kind::Stopped; break;
    case Run::TimedOut: o.kind = Kind::TimedOut; break;
    case Run::FileTooShort: o.kind = Kind::FileTooShort; break;
    case Run::Mismatch: o.kind = Kind::Mismatch; break;
    case Run::Completed: o.kind = Kind::Completed; break;
    }
    // A lost port clears connected and turns any outcome except Completed into PortLost.
    if (link.portLost()) {
        w.connected = false;
        if (!o.ok())
            o.kind = Kind::PortLost;
    }
    return o;
}

} // namespace trovik
