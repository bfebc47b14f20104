/*
 * Drives one batch run over five fixed steps, each started through a BatchSteps callable that
 * reports its end through a callback, either before it returns or later from a worker. runOnce
 * resets the BatchRecord and calls runFrom(0). runFrom asks startStep for each step in turn; a
 * step's callback calls stepEnded and then runFrom(step + 1), so the chain goes on from wherever
 * the step ended. endRun sets the outcome and appends the report line. batch_state on the shared
 * context is checked as each step starts, so Cancel or Set Folder pressed mid-run only stops the
 * steps still to come. The shared m_alive flag, cleared in the destructor, lets pending callbacks
 * return without touching a destroyed object.
 */
#include "operations/batchrun.h"

#include "operations/controlmodel.h"
#include "common/textnum.h"
#include "operations/preferences.h"
#include "operations/appcontext.h"
#include "operations/batchcontrols.h"
#include "operations/connection.h"
#include "operations/maintenance.h"
#include "operations/readdata.h"
#include "operations/writesettings.h"
#include "retrieval/exportformats.h"

#include "retrieval/downloadplan.h"

#include <QDir>
#include <QFileInfo>

namespace trovik {

namespace {

// One row of kSteps: the dialog's check box and status label names, the caption, and the
// connection state the step needs before it may start.
struct StepInfo {
    const char *check;
    const char *status;
    const char *caption;
    bool needsConnected; // false: needs no connection (Connect)
};

// Indexed by BatchRun::Step, so the rows must stay in the enum's order, as must the callable array
// in startStep.
const StepInfo kSteps[BatchRun::StepCount] = {
    {"Check_Connect", "Stat_connect", "Connect", false},
    {"Check_Read", "Stat_read", "Read Data", true},
    {"Check_Erase", "Stat_erase", "Erase Data", true},
    {"Check_Settings", "Stat_Settings", "Write Settings", true},
    {"Check_Disconnect", "Stat_Disconnect", "Disconnect", true},
};

// Gives the folder native separators and a trailing separator so a file name can be appended
// directly; on Windows "C:/data" becomes "C:\data\".
QString withSeparator(const QString &folder)
{
    QString f = QDir::toNativeSeparators(folder);
    if (!f.endsWith(QDir::separator()))
        f += QDir::separator();
    return f;
}

} // namespace

// Counts, checks and pages are taken only when a file was written; otherwise datapoints and pages
// stay -1 and checks stay none. The file name and the stopped flag are copied either way. Pages
// add both sources, e.g. 10 from the logger plus 5 from the store gives 15.
BatchReadInfo batchReadInfo(const ReadDataResult &read)
{
    BatchReadInfo info;
    info.fileName = read.fileName;
    if (read.fileWritten) {
        info.datapoints = read.datapoint_count;
        info.checks = read.checks;
        info.checkCounts = read.checkCounts;
        info.pages = read.pagesFromLogger + read.pagesFromStore;
    }
    info.stopped = read.stopped;
    return info;
}

namespace {

// The connect button, as Connect (`wanted` Connected) or Disconnect.
BatchSteps::Step connectionStep(QObject *worker, ConnectionEnd wanted)
{
    // The step counts as done only when the connect button ends in the wanted state, so a Connect
    // that ends Unsupported, NoPort or PortLost is a failed step. With a worker the end arrives
    // later through the callback; without one the click's return value is passed on at once.
    return [worker, wanted](AppContext &c, BatchSteps::Done done) {
        auto ended = [wanted, done = std::move(done)](ConnectionEnd end) { done({end == wanted, {}}); };
        if (worker)
            But_Connect_ClickOn(c, worker, std::move(ended));
        else
            ended(But_Connect_Click(c));
    };
}

} // namespace

// Each step maps its handler's result to a BatchStepEnd; only Read Data fills the read info.
BatchSteps BatchSteps::standard(QObject *worker)
{
    BatchSteps s;
    s.connect = connectionStep(worker, ConnectionEnd::Connected);
    s.readData = [worker](AppContext &c, Done done) {
        auto ended = [done = std::move(done)](const ReadDataResult &r) { done({r.ok, batchReadInfo(r)}); };
        if (worker)
            But_ReadData_ClickOn(c, worker, std::move(ended));
        else
            ended(But_ReadData_Click(c));
    };
    s.eraseData = [worker](AppContext &c, Done done) {
        auto ended = [done = std::move(done)](const EraseRun &run) { done({run.endedWell(), {}}); };
        if (worker)
            eraseDataOn(c, worker, std::move(ended));
        else
            ended(trovik::eraseData(c));
    };
    s.writeSettings = [worker](AppContext &c, Done done) {
        auto ended = [done = std::move(done)](const WriteSettingsRun &run) { done({run.ok(), {}}); };
        if (worker)
            But_WriteSet_ClickOn(c, worker, std::move(ended));
        else
            ended(But_WriteSet_Click(c));
    };
    s.disconnect = connectionStep(worker, ConnectionEnd::Disconnected);
    return s;
}

// m_b is the context's batch model, taken once, so ctx.batch must outlive this object. With
// Choices::Given the options are used as set and the model's changes are not followed.
BatchRun::BatchRun(AppContext &ctx, BatchSteps steps, Choices choices, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_b(*ctx.batch), m_steps(std::move(steps)), m_choices(choices)
{
    if (m_choices != Choices::Dialog)
        return;
    // Whatever changes a box, whenever: the options say the same, so a step
    // and Write Settings' "Keep Device Specifics" see the box as it is when
    // they start.
    readBatchControls(m_b, m_ctx.batchOptions);
    connect(&m_b, &ControlModel::valueChanged, this, [this] { readBatchControls(m_b, m_ctx.batchOptions); });
}

// Pending step callbacks hold a copy of m_alive, so after this they return without touching this
// object.
BatchRun::~BatchRun()
{
    *m_alive = false;
}

const char *BatchRun::stepCheck(int step) { return kSteps[step].check; }
const char *BatchRun::stepStatus(int step) { return kSteps[step].status; }
QString BatchRun::stepCaption(int step) { return QLatin1String(kSteps[step].caption); }

// Returns an RGB value; any other status, such as NotRun or AlreadyConnected, gets 0.
quint32 BatchRun::statusColor(const QString &status)
{
    if (status == QLatin1String(BatchStatus::Active))
        return 0x1565C0; // blue: working
    if (status == QLatin1String(BatchStatus::Done))
        return 0x2E7D32; // green
    if (status == QLatin1String(BatchStatus::Failed) || status == QLatin1String(BatchStatus::Stopped))
        return 0xC62828; // red
    return 0;
}

QString BatchRun::reportPath() const
{
    return QDir(m_ctx.batchOptions.folder).filePath(QLatin1String(BatchReport::kFileName));
}

void BatchRun::ensureTarget()
{
    // Until Set Folder is used, files go where it was last set to (kept in
    // setup.cfg), else where its Cancel would send them.
    const Preferences *prefs = m_ctx.prefs;
    BatchOptions &o = m_ctx.batchOptions;
    if (o.folder.isEmpty()) {
        // prefs is non-null whenever kept is non-empty, which is what makes the prefs dereference
        // below valid.
        const QString kept = prefs ? prefs->folderOr(Preferences::kBatchFolder, QString()) : QString();
        o.folder = withSeparator(kept.isEmpty() ? m_ctx.appFolder : kept);
        // The remembered format is used only together with a remembered folder and only when no
        // suffix is set yet; e.g. a kept format "CSV" gives ".csv".
        if (!kept.isEmpty() && o.suffix.isEmpty()) {
            const QString ending = prefs->model().text(QLatin1String(Preferences::kBatchFormat));
            if (!ending.isEmpty())
                o.suffix = QLatin1Char('.') + ending.toLower();
        }
    }
    // After this the suffix is never empty, so showTarget's mid(1) always just drops the dot.
    if (o.suffix.isEmpty())
        o.suffix = QStringLiteral(".csv");
}

void BatchRun::showTarget()
{
    const BatchOptions &o = m_ctx.batchOptions;
    m_b.setText("Label_Target", QStringLiteral("Target: ") + o.folder + QStringLiteral(" (") + o.suffix.mid(1).toUpper()
                                    + QLatin1Char(')'));
}

void BatchRun::setStatus(int step, const QString &status)
{
    m_b.setText(kSteps[step].status, status);
    m_b.setColor(kSteps[step].status, statusColor(status));
}

void BatchRun::frontAgain()
{
    // The operations end with the main window enabled and in front; the batch
    // dialog keeps it disabled and stays on top.
    m_ctx.shell->setMainWindowEnabled(false);
    if (m_open)
        emit showDialog();
}

void BatchRun::But_Batch_Click()
{
    m_ctx.shell->setMainWindowEnabled(false);
    if (m_open) { // already open: only to the front
        emit showDialog();
        return;
    }
    // A fresh dialog: state Idle, Start enabled, and the serial box unticked and hidden unless in
    // admin mode, where the field is filled with the main window's current serial.
    m_ctx.batch_state = BatchState::Idle;
    m_b.setText("But_Start", QStringLiteral("Start"));
    m_b.setEnabled("But_Start", true);
    m_b.setChecked("Check_Serial", false);
    m_b.setVisible("Check_Serial", false);
    m_b.setVisible("Serial", false);
    if (m_ctx.admin_mode) {
        m_b.setVisible("Check_Serial", true);
        m_b.setVisible("Serial", true);
        m_b.setText("Serial", m_ctx.main->text("Text_Ser"));
    }
    for (int i = 0; i < StepCount; ++i)
        setStatus(i, QLatin1String(BatchStatus::NotRun));
    ensureTarget();
    showTarget();
    m_open = true;
    m_closeAfterRun = false;
    emit showDialog();
}

void BatchRun::set_batch_start()
{
    if (m_running) // "Start" is disabled during a run
        return;
    // Must be Running before runOnce, since startStep starts a step only in that state.
    m_ctx.batch_state = BatchState::Running;
    runOnce();
}

void BatchRun::set_batch_stop()
{
    m_ctx.batch_state = BatchState::Cancel;
    // During a run the remaining steps see it; the run ends in idle.
    if (!m_running)
        close();
}

void BatchRun::set_target_folder()
{
    // Set even during a run, so startStep sees a state other than Running and skips the remaining
    // steps; the folder dialog itself is not shown then.
    m_ctx.batch_state = BatchState::ChoosingFolder;
    // During a run the remaining steps see it, and the request is dropped.
    if (m_running)
        return;
    chooseFolder();
    // Back to Idle once the folder is chosen, so nothing runs until Start is pressed.
    m_ctx.batch_state = BatchState::Idle;
}

void BatchRun::frameClosed()
{
    // The dialog then closes in endRun; set_batch_stop below only sets Cancel while a run is in
    // progress.
    if (m_running)
        m_closeAfterRun = true;
    set_batch_stop();
}

void BatchRun::close()
{
    m_ctx.batch_state = BatchState::Idle;
    m_open = false;
    m_closeAfterRun = false;
    emit hideDialog();
    // The main window is re-enabled only here; every other path keeps it disabled while the dialog
    // is open.
    m_ctx.shell->setMainWindowEnabled(true);
}

void BatchRun::chooseFolder()
{
    Prompts::FileRequest r;
    r.title = QStringLiteral("Select Name and Format to save GPS Data");
    r.initialName = QStringLiteral("Select Target Folder");
    r.initialFolder = m_ctx.prefs ? m_ctx.prefs->folderOr(Preferences::kBatchFolder, m_ctx.appFolder) : m_ctx.appFolder;
    r.filter = exportDialogFilter(); // the formats Read Data offers
    r.defaultExtension = QStringLiteral("csv");
    r.overwritePrompt = true;
    const QString path = m_ctx.prompts->saveFile(r).path;
    BatchOptions &o = m_ctx.batchOptions;
    if (!path.isEmpty()) {
        // Only the folder and the extension count: the extension picks the
        // format of every download. The dialog gives a name without one the
        // chosen type's ending.
        const QFileInfo fi(path);
        o.folder = withSeparator(fi.absolutePath());
        const ExportFormatInfo &format = exportFormatForFileName(path);
        if (format.ending) // an ending of two parts ("x.movebank.csv") stays whole
            o.suffix = QLatin1Char('.') + format.extension();
        else
            o.suffix = fi.suffix().isEmpty() ? QStringLiteral(".csv") : QLatin1Char('.') + fi.suffix().toLower();
        if (m_ctx.prefs) {
            m_ctx.prefs->remember(Preferences::kBatchFolder, fi.absolutePath());
            m_ctx.prefs->remember(Preferences::kBatchFormat, o.suffix.mid(1));
        }
    } else {
        // Cancelling the file dialog resets the target to the application folder and ".csv" rather
        // than keeping the previous one.
        o.folder = withSeparator(m_ctx.appFolder);
        o.suffix = QStringLiteral(".csv");
    }
    showTarget();
}

void BatchRun::noteIdentity()
{
    // Reads only while connected, so the record keeps the identity last seen even after Disconnect
    // has cleared the window's fields.
    if (!m_ctx.logger.connected)
        return;
    m_record.serial = m_ctx.main->text("Text_Ser");
    m_record.deviceName = m_ctx.main->text("Text_DevName");
    m_record.software = m_ctx.main->text("Text_SW");
}

void BatchRun::runOnce()
{
    // Held locally so the check after the message prompt still works if this object was destroyed
    // meanwhile.
    const std::shared_ptr<bool> alive = m_alive;
    m_running = true;
    ensureTarget();
    m_record = BatchRecord();
    m_record.utc = QDateTime::currentDateTimeUtc();
    m_record.port = m_ctx.selectedPort ? m_ctx.selectedPort() : QString();
    noteIdentity();
    for (int i = 0; i < StepCount; ++i)
        setStatus(i, QLatin1String(BatchStatus::NotRun));

    const ControlModel *prefs = m_ctx.prefs ? &m_ctx.prefs->model() : nullptr;
    const BatchOptions &options = m_ctx.batchOptions;
    // Read Data needs the serial or device name in the file name: options with naming given decide
    // first, then the setup boxes, and with neither source the check passes.
    bool named = true;
    if (options.namingGiven)
        named = options.addSerial || options.addName;
    else if (prefs)
        named = prefs->checked("Check_Addname") || prefs->checked("Check_Addserial");
    // The run still goes on: with batch_state Idle, runFrom(0) skips every step and endRun records
    // a failure with the error sound.
    if (options.readData && !named) {
        m_ctx.batch_state = BatchState::Idle;
        m_ctx.prompts->message(QStringLiteral("Reading device data in Batchmode requires to set Option Add Serial or "
                                              "Add Devicename in Setup Dialog."));
        if (!*alive)
            return;
    }
    m_b.setText("But_Start", QStringLiteral("Running"));
    m_b.setEnabled("But_Start", false);
    runFrom(0);
}

void BatchRun::runFrom(int step)
{
    // A step that ends before returning has already continued the run from its callback,
    // recursively, so this loop stops at the first step that starts and endRun is reached once,
    // from the innermost runFrom.
    for (; step < StepCount; ++step)
        if (startStep(step))
            return;
    endRun();
}

void BatchRun::endRun()
{
    const std::shared_ptr<bool> alive = m_alive;
    BatchOptions &o = m_ctx.batchOptions;
    // The serial advances only after a run that stayed Running, with auto-increment on and in
    // admin mode.
    if (m_ctx.batch_state == BatchState::Running && o.autoIncrementSerial && m_ctx.admin_mode) {
        // 16 bits: the serial after 65535 is 0.
        const qint64 serial = roundHalfEven(leadingNumber(o.nextSerial.trimmed()));
        o.nextSerial = QString::number(static_cast<quint16>(serial + 1));
        if (m_choices == Choices::Dialog)
            m_b.setText("Serial", o.nextSerial);
    }
    // Only a failed step or the naming check in runOnce sets Idle; Cancel and ChoosingFolder leave
    // other states here.
    m_lastFailed = m_ctx.batch_state == BatchState::Idle;
    m_record.outcome = QLatin1String(m_lastFailed ? BatchStatus::Failed : BatchStatus::Done);
    m_ctx.prompts->beep(m_lastFailed);
    m_b.setText("But_Start", QStringLiteral("Start"));
    m_b.setEnabled("But_Start", true);
    writeReport();
    if (!*alive)
        return;

    m_running = false;
    m_ctx.batch_state = BatchState::Idle;
    // A frame closed during the run closes the dialog now that the run is over.
    if (m_closeAfterRun)
        close();
    emit runFinished(m_lastFailed);
}

bool BatchRun::startStep(int step)
{
    const StepInfo &s = kSteps[step];
    const BatchOptions &o = m_ctx.batchOptions;
    // Unticked steps are passed over without stepSkipped.
    if (!o.runs(step))
        return false;
    const BatchSteps::Step *fn[StepCount] = {&m_steps.connect, &m_steps.readData, &m_steps.eraseData,
                                            &m_steps.writeSettings, &m_steps.disconnect};
    // Skipped when the run is no longer Running, when the connection does not fit (Connect needs
    // no logger, the others a connected one), or when no callable is set.
    if (m_ctx.batch_state != BatchState::Running || m_ctx.logger.connected != s.needsConnected || !*fn[step]) {
        // The window leaves a skipped step without status; the report tells a
        // Connect that had nothing to do from one that did not run.
        if (step == Connect && m_ctx.batch_state == BatchState::Running && m_ctx.logger.connected)
            m_record.results[step] = QLatin1String(BatchStatus::AlreadyConnected);
        emit stepSkipped(step);
        return false;
    }
    // Write Settings starts with the serial to write already in the main window's Text_Ser.
    if (step == WriteSettings && o.writeSerial)
        m_ctx.main->setText("Text_Ser", o.nextSerial);
    setStatus(step, QLatin1String(BatchStatus::Active));
    emit stepStarted(step);
    noteIdentity();

    (*fn[step])(m_ctx, [this, alive = m_alive, step](const BatchStepEnd &end) {
        if (!*alive)
            return;
        stepEnded(step, end);
        if (*alive)
            runFrom(step + 1);
    });
    return true;
}

void BatchRun::stepEnded(int step, const BatchStepEnd &end)
{
    const BatchOptions &o = m_ctx.batchOptions;
    bool ok = end.ok;
    noteIdentity();
    if (step == ReadData)
        m_record.read = end.read;
    // A read stopped part way must not be followed by an erase.
    const bool stopped = ok && step == ReadData && m_record.read.stopped;
    // E.g. a Read Data that reports ok but stopped gets the status Stopped, counts as not ok, sets
    // Idle, and so the Erase after it is skipped.
    ok = ok && !stopped;
    const QString status = QLatin1String(stopped ? BatchStatus::Stopped : ok ? BatchStatus::Done : BatchStatus::Failed);
    setStatus(step, status);
    m_record.results[step] = status;
    // The digest and the written serial come from the logger image's write blocks, and only after
    // a successful Write Settings.
    if (step == WriteSettings && ok) {
        const SettingsImage &img = m_ctx.logger.image;
        m_record.settingsSha256 = BatchReport::settingsDigest(img.write_a, img.write_b);
        if (o.writeSerial)
            m_record.serialWritten = QString::number(blockSerial(img.write_a));
    }
    // Idle makes every later step skip and endRun record the run as failed.
    if (!ok)
        m_ctx.batch_state = BatchState::Idle;
    frontAgain();
    emit stepFinished(step, status);
}

void BatchRun::writeReport()
{
    // Recreates the folder if it is missing; a write failure only shows the message, and the run
    // ends as usual.
    QDir().mkpath(m_ctx.batchOptions.folder);
    QString error;
    if (!BatchReport::append(reportPath(), m_record, &error))
        m_ctx.prompts->message(QStringLiteral("The batch report could not be written to ") + reportPath()
                                   + QStringLiteral(":\r\n") + error
                                   + QStringLiteral("\r\n\r\nChoose another folder with \"Set Folder\"."),
                               QStringLiteral("Batch Report"), Prompts::Icon::Warning);
}

} // namespace trovik
