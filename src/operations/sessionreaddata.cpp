#include "operations/sessionreaddata.h"

#include "operations/preferences.h"
#include "retrieval/downloadplan.h"
#include "retrieval/downloadstore.h"
#include "retrieval/exportformats.h"
#include "retrieval/recordexporter.h"
#include "operations/loggerstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace trovik {

ReadDataOptions readDataOptionsFor(const Preferences &preferences, const Identity &identity)
{
    ReadDataOptions o = readDataOptions(preferences);
    const Capabilities caps = capabilitiesFor(identity, false);
    if (!caps.pageReads)
        o.slowRead = true;
    if (identity.software.below("5.0"))
        o.usedMemoryOnly = false;
    return o;
}

Notice fastReadQuestion()
{
    return {QStringLiteral("Currently slow data read mode is set (Setup -> Page Read command disabled), but device "
                           "SW supports faster mode. Turn fast read mode on?"),
            QStringLiteral("Data Read Acceleration"), Prompts::Icon::Question};
}

bool readsPages(const ReadDataOptions &options, const Capabilities &caps,
                const std::function<bool(const Notice &)> &askFastRead)
{
    if (!options.slowRead)
        return caps.pageReads;
    return caps.offerFastRead && options.offerFastRead && askFastRead && askFastRead(fastReadQuestion());
}

bool finishExportFile(RecordExporter &exporter, QSaveFile &file, ReadDataResult &result)
{
    exporter.writeFooter();
    const ExportWriter::LeftOut leftOut = exporter.writer().leftOut();
    result.leftOutStatus = leftOut.status;
    result.leftOutUntimed = leftOut.untimed;
    const bool flushed = exporter.flush();
    const QString why = flushed ? QString() : exporter.errorString();
    if (flushed && file.commit()) {
        result.fileWritten = true;
        return true;
    }
    // Never call this a success.
    result.fileError = why.isEmpty() ? file.errorString() : why;
    file.cancelWriting();
    return false;
}

namespace {

// One run: lives until its end is handed over. The file and the exporter are
// used on the session's thread while the download runs, then here.
struct SessionReadRun
{
    SessionReadData setup;
    ConnectOutcome connection;
    DownloadPlan plan;
    SessionReadDataEnd end;
    QPointer<QObject> home;

    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<RecordExporter> exporter;
    std::unique_ptr<DataChecker> checker;
    std::unique_ptr<DownloadStore> store;
    StoredPages stored;
    ReadDataProgress progress;
    QElapsedTimer clock;
    bool readError = false;

    // Runs `fn` on the caller's thread, where the progress and the log go.
    void onHome(std::function<void()> fn)
    {
        if (home)
            QMetaObject::invokeMethod(home.data(), std::move(fn), Qt::QueuedConnection);
    }
    void log(const QString &line)
    {
        if (setup.log)
            onHome([log = setup.log, line] { log(line); });
    }
    void report()
    {
        progress.seconds = clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0;
        if (setup.progress)
            onHome([show = setup.progress, p = progress] { show(p); });
    }
    void setStatus(const QString &text)
    {
        progress.status = text;
        report();
    }

