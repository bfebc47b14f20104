/*
 * Runs the chosen batch steps (connect, read data, erase, write settings, disconnect) on several
 * ports at once, with one Worker on a thread of its own per row. FleetRun stays on its owner's
 * thread. addPort makes a row and queues it, and launchWaiting starts workers up to the jobs
 * limit. Each worker changes its own copy of the row and posts copies back through queued update()
 * calls. update() stores them, emits the signals, appends finished rows to the batch report and
 * launches waiting rows. What the workers share lives in Shared behind one mutex, and stop()
 * reaches running sessions through it.
 */
#include "operations/fleetrun.h"
#include "operations/loggerstore.h"

#include "device/loggersession.h"
#include "files/freefilename.h"
#include "link/transport.h"
#include "operations/batchrun.h"
#include "retrieval/downloadplan.h"
#include "retrieval/downloadstore.h"
#include "retrieval/exportformats.h"
#include "retrieval/recordexporter.h"
#include "track/datachecks.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace trovik {

// What the workers of one run share, each behind the mutex.
struct FleetRun::Shared {
    QMutex mutex;
    // Reserving names under the mutex keeps two workers from picking the same free name before
    // either file exists.
    QSet<QString> reservedFiles;           // names chosen, files not committed yet
    // Checked by connect() unless options.again is set.
    QSet<int> served;                      // serial numbers served without a failure
    // Keyed by software text and model, as "<software>/<model>", so one conversion serves every
    // logger of that pair.
    QHash<QString, FleetSettings> settings; // per software version of the loggers
    // Filled by portGone() and cleared by addPort() when the port is offered again.
    QSet<QString> gone;                    // ports that went away while served
    // Registered by each worker before its steps and removed before the session is destroyed.
    QList<LoggerSession *> sessions;       // running, for stop()
    // Atomic so workers can read it without taking the mutex.
    std::atomic<bool> stop{false};
};

namespace {

// Bytes 1 and 2 of block A joined by a dot. For example, 2 and 5 give "2.5". erase() also uses
// this text to find the logger's page store.
QString fleetHardwareText(const SettingsImage::Block &a)
{
    return QString::number(a[1]) + QLatin1Char('.') + QString::number(a[2]);
}

// Adds the native separator unless the folder is empty or already ends in one. An empty folder
// stays empty, so names stay relative.
QString fleetFolder(const QString &folder)
{
    QString f = folder;
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')) && !f.endsWith(QDir::separator()))
        f += QDir::separator();
    return f;
}

} // namespace

// One port's steps, on a thread of its own; the exchanges run on the session's.
struct FleetRun::Worker {
    FleetRun *owner;
    int index;
    FleetRow row;
    // A reference to FleetRun's options, so the run must outlive the thread. The destructor waits
    // for every thread for this reason.
    const FleetOptions &options;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<LoggerSession> session;
    // Kept from Connect: later steps read its identity and settings image.
    ConnectOutcome connection;
    bool connected = false;

    // The row, index and owner are copied into the lambda. The queued call then runs update() on
    // the run's thread with a snapshot, while the worker goes on changing its row.
    void post(int finishedStep = -1)
    {
        const FleetRow copy = row;
        FleetRun *run = owner;
        const int i = index;
        QMetaObject::invokeMethod(
            run, [run, i, copy, finishedStep] { run->update(i, copy, finishedStep); }, Qt::QueuedConnection);
    }
    bool portGone()
    {
        QMutexLocker lock(&shared->mutex);
        return shared->gone.contains(row.port);
    }
    // Ends the step: its state, and the row's detail when it failed.
    bool end(int step, FleetRow::State state, FleetRow::Detail detail = FleetRow::Detail::None)
    {
        // A failure on a port reported gone becomes PortLost, whatever detail the step gave.
        if (state == FleetRow::State::Failed && portGone())
            detail = FleetRow::Detail::PortLost;
        row.steps[step] = state;
        // Only the first detail is kept, with its step. Later failures change only their step
        // states.
        if (detail != FleetRow::Detail::None && row.detail == FleetRow::Detail::None) {
            row.detail = detail;
            row.detailStep = step;
        }
        post(step);
        // Only Done lets the following steps run. Skipped, Stopped and Failed all return false.
        return state == FleetRow::State::Done;
    }

