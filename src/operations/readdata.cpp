#include "operations/readdata.h"
#include "controls/preferenceoptions.h"

#include "common/controlmodel.h"
#include "common/textnum.h"
#include "common/waits.h"
#include "device/devicequeries.h"
#include "files/preferences.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/loggerstore.h"
#include "retrieval/downloadplan.h"
#include "retrieval/downloadstore.h"
#include "retrieval/exportformats.h"
#include "retrieval/pagescanner.h"
#include "retrieval/recordexporter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <memory>

namespace trovik {

namespace {

using Icon = Prompts::Icon;

struct SpeedStep {
    const char *command;
    const char *lineSettings;
};
// Setup's "Speed" option index 0, 1, 2.
constexpr SpeedStep kSpeeds[] = {
    {"BDHI\r\n", "38400,N,8,1"},
    {"BDH2\r\n", "57600,N,8,1"},
    {"BDH3\r\n", "115200,N,8,1"},
};
constexpr const char *kLowSpeed = "9600,N,8,1";
// 13 records of 19 bytes, or 11 of 23.
constexpr int kMaxRecordsPerPage = 13;
// A page this close after one that showed an error is read twice: the XOR
// check byte cannot see two changes that cancel, and a line that has just
// changed bytes may well do so again.
constexpr int kNoisyPages = 3;

// One press of the button, from the preparation to the end steps.
class ReadDataRun
{
public:
    explicit ReadDataRun(AppContext &c)
        : c(c), link(*c.link), prefs(c.prefs->model()), form(c.readDataForm ? *c.readDataForm : m_ownForm)
    {
        if (!c.readDataForm)
            defineReadDataControls(m_ownForm);
    }

    void run();

private:
    bool prepare();
    void raiseSpeed();
    bool openFile();
    void pageLoop();
    void readPage(int page, QByteArray &pageData);
    void takeRecords(const QByteArray &pageData);
    void checkStoredPages(int lastPage);
    bool newDataEnds(int page, const QByteArray &pageData) const;
    void updateStore();
    bool readRecord(int page, const QByteArray &address, int r, bool pageMode,
                    const QByteArray &pageReply, qsizetype &pagePos, quint8 *data, bool &empty);
    bool requestPage(const QByteArray &address, QByteArray &reply);
    bool failedAttempt(int page);
    bool needsConfirmation(int page) const;
    int confirmPage(int page, const QByteArray &address);
    void endSteps(bool fileOpened);

    void setStatus(const QString &text)
    {
        form.setText(QStringLiteral("Text_Status"), text);
        report();
    }
    void report()
    {
        progress.status = form.text(QStringLiteral("Text_Status"));
        progress.datapoints = datapoint_count;
        progress.seconds = loopClock.isValid() ? loopClock.nsecsElapsed() / 1e9 : 0;
        if (c.readDataProgress)
            c.readDataProgress(progress);
    }
    void mainEnabled(bool on)
    {
        if (c.setMainWindowEnabled)
            c.setMainWindowEnabled(on);
    }

    AppContext &c;
    DeviceLink &link;
    ControlModel &prefs;
    ControlModel m_ownForm{QStringLiteral("Form_ReadData")};
    ControlModel &form;

    // Run values.
    char field_separator = ',';
    bool page_read_mode = true;
    bool read_error = false;
    int retry_count = 0;
    int empty_run = 0;
    qint64 datapoint_count = 0;
    DownloadPlan plan;
    QString fileName;
    ExportFormat export_format = ExportFormat::Csv;

    // The records of the page in hand: they reach the file once the page is
    // done (and, on a noisy line, confirmed by a second read).
    struct PageRecord {
        quint8 data[kLongRecordBytes] = {};
        bool empty = false;
    };
    PageRecord pageRecords[kMaxRecordsPerPage];
    // The last page on which the line showed an error (a rejected page reply,
    // a failed record, a second read that disagreed).
    int lastNoisyPage = -kNoisyPages - 1;
    // Records without a check byte, and Setup asks to confirm every page.
    bool confirmEveryPage = false;

    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<RecordExporter> exporter;
    // The records read, kept for "Show Track" (a full logger holds some 23 MB).
    bool keepRecords = false;
    QByteArray records;
    ReadDataProgress progress;
    QElapsedTimer loopClock;

