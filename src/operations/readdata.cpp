#include "operations/readdata.h"
#include "operations/controls/preferenceoptions.h"

#include "operations/controlmodel.h"
#include "common/textnum.h"
#include "common/waits.h"
#include "device/devicequeries.h"
#include "files/freefilename.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/loggerstore.h"
#include "operations/sessionreaddata.h"
#include "retrieval/downloadengine.h"
#include "retrieval/downloadplan.h"
#include "retrieval/downloadstore.h"
#include "retrieval/exportformats.h"
#include "retrieval/recordexporter.h"
#include "settings/devicename.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <memory>

namespace trovik {

namespace {

using Icon = Prompts::Icon;

// One run, from the preparation to the end steps.
class ReadDataRun
{
public:
    ReadDataRun(AppContext &c, const ReadDataOptions &options)
        : c(c), link(*c.link), options(options), form(c.readDataForm ? *c.readDataForm : m_ownForm)
    {
        if (!c.readDataForm)
            defineReadDataControls(m_ownForm);
    }

    // The main window disabled, the read mode settled (the offer of the
    // fast read included), the run's values reset.
    void begin();
    // Everything after the file is chosen; an empty name ends the run.
    ReadDataResult toFile(const QString &chosen);
    // The same with the exchanges on the thread of `worker`: returns at once,
    // the window goes on with its own events, and `done` is called on this
    // thread at the end. The run must live until then.
    void toFileOn(QObject *worker, const QString &chosen, std::function<void(const ReadDataResult &)> done);

private:
    bool prepare(const QString &chosen);
    void makeEngine();
    // The part that talks to the logger: the speed, the file, the pages, the
    // file finished and the speed back to 9600.
    void exchanges();
    void raiseSpeed();
    bool openFile();
    void pageLoop();
    void loadStoredPages();
    void onEvent(DownloadEngine::Event event, int page, int tries);
    void updateStore();
    void finishFile();
    void endSteps();

    // Runs `fn` on the thread the run was made on, and waits for it: the
    // windows, the prompts, the shell and the event log live there.
    void onHome(const std::function<void()> &fn)
    {
        if (QThread::currentThread() == m_home.thread())
            fn();
        else
            QMetaObject::invokeMethod(&m_home, fn, Qt::BlockingQueuedConnection);
    }
    void setForm(const QString &name, const QString &text)
    {
        onHome([&] { form.setText(name, text); });
    }
    void log(const QString &line)
    {
        onHome([&] { c.write_log(line); });
    }
    void say(const QString &text)
    {
        onHome([&] { c.prompts->message(text); });
    }
    void setStatus(const QString &text)
    {
        onHome([&] {
            form.setText(QStringLiteral("Text_Status"), text);
            report();
        });
    }
    void report()
    {
        onHome([&] {
            progress.status = form.text(QStringLiteral("Text_Status"));
            progress.datapoints = datapoint_count;
            progress.seconds = loopClock.isValid() ? loopClock.nsecsElapsed() / 1e9 : 0;
            c.shell->readDataProgress(progress);
        });
    }
    void mainEnabled(bool on)
    {
        c.shell->setMainWindowEnabled(on);
    }

    AppContext &c;
    DeviceLink &link;
    const ReadDataOptions options;
    ControlModel m_ownForm{QStringLiteral("Form_ReadData")};
    ControlModel &form;
    // Lives on the thread the run was made on.
    QObject m_home;
    bool opened = false;
    // Set when the port went away during the read: the message that says so.
    QString lostOutcome;

    // Run values.
    ReadDataResult result;
    bool page_read_mode = true;
    bool read_error = false;
    int lossesBefore = 0;
    qint64 datapoint_count = 0;
    DownloadPlan plan;
    QString fileName;
    ExportFormat export_format = ExportFormat::Csv;
    // Records without a check byte, and Setup asks to confirm every page.
    bool confirmEveryPage = false;
    // The logger exchange; made once the run's values are known.
    std::unique_ptr<DownloadEngine> engine;

    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<RecordExporter> exporter;
    // Counts what the data checks flag, whatever the format.
    DataChecker checker{options.checks, DataChecker::Measure::VerdictOnly};
    // The records read, kept for "Show Track" (a full logger holds some 23 MB).
    bool keepRecords = false;
    QByteArray records;
    ReadDataProgress progress;
    QElapsedTimer loopClock;