    void run();
    bool connect();
    bool readData();
    bool erase();
    bool writeSettings();
};

void FleetRun::Worker::run()
{
    const QString port = row.port;
    LoggerSession::Options sessionOptions;
    sessionOptions.txLatency = options.txLatency;
    sessionOptions.gatherMicroseconds = options.gatherMicroseconds;
    sessionOptions.pace = options.pace;
    auto makeTransport = options.transport;
    // The transport factory is bound to this row's port. The session opens it when connecting.
    session = std::make_unique<LoggerSession>([makeTransport, port] { return makeTransport(port); },
                                              sessionOptions);
    {
        QMutexLocker lock(&shared->mutex);
        shared->sessions << session.get();
    }
    // Covers a stop() that ran before this session was in the list and so could not reach it.
    if (shared->stop) // stopped before the session could hear of it
        session->stop();

    bool ok = true;
    for (int step = 0; step < BatchRun::StepCount; ++step) {
        if (!options.batch.runs(step))
            continue;
        const bool needsConnected = step != BatchRun::Connect;
        // A chosen step is skipped after an earlier failure, after Stop, or when the connection
        // state does not fit: Connect needs no connection, and every later step needs one.
        // Example: Connect not chosen, Read Data chosen. At Read Data connected is false, so Read
        // Data is Skipped with NotConnected, ok turns false, and every later step is skipped too.
        if (!ok || shared->stop || connected != needsConnected) {
            // A reason is recorded only on the first skip. A skip after a failure keeps that
            // failure's detail.
            if (ok && (shared->stop || needsConnected)) {
                row.detail = shared->stop ? FleetRow::Detail::Stopped : FleetRow::Detail::NotConnected;
                row.detailStep = step;
            }
            // Nothing to do for Connect on a connected logger; every other
            // step that cannot run leaves the row unfinished.
            if (!(step == BatchRun::Connect && connected))
                ok = false;
            row.currentStep = step;
            end(step, FleetRow::State::Skipped);
            continue;
        }
        row.currentStep = step;
        row.steps[step] = FleetRow::State::Active;
        post();
        switch (step) {
        case BatchRun::Connect: ok = connect(); break;
        case BatchRun::ReadData: ok = readData(); break;
        case BatchRun::EraseData: ok = erase(); break;
        case BatchRun::WriteSettings: ok = writeSettings(); break;
        case BatchRun::Disconnect:
            session->disconnectLogger();
            connected = false;
            ok = end(step, FleetRow::State::Done);
            break;
        }
        // connect() already returns false for an already served logger. This keeps ok false so the
        // remaining steps are skipped.
        if (row.detail == FleetRow::Detail::AlreadyServed)
            ok = false;
    }

    {
        QMutexLocker lock(&shared->mutex);
        shared->sessions.removeAll(session.get());
        // row.serial may by now be the number writeSettings gave the logger, so the new serial is
        // what counts as served.
        if (row.identified && !row.failed() && row.detail != FleetRow::Detail::AlreadyServed)
            shared->served.insert(row.serial);
    }
    // Removed from the shared list first, so stop() never reaches a destroyed session.
    session.reset(); // the port closes with it
    row.currentStep = -1;
    row.finished = true;
    // The snapshot with finished set is what update() treats as the row's end.
    post();
}