    // "Only new data": the pages of earlier downloads of this logger, which
    // of them this run takes instead of asking the logger (pages 1 up to
    // before the last stored one, once page 0 and the last stored page were
    // read again and agree), the pages read for the check, and every whole
    // page this run went through, for the store.
    std::unique_ptr<DownloadStore> store;
    StoredPages stored;
    bool fromStore = false;
    QHash<int, QByteArray> readAhead;
    StoredPages pagesRead;
};

void ReadDataRun::run()
{
    c.readData = ReadDataResult();
    if (!prepare()) {
        mainEnabled(true);
        return;
    }
    raiseSpeed();
    const bool opened = openFile();
    if (opened)
        pageLoop();
    endSteps(opened);
}

bool ReadDataRun::prepare()
{
    mainEnabled(false);
    field_separator = prefs.selected(QStringLiteral("Opt_Sepa")) == 0 ? ',' : ';';

    const QString sw = c.main->text(QStringLiteral("Text_SW"));
    // The Setup option is not changed, so the run keeps its own copy.
    page_read_mode = c.page_read_mode;
    if (prefs.checked(QStringLiteral("Check_No_Pageread"))) {
        page_read_mode = false;
        if (QString::compare(sw, QLatin1String("3.6")) > 0 && c.readDataOfferFastRead
            && c.prompts->askYesNo(QStringLiteral("Currently slow data read mode is set (Setup -> Page Read command "
                                                  "disabled), but device SW supports faster mode. Turn fast read "
                                                  "mode on?"),
                                   QStringLiteral("Data Read Acceleration"), Icon::Question))
            page_read_mode = true;
    }

    c.stop_requested = false;
    read_error = false;
    const auto &a = c.image.image_a;
    plan = DownloadPlan::forDevice(sw, a[11]);
    confirmEveryPage = !plan.checksum_present && prefs.checked(QStringLiteral("Check_Confirm"));

    const QString prefix = downloadFilePrefix(a, prefs.checked(QStringLiteral("Check_Addserial")),
                                              prefs.checked(QStringLiteral("Check_Addname")),
                                              c.queries->UTCTime().date());
    c.operation_ok = false;

    if (c.batch_state == BatchState::Running) {
        // Set Folder leaves the folder with its separator; until it is used the
        // application folder and CSV are taken.
        const QString folder = c.batch_folder.isEmpty() ? c.appFolder : c.batch_folder;
        const QString suffix = c.batch_suffix.isEmpty() ? QStringLiteral(".csv") : c.batch_suffix;
        fileName = QDir::toNativeSeparators(folder) + prefix + suffix;
    } else {
        Prompts::FileRequest request;
        request.title = QStringLiteral("Select Name and Format to save GPS Data");
        request.initialName = prefix;
        // The application folder is hidden on some systems: after the first
        // download the dialog opens where the user saved last.
        request.initialFolder = c.prefs->folderOr(Preferences::kDataFolder, c.appFolder);
        request.filter = exportDialogFilter();
        request.defaultExtension = QStringLiteral("csv");
        request.overwritePrompt = true;
        fileName = c.prompts->saveFile(request).path;
        if (!fileName.isEmpty())
            c.prefs->remember(Preferences::kDataFolder, QFileInfo(fileName).absolutePath());
    }
    if (fileName.isEmpty())
        return false;
    fileName = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    c.readData.fileName = fileName;

    c.write_log(QStringLiteral("Read data of ") + QString::number(blockSerial(a)));
    c.write_log(QStringLiteral("Read data to file: ") + fileName);
    export_format = exportFormatForFileName(fileName).format;

    form.setText(QStringLiteral("Text_Filename"), fileName.right(80));
    form.setText(QStringLiteral("Text_Datapoints"), QStringLiteral("0"));
    form.setText(QStringLiteral("Text_Format"), fileName.right(3).toUpper());
    form.setText(QStringLiteral("Text_Source"), QString());
    setStatus(QStringLiteral("Waiting"));
    if (c.showReadDataWindow)
        c.showReadDataWindow(true);
    return true;
}

void ReadDataRun::raiseSpeed()
{
    link.idle_poll = false;
    link.stopTimer1();
    if (c.readDataKeepSpeed)
        return;
    setStatus(QStringLiteral("Attempting to increase transfer speed"));
    const int index = prefs.selected(QStringLiteral("Speed"));
    const SpeedStep &speed = kSpeeds[index >= 0 && index < 3 ? index : 2];

    link.setLineSettings(QLatin1String(kLowSpeed));
    link.discardStaleInput();
    link.send_command(speed.command);
    link.waitSeconds(2); // these pauses end at once when the port goes away

    link.setLineSettings(QLatin1String(speed.lineSettings));
    link.discardStaleInput();
    link.send_command("BDOK\r\n");
    link.waitSeconds(1);
    const int answered = link.wait_reply();
    if (answered == 1 && link.rx_buffer.contains("TRDY")) {
        setStatus(QStringLiteral("Speed increased successfully"));
    } else {
        link.setLineSettings(QLatin1String(kLowSpeed));
        setStatus(QStringLiteral("Speed increase failed"));
        link.waitSeconds(1);
    }
}

bool ReadDataRun::openFile()
{
    // The old file stays in place until the run ends: a failed or stopped
    // download must not cost the user a good file of the same name.
    file = std::make_unique<QSaveFile>(fileName);
    if (!file->open(QIODevice::WriteOnly)) {
        c.readData.fileError = file->errorString();
        file.reset();
        c.prompts->message(QStringLiteral("File error occured"));
        read_error = true;
        return false;
    }
    ExportContext context;
    context.layout = plan.layout();
    context.temperatureLogged = plan.temperature_logged;
    context.speedLogged = plan.speed_logged;
    context.fieldSeparator = field_separator;
    const auto &a = c.image.image_a;
    context.deviceName = QByteArray(reinterpret_cast<const char *>(&a[21]), 20);
    context.fileName = fileName;
    context.serial = QString::number(blockSerial(a));
    exporter = std::make_unique<RecordExporter>(export_format, file.get(), context,
                                                liveExportOptions(*c.prefs));
    exporter->writeHeader();
    read_error = false;
    datapoint_count = 0;
    empty_run = 0;
    retry_count = 0;
    keepRecords = c.showTrack && c.batch_state == BatchState::Idle;
    return true;
}

void ReadDataRun::pageLoop()
{
    const bool usedOnly = prefs.checked(QStringLiteral("Check_usemem"));
    const qint32 used = c.queries->mem_used;
    const qint32 total = c.queries->mem_total;
    const int lastPage = lastDownloadPage(used, total, usedOnly);
    progress.pagesExpected = expectedDownloadPages(used, total, lastPage, plan.records_per_page);
    progress.pagesDone = 0;

    const QMetaObject::Connection counting = QObject::connect(
        &link, &DeviceLink::bytesReceived, &link, [this](int n) { progress.bytesReceived += n; });
    loopClock.start();

    checkStoredPages(lastPage);
    for (int page = 0; page <= lastPage; ++page) {
        // Once one of these holds every later page is skipped; pages already
        // at hand (read for the check of the stored pages, or stored and
        // found current) are still taken.
        const bool atHand = readAhead.contains(page) || (fromStore && page < stored.pageCount() - 1);
        if (((c.stop_requested || read_error) && !atHand) || empty_run >= kEmptyRunLimit)
            break;
        QByteArray pageData;
        if (readAhead.contains(page)) {
            pageData = readAhead.take(page);
        } else if (fromStore && page < stored.pageCount() - 1) {
            pageData = stored.page(page);
            ++c.readData.pagesFromStore;
        } else {
            readPage(page, pageData);
        }
        takeRecords(pageData);
        if (pageData.size() == pagesRead.pageBytes())
            pagesRead.append(pageData);
        if (read_error) {
            setStatus(QStringLiteral("Error reading data"));
            // A pulled cable is logged once at the end, with what was kept.
            if (!link.portLost())
                c.write_log(QStringLiteral("Error reading data to file"));
        }
        progress.pagesDone = page + 1;
        if (fromStore)
            form.setText(QStringLiteral("Text_Source"),
                         pagesSourceText(c.readData.pagesFromLogger, c.readData.pagesFromStore));
        report();
        if (newDataEnds(page, pageData))
            break;
    }
    c.readData.stopped = c.stop_requested;
    // The number of pages was an estimate: a read that reached the end of the
    // data is complete, and the progress says so.
    if (!read_error && !c.stop_requested && progress.pagesDone > 0) {
        progress.pagesExpected = progress.pagesDone;
        report();
    }
    QObject::disconnect(counting);
}

bool ReadDataRun::requestPage(const QByteArray &address, QByteArray &reply)
{
    link.discardStaleInput();
    link.send_command("XB" + address + "\r\n");
    const int arrived = link.wait_page();
    reply = link.rx_buffer;
    return arrived == 1 && pageReplyAccepted(reply, address, plan.record_length, plan.records_per_page);
}

bool ReadDataRun::failedAttempt(int page)
{
    lastNoisyPage = page;
    ++retry_count;
    if (retry_count > 3)
        read_error = true;
    setStatus(QStringLiteral("Repeating read page %1 - try %2").arg(page).arg(retry_count));
    return read_error;
}

bool ReadDataRun::needsConfirmation(int page) const
{
    return confirmEveryPage || page - lastNoisyPage <= kNoisyPages;
}

int ReadDataRun::confirmPage(int page, const QByteArray &address)
{
    const int n = plan.records_per_page;
    const int length = plan.record_length;
    auto bytesOf = [length](const quint8 *data) {
        return QByteArray(reinterpret_cast<const char *>(data), length);
    };
    // Every read of each record so far; one that a later read repeats byte
    // for byte is taken.
    QList<QByteArray> reads[kMaxRecordsPerPage];
    bool confirmed[kMaxRecordsPerPage] = {};
    for (int r = 0; r < n; ++r)
        reads[r] << bytesOf(pageRecords[r].data);

    PageRecord second;
    if (page_read_mode) {
        // One page request confirms every record it repeats.
        QByteArray reply;
        if (requestPage(address, reply)) {
            qsizetype pos = 0;
            for (int r = 0; r < n; ++r) {
                if (!readRecord(page, address, r, true, reply, pos, second.data, second.empty))
                    break;
                confirmed[r] = reads[r].first() == bytesOf(second.data);
                if (!confirmed[r])
                    reads[r] << bytesOf(second.data);
            }
        } else {
            lastNoisyPage = page;
        }
    }

    int kept = 0;
    for (int r = 0; r < n && !read_error; ++r) {
        retry_count = 0;
        if (!confirmed[r] && reads[r].size() > 1 && failedAttempt(page)) // the two reads disagreed
            break;
        while (!confirmed[r]) {
            qsizetype unused = 0;
            if (readRecord(page, address, r, false, {}, unused, second.data, second.empty)) {
                const QByteArray bytes = bytesOf(second.data);
                if (reads[r].contains(bytes)) {
                    pageRecords[r] = second;
                    confirmed[r] = true;
                    break;
                }
                reads[r] << bytes;
            }
            if (failedAttempt(page))
                break;
        }
        if (!confirmed[r])
            break;
        retry_count = 0;
        kept = r + 1;
    }
    return kept;
}

// One page from the logger, with a page request or record by record, as the
// data bytes of its records in order; fewer records when read_error ends it.
// Pages near a noisy one (or every page, when asked) are confirmed by a
// second read before they count.
void ReadDataRun::readPage(int page, QByteArray &pageData)
{
    ++c.readData.pagesFromLogger;
    progress.page = page;
    form.setText(QStringLiteral("Text_Datapoints"), QString::number(datapoint_count));
    setStatus(QStringLiteral("Reading page ") + QString::number(page));

    const QByteArray address = hexAddress(page).toLatin1();
    bool pageMode = false;
    QByteArray pageReply;
    if (page_read_mode) {
        pageMode = requestPage(address, pageReply);
        if (!pageMode) {
            setStatus(QStringLiteral("Page Read Error"));
            read_error = false;
            lastNoisyPage = page;
        }
    }

    qsizetype pagePos = 0;
    int accepted = 0;
    for (int r = 0; r < plan.records_per_page && !read_error; ++r) {
        while (true) {
            PageRecord &record = pageRecords[r];
            if (readRecord(page, address, r, pageMode, pageReply, pagePos, record.data, record.empty)) {
                retry_count = 0;
                ++accepted;
                break;
            }
            // Parsing the same page reply again cannot give another
            // answer: the next attempts, and the rest of the page, ask
            // for single records.
            pageMode = false;
            if (failedAttempt(page))
                break;
        }
    }
    // A page that ended in an error keeps the records before the failed
    // one, as they came: the run reports the error either way.
    const int kept = read_error || !needsConfirmation(page) ? accepted : confirmPage(page, address);
    for (int r = 0; r < kept; ++r)
        pageData.append(reinterpret_cast<const char *>(pageRecords[r].data), plan.record_length);
}

// Hands the records of a page to the writer: erased ones only count towards
// the end of the data.
void ReadDataRun::takeRecords(const QByteArray &pageData)
{
    const int n = plan.record_length;
    for (qsizetype at = 0; at + n <= pageData.size(); at += n) {
        const char *data = pageData.constData() + at;
        if (isEmptyRecord(data, n)) {
            ++empty_run;
            continue;
        }
        empty_run = 0;
        ++datapoint_count;
        exporter->addRecord(reinterpret_cast<const quint8 *>(data));
        if (keepRecords)
            records.append(data, n);
    }
}

// "Only new data": when the store holds pages of this logger, page 0 and the
// last stored page are read again. When both agree with the store, the pages
// between them come from the store and the run goes on behind the last one;
// otherwise the memory was erased or rewritten since, and every page is read.
void ReadDataRun::checkStoredPages(int lastPage)
{
    pagesRead = StoredPages(plan.record_length, plan.records_per_page);
    const bool wanted = prefs.checked(QStringLiteral("Check_Newonly"));
    c.readData.newOnly = wanted;
    if (!wanted && !c.readDataStore)
        return;
    store = std::make_unique<DownloadStore>(connectedLoggerStore(c));
    QString why;
    if (store->load(stored, &why) == DownloadStore::Loaded::Damaged)
        c.write_log(QStringLiteral("Stored pages of logger %1 are damaged (%2) and were ignored")
                        .arg(blockSerial(c.image.image_a))
                        .arg(why));
    // Pages of another record layout (the software changed) say nothing here.
    if (!stored.sameGeometry(pagesRead))
        stored = StoredPages(plan.record_length, plan.records_per_page);
    if (!wanted || stored.isEmpty())
        return;

    const int last = stored.pageCount() - 1;
    const qint32 used = c.queries->mem_used;
    // A logger that counts fewer used pages than were stored holds other data.
    bool agree = last <= lastPage && !(c.queries->mem_total > 0 && used < last);
    for (const int page : {0, last}) {
        if (!agree || readAhead.contains(page))
            continue;
        if (c.stop_requested)
            return;
        QByteArray pageData;
        readPage(page, pageData);
        readAhead.insert(page, pageData);
        if (read_error)
            return; // the page loop takes what was read and reports the error
        agree = stored.agrees(page, pageData);
    }
    if (agree) {
        fromStore = true;
        return;
    }
    if (last > 0)
        readAhead.remove(last); // read again in its turn
    c.readData.memoryChanged = true;
    const QString text = QStringLiteral("Memory changed since the last download: reading all pages");
    form.setText(QStringLiteral("Text_Source"), text);
    setStatus(text);
    c.write_log(text);
}

// Behind the stored pages the logger's data ends in the first page that ends
// in erased memory, once the used pages of the MEM reply are reached: the
// logger fills its memory in order, and may count a partly filled page or not.
// A full last page is therefore followed by one more. With the use unknown the
// run of empty records ends the run, as in a full read.
bool ReadDataRun::newDataEnds(int page, const QByteArray &pageData) const
{
    if (!fromStore || page < stored.pageCount() - 1 || c.queries->mem_total <= 0)
        return false;
    const int n = plan.record_length;
    return page >= c.queries->mem_used - 1 && pageData.size() == pagesRead.pageBytes()
           && isEmptyRecord(pageData.constData() + pageData.size() - n, n);
}

// The store keeps what was read and checked: after a whole run the pages it
// went through; after a stopped or failed one the stored pages stay when the
// pages read agree with them and are fewer.
void ReadDataRun::updateStore()
{
    if (!store || !c.readDataStore)
        return;
    const bool whole = !read_error && !c.stop_requested && c.readData.fileWritten;
    if (!whole && stored.pageCount() > pagesRead.pageCount() && stored.agreesWith(pagesRead))
        return;
    StoredPages next = pagesRead.trimmed();
    // Never more than the logger's memory holds.
    if (c.queries->mem_total > 0 && next.pageCount() > c.queries->mem_total)
        next.data.truncate(qsizetype(c.queries->mem_total) * next.pageBytes());
    if (next.data == stored.data)
        return; // nothing new
    QString error;
    if (!store->save(next, &error))
        c.write_log(QStringLiteral("Stored pages of logger %1 could not be saved: %2")
                        .arg(blockSerial(c.image.image_a))
                        .arg(error));
}

bool ReadDataRun::readRecord(int page, const QByteArray &address, int r, bool pageMode,
                             const QByteArray &pageReply, qsizetype &pagePos, quint8 *data, bool &empty)
{
    Q_UNUSED(page);
    const RecordFraming framing = plan.framing();
    QByteArrayView text;
    if (pageMode) {
        if (!nextPageRecordText(pageReply, pagePos, framing, text))
            return false;
    } else {
        const QByteArray slot = QByteArray::number(r, 16).toUpper();
        link.discardStaleInput();
        link.send_command("XR" + address + slot + "\r\n");
        if (link.wait_page() != 1)
            return false;
        const qsizetype at = link.rx_buffer.indexOf(address + "," + slot);
        if (at < 0)
            return false;
        // The record is the one behind its own address: a late answer to an
        // earlier request may stand before it in the buffer.
        text = QByteArrayView(link.rx_buffer).sliced(at);
    }
    const RecordVerdict verdict = parseRecordText(text, framing, data);
    if (pageMode && verdict != RecordVerdict::Failed) {
        // The piece up to the next ">XX" must be this one record: a marker
        // lost on the way would hand over two records as one, and the second
        // would be skipped without a word.
        const qsizetype close = text.indexOf('<') + 1 + framing.recordLength + (framing.checksumPresent ? 1 : 0);
        if (close != text.size() - 1)
            return false;
    }
    empty = verdict == RecordVerdict::Empty;
    return verdict != RecordVerdict::Failed;
}

void ReadDataRun::endSteps(bool fileOpened)
{
    if (fileOpened) {
        exporter->writeFooter();
        const ExportWriter::LeftOut leftOut = exporter->writer().leftOut();
        c.readData.leftOutStatus = leftOut.status;
        c.readData.leftOutUntimed = leftOut.untimed;
        const bool flushed = exporter->flush();
        const QString why = flushed ? QString() : exporter->errorString();
        exporter.reset();
        if (flushed && file->commit()) {
            c.readData.fileWritten = true;
        } else {
            // The old file, if any, is still there; never call this a success.
            c.readData.fileError = why.isEmpty() ? file->errorString() : why;
            file->cancelWriting();
            c.prompts->message(QStringLiteral("File error occured"));
            read_error = true;
        }
        file.reset();
        if (c.readData.fileWritten && !(read_error && link.portLost()))
            c.write_log(QStringLiteral("Read data to file completed"));
        updateStore();
        report(); // the file is finished
    }
    // The cable pulled: not a matter of settings. The file keeps what was read;
    // the one message says so together with the disconnect.
    QString lostOutcome;
    if (read_error && link.portLost()) {
        lostOutcome = c.readData.fileWritten
                          ? QStringLiteral("The read ended early: %1 datapoints were kept in %2.")
                                .arg(datapoint_count)
                                .arg(fileName)
                          : QStringLiteral("The read ended early: no file was written.");
        c.write_log(QStringLiteral("Read data ended early, the logger was disconnected: %1 datapoints kept")
                        .arg(datapoint_count));
    }
    c.readData.datapoint_count = datapoint_count;
    form.setText(QStringLiteral("Text_Datapoints"), QString::number(datapoint_count));

    link.discardStaleInput();
    link.send_command("BDLO\r\n");
    link.waitSeconds(2);
    link.setLineSettings(QLatin1String(kLowSpeed));

    if (!read_error)
        c.operation_ok = true;
    if (read_error && lostOutcome.isEmpty())
        c.prompts->message(QStringLiteral("Error Reading Data.\r\n\r\nTry again with different settings."),
                           QStringLiteral("Error!"), Icon::Information);
    bool showTrack = false;
    if (!read_error && c.batch_state == BatchState::Idle) {
        const QString text = QStringLiteral("Completed!\r\n\r\nNumber of datapoints read: ")
            + QString::number(datapoint_count);
        if (keepRecords && datapoint_count > 0)
            showTrack = c.prompts->messageWithChoice(text, QStringLiteral("Success!"), Icon::Information,
                                                     QStringLiteral("Show Track"));
        else
            c.prompts->message(text, QStringLiteral("Success!"), Icon::Information);
    }

    link.idle_poll = true;
    link.startTimer1();
    if (c.showReadDataWindow)
        c.showReadDataWindow(false);
    mainEnabled(true);
    handle_port_lost(c, lostOutcome);
    // After the main window is back, so the track comes up in front of it.
    if (showTrack) {
        Track track = Track::fromRecords(plan.layout(), plan.speed_logged, plan.temperature_logged,
                                         std::move(records));
        track.deviceName = QByteArray(reinterpret_cast<const char *>(&c.image.image_a[21]), 20);
        track.serial = QString::number(blockSerial(c.image.image_a));
        track.source = fileName;
        c.showTrack(std::move(track));
    }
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

void But_ReadData_Click(AppContext &ctx)
{
    ReadDataRun(ctx).run();
}

void applyReadDataRequest(AppContext &c, const ReadDataRequest &r)
{
    ControlModel &prefs = c.prefs->model();
    if (r.addSerial)
        prefs.setChecked(QStringLiteral("Check_Addserial"), true);
    if (r.addName)
        prefs.setChecked(QStringLiteral("Check_Addname"), true);
    if (r.speedIndex >= 0)
        prefs.select(QStringLiteral("Speed"), r.speedIndex);
    c.readDataKeepSpeed = r.keepSpeed;
    if (r.slowRead) {
        prefs.setChecked(QStringLiteral("Check_No_Pageread"), true);
        c.readDataOfferFastRead = false;
    }
    if (r.usedMemoryOnly)
        prefs.setChecked(QStringLiteral("Check_usemem"), true);
    if (r.newOnly)
        prefs.setChecked(QStringLiteral("Check_Newonly"), true);
    c.readDataStore = r.store;
    if (r.dateForm >= 0)
        prefs.select(QStringLiteral("Opt_Date"), r.dateForm);
    if (r.separator >= 0)
        prefs.select(QStringLiteral("Opt_Sepa"), r.separator);
    if (r.positionsOnly)
        prefs.select(QStringLiteral("Opt_Data"), 0);
    if (!r.temperatureCorrection.isEmpty())
        prefs.setText(QStringLiteral("Temp_corr"), r.temperatureCorrection);
    if (r.timezoneSet) {
        prefs.setChecked(QStringLiteral("Check_Timezone"), true);
        prefs.setText(QStringLiteral("Text_Timezone"), QString::number(r.timezoneHours));
    }
}

void setDownloadNaming(AppContext &c, bool addSerial, bool addName)
{
    c.prefs->model().setChecked(QStringLiteral("Check_Addserial"), addSerial);
    c.prefs->model().setChecked(QStringLiteral("Check_Addname"), addName);
}

} // namespace trovik