    bool openFile();
    void loadStore();
    void onProgress(const DownloadProgress &p);
    void finishFile(const DownloadOutcome &d);
    void updateStore(const DownloadOutcome &d);
    DownloadSink sink();
};

bool SessionReadRun::openFile()
{
    file = std::make_unique<QSaveFile>(end.result.fileName);
    if (!file->open(QIODevice::WriteOnly)) {
        end.result.fileError = file->errorString();
        file.reset();
        return false;
    }
    return true;
}

void SessionReadRun::loadStore()
{
    const SettingsImage::Block &a = connection.image.image_a;
    stored = StoredPages(plan.record_length, plan.records_per_page);
    end.result.newOnly = setup.options.newOnly;
    if (!setup.options.newOnly && !setup.options.store)
        return;
    store = std::make_unique<DownloadStore>(loggerStore(setup.appFolder, a));
    QString why;
    if (store->load(stored, &why) == DownloadStore::Loaded::Damaged)
        log(QStringLiteral("Stored pages of logger %1 are damaged (%2) and were ignored").arg(blockSerial(a)).arg(why));
    // Pages of another record layout (the software changed) say nothing here.
    if (!stored.sameGeometry(StoredPages(plan.record_length, plan.records_per_page)))
        stored = StoredPages(plan.record_length, plan.records_per_page);
}

// What the engine reports while it reads, as the progress window shows it.
void SessionReadRun::onProgress(const DownloadProgress &p)
{
    using E = DownloadEngine::Event;
    end.result.pagesFromLogger = p.pagesFromLogger;
    end.result.pagesFromStore = p.pagesFromStore;
    progress.bytesReceived = p.bytesReceived;
    progress.datapoints = p.datapoints;
    if (p.event == E::PageStarted && !clock.isValid()) {
        clock.start();
        progress.pagesExpected = p.pagesExpected;
    }
    switch (p.event) {
    case E::PageStarted:
        progress.page = p.page;
        break;
    case E::MemoryChanged:
        end.result.memoryChanged = true;
        log(readDataStatusText(p.event, p.page, p.tries, false));
        break;
    case E::PageDone:
        if (p.errorPage >= 0) {
            setStatus(readDataStatusText(p.event, p.page, p.tries, true));
            // A pulled cable is logged once at the end, with what was kept.
            if (!p.portLost)
                log(QStringLiteral("Error reading data to file"));
        }
        progress.pagesDone = p.page + 1;
        report();
        return;
    default:
        break;
    }
    setStatus(readDataStatusText(p.event, p.page, p.tries, false));
}

// The file completed (or given up) and the store kept.
void SessionReadRun::finishFile(const DownloadOutcome &d)
{
    ReadDataResult &r = end.result;
    const bool lost = d.kind == DownloadOutcome::Kind::PortLost;
    readError = d.result.readError() || lost || d.kind == DownloadOutcome::Kind::NotConnected
                || d.kind == DownloadOutcome::Kind::Busy;
    r.stopped = d.kind == DownloadOutcome::Kind::Stopped;
    r.speedKept = d.speedKept;
    r.pagesFromLogger = d.result.pagesFromLogger;
    r.pagesFromStore = d.result.pagesFromStore;
    const qint64 datapoints = progress.datapoints;
    // The number of pages was an estimate: a read that reached the end of the
    // data is complete, and the progress says so.
    if (!readError && !r.stopped && progress.pagesDone > 0) {
        progress.pagesExpected = progress.pagesDone;
        report();
    }
    if (exporter) {
        if (!finishExportFile(*exporter, *file, r))
            readError = true;
        exporter.reset();
        file.reset();
        if (r.fileWritten && !(readError && lost))
            log(r.stopped ? stoppedReadLogLine(datapoints) : QStringLiteral("Read data to file completed"));
        updateStore(d);
        report(); // the file is finished
    } else if (file) {
        // The download never began: nothing to write a file of.
        file->cancelWriting();
        file.reset();
        readError = true;
    }
    if (readError && lost) {
        end.lostOutcome = readEndedEarlyText(r.fileWritten, datapoints, r.fileName);
        log(QStringLiteral("Read data ended early, the logger was disconnected: %1 datapoints kept").arg(datapoints));
    }
    r.datapoint_count = datapoints;
    r.checks = setup.options.checks;
    r.checkCounts = checker->counts();
    end.ok = !readError;
}

// The store keeps what was read and checked: after a whole run the pages it
// went through; after a stopped or failed one the stored pages stay when the
// pages read agree with them and are fewer.
void SessionReadRun::updateStore(const DownloadOutcome &d)
{
    if (!store || !setup.options.store)
        return;
    const bool whole = !readError && !end.result.stopped && end.result.fileWritten;
    const std::optional<StoredPages> next =
        pagesToStore(stored, d.result.pages, whole, connection.identity.memoryPages);
    if (!next)
        return;
    QString error;
    if (!store->save(*next, &error))
        log(QStringLiteral("Stored pages of logger %1 could not be saved: %2")
                .arg(blockSerial(connection.image.image_a))
                .arg(error));
}

// Where the session hands the plan, the records, the progress and the end.
DownloadSink SessionReadRun::sink()
{
    DownloadSink sink;
    sink.begin = [this](const DownloadPlan &plan) {
        const ExportContext context = downloadExportContext(plan, connection.image.image_a, end.result.fileName,
                                                            setup.options.separator, setup.options.checks);
        exporter =
            std::make_unique<RecordExporter>(exportFormatForFileName(context.fileName).format, file.get(),
                                             context, setup.options.exportOptions);
        exporter->writeHeader();
    };
    sink.record = [this](const quint8 *data) {
        if (!exporter)
            return;
        exporter->addRecord(data);
        if (setup.options.checks.any())
            checker->check(exporter->lastRecord().values);
    };
    sink.progress = [this](const DownloadProgress &p) { onProgress(p); };
    sink.end = [this](const DownloadOutcome &d) { finishFile(d); };
    return sink;
}

} // namespace

void SessionReadData::start(LoggerSession &session, const ConnectOutcome &connection, QObject *context,
                            std::function<void(const SessionReadDataEnd &)> done) const
{
    auto run = std::make_shared<SessionReadRun>();
    run->setup = *this;
    run->connection = connection;
    run->home = context;
    const SettingsImage::Block &a = connection.image.image_a;
    run->plan = DownloadPlan::forDevice(connection.identity.software, a[11]);
    run->checker = std::make_unique<DataChecker>(options.checks, DataChecker::Measure::VerdictOnly);
    ReadDataResult &r = run->end.result;
    r.fileName = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    if (log) {
        log(QStringLiteral("Read data of ") + QString::number(blockSerial(a)));
        log(QStringLiteral("Read data to file: ") + r.fileName);
    }
    run->setStatus(QStringLiteral("Waiting"));
    // The old file stays in place until the run ends: a failed or stopped
    // download must not cost the user a good file of the same name.
    if (!run->openFile()) {
        run->end.ok = false;
        QMetaObject::invokeMethod(
            context, [run, done = std::move(done)] { done(run->end); }, Qt::QueuedConnection);
        return;
    }
    run->loadStore();

    DownloadRequest request;
    request.raiseSpeed = !options.keepSpeed;
    request.speedIndex = options.speedIndex;
    request.recordByRecord = !pageReads;
    request.confirmEveryPage = options.confirmEveryPage;
    request.usedMemoryOnly = options.usedMemoryOnly;
    request.stored = options.newOnly && !run->stored.isEmpty() ? &run->stored : nullptr;
    request.lowSpeedForFewNewPages = true;

    const DownloadSink sink = run->sink();
    session.downloadAsync(request, sink, context, [run, done = std::move(done)](const DownloadOutcome &d) {
        // A download that never began (busy, not connected) finished nothing.
        if (run->file)
            run->finishFile(d);
        run->end.download = d;
        done(run->end);
    });
}

} // namespace trovik