bool FleetRun::Worker::connect()
{
    using K = ConnectOutcome::Kind;
    // Busy counts as NoAnswer and SettingsUntrusted as SettingsUnreadable below.
    connection = session->connectLogger();
    switch (connection.kind) {
    case K::Connected: break;
    case K::NoPort: return end(BatchRun::Connect, FleetRow::State::Failed, FleetRow::Detail::NoPort);
    case K::PortNotOpened:
        row.portError = connection.portError;
        return end(BatchRun::Connect, FleetRow::State::Failed, FleetRow::Detail::PortNotOpened);
    case K::NoAnswer:
    case K::Busy: return end(BatchRun::Connect, FleetRow::State::Failed, FleetRow::Detail::NoAnswer);
    case K::SettingsUnreadable:
    case K::SettingsUntrusted: return end(BatchRun::Connect, FleetRow::State::Failed, FleetRow::Detail::SettingsUnreadable);
    }
    // The identity is filled before the capability check, so a row refused as Unsupported still
    // shows its serial, name and software.
    connected = true;
    const Identity &id = connection.identity;
    row.identified = true;
    row.serial = id.serial;
    row.name = id.name;
    row.software = id.software.text();
    row.hardware = fleetHardwareText(connection.image.image_a);
    if (!connection.capabilities.writeSettings)
        return end(BatchRun::Connect, FleetRow::State::Failed, FleetRow::Detail::Unsupported);
    bool servedBefore = false;
    {
        QMutexLocker lock(&shared->mutex);
        servedBefore = !options.again && shared->served.contains(id.serial);
    }
    if (servedBefore) {
        row.detail = FleetRow::Detail::AlreadyServed;
        row.detailStep = BatchRun::Connect;
        // Connect shows Done, but false skips every later step.
        end(BatchRun::Connect, FleetRow::State::Done);
        return false;
    }
    return end(BatchRun::Connect, FleetRow::State::Done);
}