    // "Only new data": the pages of earlier downloads of this logger, which
    // the engine checks and takes instead of asking the logger, and every
    // whole page this run went through, for the store.
    std::unique_ptr<DownloadStore> store;
    StoredPages stored;
    StoredPages pagesRead;
};

ReadDataResult ReadDataRun::toFile(const QString &chosen)
{
    if (!prepare(chosen)) {
        mainEnabled(true);
        return result;
    }
    makeEngine();
    loadStoredPages();
    exchanges();
    endSteps();
    return result;
}

void ReadDataRun::toFileOn(QObject *worker, const QString &chosen, std::function<void(const ReadDataResult &)> done)
{
    if (!prepare(chosen)) {
        mainEnabled(true);
        done(result);
        return;
    }
    makeEngine();
    loadStoredPages();
    QThread *home = m_home.thread();
    link.moveAllToThread(worker->thread());
    QMetaObject::invokeMethod(worker, [this, home, done = std::move(done)]() mutable {
        exchanges();
        link.moveAllToThread(home);
        QMetaObject::invokeMethod(&m_home, [this, done = std::move(done)] {
            endSteps();
            done(result);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void ReadDataRun::exchanges()
{
    raiseSpeed();
    opened = openFile();
    if (opened)
        pageLoop();
    finishFile();
    engine->finish();
}

void ReadDataRun::begin()
{
    mainEnabled(false);

    const Capabilities caps = c.capabilities();
    // The Setup option is not changed, so the run keeps its own copy.
    page_read_mode = c.logger.page_read_mode;
    if (options.slowRead) {
        page_read_mode = false;
        const Notice question = fastReadQuestion();
        if (caps.offerFastRead && options.offerFastRead
            && c.prompts->askYesNo(question.text, question.title, question.icon))
            page_read_mode = true;
    }

    c.stop_requested = false;
    read_error = false;
    const auto &a = c.logger.image.image_a;
    plan = DownloadPlan::forDevice(c.logger.identity.software, a[11]);
    confirmEveryPage = !plan.checksum_present && options.confirmEveryPage;
    lossesBefore = link.portLossCount();
}

bool ReadDataRun::prepare(const QString &chosen)
{
    if (chosen.isEmpty())
        return false;
    fileName = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    result.fileName = fileName;
    const auto &a = c.logger.image.image_a;

    c.write_log(QStringLiteral("Read data of ") + QString::number(blockSerial(a)));
    c.write_log(QStringLiteral("Read data to file: ") + fileName);
    export_format = exportFormatForFileName(fileName).format;

    form.setText(QStringLiteral("Text_Filename"), fileName.right(80));
    form.setText(QStringLiteral("Text_Datapoints"), QStringLiteral("0"));
    // The format written, by name: the file's last letters say nothing for
    // endings longer than three ("geojson") or names the format does not own.
    form.setText(QStringLiteral("Text_Format"), QString::fromLatin1(exportFormatForFileName(fileName).name).toUpper());
    form.setText(QStringLiteral("Text_Source"), QString());
    setStatus(QStringLiteral("Waiting"));
    c.shell->showReadDataWindow(true);
    return true;
}

// The logger exchange of this run, reporting to the window and the file.
void ReadDataRun::makeEngine()
{
    DownloadEngine::Events events;
    events.event = [this](DownloadEngine::Event e, int page, int tries) { onEvent(e, page, tries); };
    events.record = [this](const quint8 *data) {
        ++datapoint_count;
        exporter->addRecord(data);
        if (options.checks.any())
            checker.check(exporter->lastRecord().values);
        if (keepRecords)
            records.append(reinterpret_cast<const char *>(data), plan.record_length);
    };
    events.stopRequested = [this] { return c.stop_requested.load(); };
    DownloadOptions download;
    download.plan = plan;
    download.pageReadMode = page_read_mode;
    download.confirmEveryPage = confirmEveryPage;
    download.memUsed = c.queries->mem_used;
    download.memTotal = c.queries->mem_total;
    download.lastPage = lastDownloadPage(download.memUsed, download.memTotal, options.usedMemoryOnly);
    engine = std::make_unique<DownloadEngine>(link, download, std::move(events));
}

void ReadDataRun::raiseSpeed()
{
    // Only what is new, and little of it: a few pages at 9600 baud take less
    // time than changing the speed there and back.
    if (engine->options().stored && !options.keepSpeed) {
        const int pages = newOnlyPagesFromLogger(stored.pageCount(), c.queries->mem_used, c.queries->mem_total);
        if (pages >= 0 && !speedChangePays(pages, plan, options.speedIndex)) {
            engine->keepLowSpeed();
        }
    }
    engine->begin(!options.keepSpeed, options.speedIndex);
}

bool ReadDataRun::openFile()
{
    // The old file stays in place until the run ends: a failed or stopped
    // download must not cost the user a good file of the same name.
    file = std::make_unique<QSaveFile>(fileName);
    if (!file->open(QIODevice::WriteOnly)) {
        result.fileError = file->errorString();
        file.reset();
        say(QStringLiteral("File error occured"));
        read_error = true;
        return false;
    }
    const ExportContext context =
        downloadExportContext(plan, c.logger.image.image_a, fileName, options.separator, options.checks);
    exporter = std::make_unique<RecordExporter>(export_format, file.get(), context, options.exportOptions);
    exporter->writeHeader();
    read_error = false;
    datapoint_count = 0;
    onHome([this] { keepRecords = c.shell->canShowTrack() && c.batch_state == BatchState::Idle; });
    return true;
}

void ReadDataRun::pageLoop()
{
    const DownloadOptions &asked = engine->options();
    progress.pagesExpected = expectedDownloadPages(asked.memUsed, asked.memTotal, asked.lastPage,
                                                   plan.records_per_page);
    progress.pagesDone = 0;

    const QMetaObject::Connection counting = QObject::connect(
        &link, &DeviceLink::bytesReceived, &link, [this](int n) { progress.bytesReceived += n; });
    loopClock.start();

    const DownloadResult read = engine->readPages();
    result.speedKept = engine->keptLowSpeed();
    read_error = read.readError();
    pagesRead = read.pages;
    result.pagesFromLogger = read.pagesFromLogger;
    result.pagesFromStore = read.pagesFromStore;
    result.stopped = read.outcome == DownloadResult::Outcome::Stopped;
    // The number of pages was an estimate: a read that reached the end of the
    // data is complete, and the progress says so.
    if (!read_error && !c.stop_requested && progress.pagesDone > 0) {
        progress.pagesExpected = progress.pagesDone;
        report();
    }
    QObject::disconnect(counting);
}

// What the engine reports while it reads, as the progress window and the
// event log show it.
void ReadDataRun::onEvent(DownloadEngine::Event event, int page, int tries)
{
    using E = DownloadEngine::Event;
    const DownloadResult &now = engine->result();
    result.pagesFromLogger = now.pagesFromLogger;
    result.pagesFromStore = now.pagesFromStore;
    switch (event) {
    case E::RaisingSpeed:
    case E::SpeedRaised:
    case E::SpeedRaiseFailed:
    case E::PageReplyRejected:
    case E::Retry:
        setStatus(readDataStatusText(event, page, tries));
        break;
    case E::PageStarted:
        progress.page = page;
        setForm(QStringLiteral("Text_Datapoints"), QString::number(datapoint_count));
        setStatus(readDataStatusText(event, page, tries));
        break;
    case E::MemoryChanged: {
        result.memoryChanged = true;
        const QString text = readDataStatusText(event, page, tries);
        setForm(QStringLiteral("Text_Source"), text);
        setStatus(text);
        log(text);
        break;
    }
    case E::PageDone:
        if (now.errorPage >= 0) {
            setStatus(readDataStatusText(event, page, tries, true));
            // A pulled cable is logged once at the end, with what was kept.
            if (!link.portLost())
                log(QStringLiteral("Error reading data to file"));
        }
        progress.pagesDone = page + 1;
        if (now.fromStore)
            setForm(QStringLiteral("Text_Source"), pagesSourceText(now.pagesFromLogger, now.pagesFromStore));
        report();
        break;
    }
}

// "Only new data": the store of this logger is loaded for the engine to
// check against page 0 and the last stored page; it is also loaded when
// only the store is to be kept up to date.
void ReadDataRun::loadStoredPages()
{
    pagesRead = StoredPages(plan.record_length, plan.records_per_page);
    const bool wanted = options.newOnly;
    result.newOnly = wanted;
    if (!wanted && !options.store)
        return;
    store = std::make_unique<DownloadStore>(loggerStore(c.appFolder, c.logger.image.image_a));
    QString why;
    if (store->load(stored, &why) == DownloadStore::Loaded::Damaged)
        c.write_log(QStringLiteral("Stored pages of logger %1 are damaged (%2) and were ignored")
                        .arg(blockSerial(c.logger.image.image_a))
                        .arg(why));
    // Pages of another record layout (the software changed) say nothing here.
    if (!stored.sameGeometry(pagesRead))
        stored = StoredPages(plan.record_length, plan.records_per_page);
    engine->setStored(wanted && !stored.isEmpty() ? &stored : nullptr);
}

// The store keeps what was read and checked: after a whole run the pages it
// went through; after a stopped or failed one the stored pages stay when the
// pages read agree with them and are fewer.
void ReadDataRun::updateStore()
{
    if (!store || !options.store)
        return;
    const bool whole = !read_error && !c.stop_requested && result.fileWritten;
    const std::optional<StoredPages> next = pagesToStore(stored, pagesRead, whole, c.queries->mem_total);
    if (!next)
        return;
    QString error;
    if (!store->save(*next, &error))
        log(QStringLiteral("Stored pages of logger %1 could not be saved: %2")
                        .arg(blockSerial(c.logger.image.image_a))
                        .arg(error));
}

// The file completed (or given up) and the store kept, before the line goes
// back to 9600: a program ended during that exchange leaves the file whole.
void ReadDataRun::finishFile()
{
    if (opened) {
        if (!finishExportFile(*exporter, *file, result)) {
            say(QStringLiteral("File error occured"));
            read_error = true;
        }
        exporter.reset();
        file.reset();
        if (result.fileWritten && !(read_error && link.portLost()))
            log(result.stopped ? stoppedReadLogLine(datapoint_count)
                               : QStringLiteral("Read data to file completed"));
        updateStore();
        report(); // the file is finished
    }
    // The cable pulled: not a matter of settings. The file keeps what was read;
    // the one message says so together with the disconnect.
    if (read_error && link.portLost()) {
        lostOutcome = readEndedEarlyText(result.fileWritten, datapoint_count, fileName);
        log(QStringLiteral("Read data ended early, the logger was disconnected: %1 datapoints kept")
                .arg(datapoint_count));
    }
    result.datapoint_count = datapoint_count;
    result.checks = options.checks;
    result.checkCounts = checker.counts();
    setForm(QStringLiteral("Text_Datapoints"), QString::number(datapoint_count));
}

// What the user is told, once the line is back at 9600.
void ReadDataRun::endSteps()
{
    if (read_error && lostOutcome.isEmpty())
        c.prompts->message(readDataErrorText(),
                           QStringLiteral("Error!"), Icon::Information);
    bool showTrack = false;
    if (!read_error && c.batch_state == BatchState::Idle) {
        QString text = QStringLiteral("Completed!\r\n\r\nNumber of datapoints read: ")
            + QString::number(datapoint_count);
        // A stopped read keeps its file, but the file is not the whole memory.
        if (result.stopped)
            text += QStringLiteral("\r\n\r\n") + stoppedReadText();
        const QStringList flagged = flaggedFixesLines(result.checks, result.checkCounts);
        if (!flagged.isEmpty())
            text += QStringLiteral("\r\n\r\n") + flagged.join(QStringLiteral("\r\n"));
        if (keepRecords && datapoint_count > 0)
            showTrack = c.prompts->messageWithChoice(text, QStringLiteral("Success!"), Icon::Information,
                                                     QStringLiteral("Show Track"));
        else
            c.prompts->message(text, QStringLiteral("Success!"), Icon::Information);
    }

    engine->release();
    c.shell->showReadDataWindow(false);
    mainEnabled(true);
    const bool lost = portLostDuring(c, lossesBefore, lostOutcome);
    result.ok = !read_error && !lost;
    // After the main window is back, so the track comes up in front of it.
    if (showTrack) {
        Track track = Track::fromRecords(plan.layout(), plan.speed_logged, plan.temperature_logged,
                                         std::move(records));
        track.deviceName = deviceNameOf(c.logger.image.image_a);
        track.serial = QString::number(blockSerial(c.logger.image.image_a));
        track.source = fileName;
        c.shell->showTrack(std::move(track));
    }
}

// The file of a press of the button: a batch run names it in its folder,
// else the save dialog asks. Empty: the dialog was cancelled.
QString chooseFile(AppContext &c, const QString &prefix)
{
    if (c.batch_state == BatchState::Running) {
        // Set Folder leaves the folder with its separator; until it is used the
        // application folder and CSV are taken.
        const QString folder = c.batchOptions.folder.isEmpty() ? c.appFolder : c.batchOptions.folder;
        const QString suffix = c.batchOptions.suffix.isEmpty() ? QStringLiteral(".csv") : c.batchOptions.suffix;
        // A second run on the same day must not replace the first run's file.
        return freeFileName(QDir::toNativeSeparators(folder), prefix, suffix);
    }
    Prompts::FileRequest request;
    request.title = QStringLiteral("Select Name and Format to save GPS Data");
    request.initialName = prefix;
    // The application folder is hidden on some systems: after the first
    // download the dialog opens where the user saved last.
    request.initialFolder = c.prefs->folderOr(Preferences::kDataFolder, c.appFolder);
    request.filter = exportDialogFilter();
    request.defaultExtension = QStringLiteral("csv");
    request.overwritePrompt = true;
    const QString fileName = c.prompts->saveFile(request).path;
    if (!fileName.isEmpty())
        c.prefs->remember(Preferences::kDataFolder, QFileInfo(fileName).absolutePath());
    return fileName;
}

} // namespace

void defineReadDataControls(ControlModel &form)
{
    using K = ControlModel::Kind;
    form.define(QStringLiteral("Text_Format"), K::Label);
    form.define(QStringLiteral("Text_Filename"), K::Label);
    form.define(QStringLiteral("Text_Datapoints"), K::Label);
    form.define(QStringLiteral("Text_Status"), K::Label, QStringLiteral("Waiting"));
    // Where the pages came from, when a run took some from this computer.
    form.define(QStringLiteral("Text_Source"), K::Label);
    form.define(QStringLiteral("Stop"), K::Button, QStringLiteral("Stop"));
}

void set_stop(AppContext &ctx)
{
    ctx.stop_requested = true;
}

ReadDataOptions readDataOptions(const Preferences &preferences)
{
    const ControlModel &prefs = preferences.model();
    ReadDataOptions o;
    o.separator = prefs.selected(QStringLiteral("Opt_Sepa")) == 0 ? ',' : ';';
    o.slowRead = prefs.checked(QStringLiteral("Check_No_Pageread"));
    o.confirmEveryPage = prefs.checked(QStringLiteral("Check_Confirm"));
    o.addSerial = prefs.checked(QStringLiteral("Check_Addserial"));
    o.addName = prefs.checked(QStringLiteral("Check_Addname"));
    o.speedIndex = prefs.selected(QStringLiteral("Speed"));
    o.usedMemoryOnly = prefs.checked(QStringLiteral("Check_usemem"));
    o.newOnly = prefs.checked(QStringLiteral("Check_Newonly"));
    o.exportOptions = liveExportOptions(preferences);
    o.checks = preferences.dataChecks();
    return o;
}

ReadDataResult readDataToFile(AppContext &ctx, const ReadDataOptions &options, const QString &fileName)
{
    ReadDataRun run(ctx, options);
    run.begin();
    return run.toFile(fileName);
}

namespace {

// The name the save dialog proposes, without folder and ending: the UTC
// date, after the logger's serial and name where the options ask for them.
QString readDataProposedName(const SettingsImage::Block &blockA, const ReadDataOptions &options, const QDate &today)
{
    return downloadFilePrefix(blockA, options.addSerial, options.addName, today);
}

ReadDataOptions buttonOptions(const AppContext &ctx)
{
    ReadDataOptions options = readDataOptions(*ctx.prefs);
    const BatchOptions &batch = ctx.batchOptions;
    if (ctx.batch_state == BatchState::Running && batch.namingGiven) {
        options.addSerial = batch.addSerial;
        options.addName = batch.addName;
    }
    return options;
}

} // namespace

ReadDataResult But_ReadData_Click(AppContext &ctx)
{
    const ReadDataOptions options = buttonOptions(ctx);
    ReadDataRun run(ctx, options);
    run.begin();
    const QDate today = ctx.queries->UTCTime().date();
    return run.toFile(chooseFile(ctx, readDataProposedName(ctx.logger.image.image_a, options, today)));
}

void But_ReadData_ClickOn(AppContext &ctx, QObject *worker, std::function<void(const ReadDataResult &)> done)
{
    const ReadDataOptions options = buttonOptions(ctx);
    auto run = std::make_shared<ReadDataRun>(ctx, options);
    run->begin();
    const QDate today = ctx.queries->UTCTime().date();
    const QString chosen = chooseFile(ctx, readDataProposedName(ctx.logger.image.image_a, options, today));
    ReadDataRun *const running = run.get();
    running->toFileOn(worker, chosen, [run, done = std::move(done)](const ReadDataResult &result) mutable {
        done(result);
        // Let go of the run after this call: it comes from the run's own object.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [gone = std::move(run)] {}, Qt::QueuedConnection);
    });
}

} // namespace trovik