bool FleetRun::Worker::readData()
{
    const int step = BatchRun::ReadData;
    const SettingsImage::Block &a = connection.image.image_a;
    const DownloadPlan plan = DownloadPlan::forDevice(connection.identity.software, a[11]);
    const BatchOptions &b = options.batch;
    // The batch folder, else the application folder. The suffix defaults to ".csv".
    const QString folder = fleetFolder(b.folder.isEmpty() ? options.appFolder : b.folder);
    const QString suffix = b.suffix.isEmpty() ? QStringLiteral(".csv") : b.suffix;
    const QString prefix = downloadFilePrefix(a, b.addSerial, b.addName, QDateTime::currentDateTimeUtc().date());
    QString fileName;
    {
        // Two loggers of the same name on the same day must not pick the same free name.
        QMutexLocker lock(&shared->mutex);
        // The predicate treats names reserved by other workers as taken. Checking and reserving
        // under one lock makes them a single step.
        fileName = freeFileName(QDir::toNativeSeparators(folder), prefix, suffix,
                                [this](const QString &n) { return shared->reservedFiles.contains(n); });
        shared->reservedFiles.insert(fileName);
    }
    row.file = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    row.read.fileName = row.file;

    // The page store of this logger, found by its serial whatever the port.
    const DownloadStore store = loggerStore(options.appFolder, a);
    StoredPages stored(plan.record_length, plan.records_per_page);
    const StoredPages geometry = stored;
    if (options.read.newOnly || options.read.store) {
        // The loaded pages are used only when the store holds pages of the plan's record length
        // and records per page. Otherwise reading starts from an empty set.
        if (store.load(stored) != DownloadStore::Loaded::Pages || !stored.sameGeometry(geometry))
            stored = geometry;
    }

    // QSaveFile writes aside. commit() puts the file in place, and cancelWriting() leaves nothing
    // behind.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        row.fileError = file.errorString();
        return end(step, FleetRow::State::Failed, FleetRow::Detail::FileError);
    }
    std::unique_ptr<RecordExporter> exporter;
    DataChecker checker{options.read.checks, DataChecker::Measure::VerdictOnly};
    const ExportOptions exportOptions = options.read.exportOptions ? options.read.exportOptions() : ExportOptions();
    qint64 records = 0;

    DownloadRequest request;
    request.raiseSpeed = !options.read.keepSpeed;
    request.speedIndex = options.read.speedIndex;
    request.recordByRecord = options.read.slowRead;
    request.confirmEveryPage = options.read.confirmEveryPage;
    request.usedMemoryOnly = options.read.usedMemoryOnly;
    // Known pages are handed to the download only for a new-only read with something stored.
    request.stored = options.read.newOnly && !stored.isEmpty() ? &stored : nullptr;

    DownloadSink sink;
    // The exporter is created only when the download reports its plan. No exporter afterwards
    // means nothing was read.
    sink.begin = [&](const DownloadPlan &p) {
        const ExportContext context =
            downloadExportContext(p, a, fileName, options.read.separator, options.read.checks);
        exporter = std::make_unique<RecordExporter>(exportFormatForFileName(fileName).format, &file, context,
                                                    RecordExporter::fixedOptions(exportOptions));
        exporter->writeHeader();
    };
    sink.record = [&](const quint8 *data) {
        ++records;
        exporter->addRecord(data);
        if (options.read.checks.any())
            checker.check(exporter->lastRecord().values);
    };
    sink.progress = [&](const DownloadProgress &p) {
        if (p.event != DownloadEngine::Event::PageDone)
            return;
        row.pagesDone = p.page + 1;
        // The expected count never drops below the pages done, so the read share stays at most
        // one.
        row.pagesExpected = std::max(p.pagesExpected, row.pagesDone);
        post();
    };
    const DownloadOutcome d = session->download(request, sink);
    if (!exporter) { // nothing was read: no file
        file.cancelWriting();
        // Only a lost port clears the connection. The failure already skips the later steps.
        connected = !(d.kind == DownloadOutcome::Kind::PortLost);
        return end(step, FleetRow::State::Failed, d.kind == DownloadOutcome::Kind::PortLost ? FleetRow::Detail::PortLost : FleetRow::Detail::NoAnswer);
    }
    exporter->writeFooter();
    const bool flushed = exporter->flush();
    const QString why = flushed ? QString() : exporter->errorString();
    exporter.reset();
    bool written = false;
    // The commit is tried only after a successful flush. The exporter's error is preferred over
    // the file's.
    if (flushed && file.commit()) {
        written = true;
    } else {
        row.fileError = why.isEmpty() ? file.errorString() : why;
        file.cancelWriting();
    }
    {
        QMutexLocker lock(&shared->mutex);
        // The reservation ends whether the file was committed or dropped.
        shared->reservedFiles.remove(fileName);
    }

    row.pagesFromLogger = d.result.pagesFromLogger;
    row.pagesFromStore = d.result.pagesFromStore;
    if (written) {
        row.records = records;
        row.read.datapoints = records;
        row.read.pages = d.result.pagesDone;
        row.read.checks = options.read.checks;
        row.read.checkCounts = checker.counts();
        row.pagesDone = d.result.pagesDone;
        // Expected is set to done so the read counts as whole.
        row.pagesExpected = d.result.pagesDone;
    } else {
        row.read.fileName.clear();
    }
    row.read.stopped = d.kind == DownloadOutcome::Kind::Stopped;

    // The store keeps what was read; a shorter read that agrees with it leaves it.
    if (options.read.store && !d.result.pages.isEmpty()) {
        // The read counts as whole only when the download finished well and the file was written.
        // pagesToStore may give nothing, and then the store stays as it was.
        const bool whole = d.ok() && written;
        if (const std::optional<StoredPages> next =
                pagesToStore(stored, d.result.pages, whole, connection.identity.memoryPages))
            store.save(*next);
    }

    // An unwritten file fails the step even when the download itself completed.
    if (!written)
        return end(step, FleetRow::State::Failed, FleetRow::Detail::FileError);
    switch (d.kind) {
    case DownloadOutcome::Kind::Complete: return end(step, FleetRow::State::Done);
    case DownloadOutcome::Kind::Stopped: return end(step, FleetRow::State::Stopped, FleetRow::Detail::Stopped);
    case DownloadOutcome::Kind::PortLost: connected = false; return end(step, FleetRow::State::Failed, FleetRow::Detail::PortLost);
    default: return end(step, FleetRow::State::Failed, FleetRow::Detail::ReadError);
    }
}

bool FleetRun::Worker::erase()
{
    const int step = BatchRun::EraseData;
    const EraseOutcome e = session->erase();
    if (e.ok()) {
        const SettingsImage::Block &a = connection.image.image_a;
        // The logger holds nothing of what was stored of it.
        DownloadStore(options.appFolder, blockSerial(a), fleetHardwareText(a)).clear();
        return end(step, FleetRow::State::Done);
    }
    // TooShort is reported only when the logger did answer; every other failure is
    // EraseUnconfirmed.
    if (e.kind == EraseOutcome::Kind::Done && e.result.outcome == EraseResult::Outcome::TooShort)
        return end(step, FleetRow::State::Failed, FleetRow::Detail::EraseTooShort);
    return end(step, FleetRow::State::Failed, FleetRow::Detail::EraseUnconfirmed);
}

bool FleetRun::Worker::writeSettings()
{
    const int step = BatchRun::WriteSettings;
    const Identity &id = connection.identity;
    // -2 is what addRow() set once serial numbers ran out.
    if (row.serialToWrite == -2)
        return end(step, FleetRow::State::Failed, FleetRow::Detail::NoSerialLeft);
    FleetSettings settings;
    {
        // One conversion per software version: the same values for every logger of it.
        QMutexLocker lock(&shared->mutex);
        const QString key = id.software.text() + QLatin1Char('/') + QString::number(id.model);
        auto it = shared->settings.find(key);
        if (it == shared->settings.end())
            it = shared->settings.insert(
                key, fleetSettingsFromFile(options.settingsFile, &id, options.batch.keepDeviceSpecifics));
        settings = *it;
    }
    if (!settings.ok()) {
        row.settingsProblem = settings.problem;
        return end(step, FleetRow::State::Failed, FleetRow::Detail::SettingsRefused);
    }
    WriteSettingsRequest request;
    request.values = settings.values;
    request.keepDeviceSpecifics = options.batch.keepDeviceSpecifics;
    // -1 keeps the logger's own serial.
    request.serial = row.serialToWrite;
    const WriteSettingsOutcome w = session->writeSettings(request);
    using K = WriteSettingsOutcome::Kind;
    switch (w.kind) {
    case K::Written:
        row.settingsSha256 = BatchReport::settingsDigest(w.writtenA, w.writtenB);
        // The new serial is what the served set and the report see.
        if (row.serialToWrite >= 0)
            row.serial = row.serialToWrite;
        return end(step, FleetRow::State::Done);
    case K::CompareMismatch: return end(step, FleetRow::State::Failed, FleetRow::Detail::CompareMismatch);
    case K::NoAnswer: return end(step, FleetRow::State::Failed, FleetRow::Detail::WriteNoAnswer);
    case K::SettingsUnreadable: return end(step, FleetRow::State::Failed, FleetRow::Detail::SettingsUnreadable);
    case K::PortLost:
    case K::NotConnected: connected = false; return end(step, FleetRow::State::Failed, FleetRow::Detail::PortLost);
    case K::Busy: return end(step, FleetRow::State::Failed, FleetRow::Detail::WriteNoAnswer);
    }
    // Reached only for a kind outside the enum.
    return false;
}

// --- The run, on its owner's thread ---------------------------------------------

FleetRun::FleetRun(FleetOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_shared(std::make_shared<Shared>())
{
    // A negative first serial gives out no serial numbers.
    m_nextSerial = m_options.firstSerial;
}

FleetRun::~FleetRun()
{
    // Whoever listened may be gone already; the report still gets every row.
    blockSignals(true);
    stop();
    m_waiting.clear();
    for (QThread *t : std::as_const(m_threads))
        t->wait();
    qDeleteAll(m_threads);
}

bool FleetRun::prepare(QString *problem)
{
    // Only when Write Settings is chosen is the file converted once, without a device, so its
    // problem is known before any row starts. The entries it skipped are kept in m_settingsNotes.
    if (!m_options.batch.writeSettings)
        return true;
    const FleetSettings s = fleetSettingsFromFile(m_options.settingsFile, nullptr, m_options.batch.keepDeviceSpecifics);
    m_settingsNotes = s.skipped;
    if (!s.ok() && problem)
        *problem = s.problem;
    return s.ok();
}

std::array<bool, 5> FleetRun::chosenSteps() const
{
    std::array<bool, 5> chosen{};
    for (int i = 0; i < 5; ++i)
        chosen[i] = m_options.batch.runs(i);
    return chosen;
}

QString FleetRun::reportPath() const
{
    const QString folder = m_options.batch.folder.isEmpty() ? m_options.appFolder : m_options.batch.folder;
    // The report sits in the batch folder, else the application folder, under a fixed name.
    return QDir(folder).filePath(QLatin1String(BatchReport::kFileName));
}

bool FleetRun::busy() const
{
    // Counts rows still waiting as well as running workers.
    return m_running > 0 || !m_waiting.isEmpty();
}

int FleetRun::addRow(const QString &port)
{
    FleetRow row;
    row.port = port;
    row.started = QDateTime::currentDateTimeUtc();
    // A serial is set aside for each new row only when settings are written and a first serial was
    // given.
    if (m_options.batch.writeSettings && m_nextSerial >= 0) {
        // Given out in order and never twice, also when the write fails.
        if (m_nextSerial > 0xFFFF) {
            row.serialToWrite = -2;
        } else {
            row.serialToWrite = m_nextSerial;
            ++m_nextSerial;
        }
    }
    m_rows << row;
    const int index = int(m_rows.size()) - 1;
    emit rowAdded(index);
    return index;
}

void FleetRun::start(const QStringList &ports)
{
    QStringList sorted = ports;
    sorted.removeDuplicates();
    // Duplicates go first. Sorting gives rows, and their serials, in port name order.
    std::sort(sorted.begin(), sorted.end());
    for (const QString &port : std::as_const(sorted))
        addPort(port);
    // With nothing started, for instance an empty list or a run already stopped, idle is emitted
    // at once.
    if (!busy())
        emit idle();
}

void FleetRun::addPort(const QString &port)
{
    // After stop() no new rows are made.
    if (m_stopping)
        return;
    {
        QMutexLocker lock(&m_shared->mutex);
        // A port offered again is no longer treated as lost.
        m_shared->gone.remove(port);
    }
    for (const FleetRow &r : std::as_const(m_rows))
        if (r.port == port && !r.finished)
            return; // being served
    const int row = addRow(port);
    m_waiting << row;
    launchWaiting();
}

void FleetRun::portGone(const QString &port)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->gone.insert(port);
}

void FleetRun::stop()
{
    m_stopping = true;
    // Reaches workers whose sessions are not registered yet.
    m_shared->stop = true;
    // The lock is held while stopping, so no session can be removed and destroyed meanwhile.
    QMutexLocker lock(&m_shared->mutex);
    for (LoggerSession *s : std::as_const(m_shared->sessions))
        s->stop();
    // Rows that never started end here, with nothing run.
    const QList<int> waiting = m_waiting;
    m_waiting.clear();
    // Released before update(), which emits signals and writes the report.
    lock.unlock();
    for (int i : waiting) {
        // Waiting rows end as Stopped without a step run. They were never in m_launched, so
        // m_running stays as it was.
        FleetRow r = m_rows[i];
        r.detail = FleetRow::Detail::Stopped;
        r.finished = true;
        update(i, r, -1);
    }
}

void FleetRun::launchWaiting()
{
    // A jobs value of zero or less means no limit.
    while (!m_waiting.isEmpty() && (m_options.jobs <= 0 || m_running < m_options.jobs))
        launch(m_waiting.takeFirst());
}

void FleetRun::launch(int index)
{
    ++m_running;
    m_launched.insert(index);
    // The worker gets a copy of the row. The shared pointer captured by the thread keeps it alive
    // until run() returns.
    auto worker = std::make_shared<Worker>(Worker{this, index, m_rows[index], m_options, m_shared, {}, {}, false});
    QThread *thread = QThread::create([worker] { worker->run(); });
    thread->setObjectName(QStringLiteral("FleetRow"));
    // Threads are kept until the destructor waits for and deletes them.
    m_threads << thread;
    thread->start();
}

void FleetRun::update(int index, const FleetRow &values, int finishedStep)
{
    // A finished row is final: later posts for it are dropped, including those from a worker whose
    // row stop() already ended.
    if (index < 0 || index >= m_rows.size() || m_rows[index].finished)
        return;
    m_rows[index] = values;
    emit rowChanged(index);
    if (finishedStep >= 0)
        emit stepFinished(index, finishedStep);
    if (!values.finished)
        return;
    appendReport(values);
    // Only a launched row frees a worker slot.
    if (m_launched.remove(index))
        --m_running;
    emit rowFinished(index);
    // The freed slot goes to the next waiting row before idle is considered.
    launchWaiting();
    if (!busy())
        emit idle();
}

void FleetRun::appendReport(const FleetRow &row)
{
    const QString path = reportPath();
    // Creates the report's folder if needed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    // A failed append does not stop the run. The message is kept in m_reportErrors.
    if (!BatchReport::append(path, FleetText::record(row), &error))
        m_reportErrors << QStringLiteral("The batch report could not be written to %1: %2").arg(path, error);
}

} // namespace trovik
