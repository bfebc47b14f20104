/*
 * Runs a firmware update of the logger through a bootloader exchange and keeps the updater
 * window's model in step with it. A run picks an image, and prepare checks it and resets state.
 * The code then waits for Start or Cancel, BootloaderEngine performs the transfer, finishRun
 * reports the outcome, and endSequence tears the run down and emits finished. runImage does all of
 * this on the calling thread. But_Updater_ClickOn parks the rest in m_afterStart and runs the
 * exchange on a worker thread. A scripted Request answers the size, erase and repeat questions in
 * place of prompts.
 */
#include "operations/firmwareupdate.h"

#include "common/textnum.h"
#include "device/devicequeries.h"
#include "operations/preferences.h"
#include "firmware/firmwareimage.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/exchangethread.h"

#include <QFileInfo>

namespace trovik {

namespace {

using Icon = Prompts::Icon;

} // namespace

// Defines the updater window's controls with their start-up captions, which prepare and
// endSequence change later.
FirmwareUpdate::FirmwareUpdate(QObject *parent) : QObject(parent)
{
    using K = ControlModel::Kind;
    m_model.define(QStringLiteral("Label1"), K::Label, QStringLiteral("Status"));
    m_model.define(QStringLiteral("Label2"), K::Label, QStringLiteral("Bytes Sent"));
    m_model.define(QStringLiteral("Label3"), K::Label,
                   QStringLiteral("Warning! Update can not be stopped. Device will be damaged if interrupted."));
    m_model.define(QStringLiteral("But_Start"), K::Button, QStringLiteral("Start Update"));
    m_model.define(QStringLiteral("But_Cancel"), K::Button, QStringLiteral("Cancel"));
}

// Defined here, where FirmwareImage is complete, as destroying m_image requires.
FirmwareUpdate::~FirmwareUpdate() = default;

QString FirmwareUpdate::progressText(int byteCount, int checksum, const QLocale &locale)
{
    // byteCount / 16384 is exact in binary, so the half-way cases really are halves.
    const qint64 tenths = roundHalfEven(byteCount * 1000.0 / kImageBytes);
    // Example: 457 tenths give "45.7" and 450 tenths give "45", with the decimal point taken from
    // locale, as in "Transfer progress: 45.7%   Chk:" followed by the checksum.
    QString percent = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        percent += locale.decimalPoint() + QString::number(tenths % 10);
    return QStringLiteral("Transfer progress: ") + percent + QStringLiteral("%   Chk:") + QString::number(checksum);
}

QString FirmwareUpdate::stoppedAnsweringText()
{
    return QStringLiteral("Device stopped answering. Update not completed.");
}

QString FirmwareUpdate::fileTooShortText()
{
    return QStringLiteral("Device asks for more data than the firmware file holds. Update not completed.");
}

QString FirmwareUpdate::fileErrorText(const QString &path, const QString &reason)
{
    // Only the file name, not its folder, goes into the message.
    return QStringLiteral("Cannot open the firmware file %1: %2").arg(QFileInfo(path).fileName(), reason);
}

QString FirmwareUpdate::wrongSizeQuestion(qint64 bytes)
{
    return QStringLiteral("The file holds %1 bytes, a firmware image holds %2. The logger's memory would be erased. "
                          "Load it anyway?")
        .arg(bytes)
        .arg(kImageBytes);
}

QString FirmwareUpdate::wrongSizeStoppedText(qint64 bytes)
{
    return QStringLiteral("Update stopped: the file holds %1 bytes, a firmware image holds %2. Nothing was sent.")
        .arg(bytes)
        .arg(kImageBytes);
}

QString FirmwareUpdate::bootloaderText()
{
    return QStringLiteral("The logger stays in its bootloader: run the update again with a good image.");
}

Notice FirmwareUpdate::eraseQuestion()
{
    return {QStringLiteral("Are you sure you want to start erasing and updating device?"),
            QStringLiteral("Erase Memory"), Icon::Question};
}

Notice FirmwareUpdate::repeatQuestion()
{
    return {QStringLiteral("Checksum mismatch. Repeat update process?"), QStringLiteral("Repeat Update"),
            Icon::Question};
}

int FirmwareUpdate::bytePauseMs(const QString &txLatency)
{
    // The bootloader needs a pause after every byte, also without "TX_latency".
    const int pause = DeviceLink::pauseForLatencyText(txLatency);
    // Whatever the latency text yields, a result of 0 becomes a 1 ms pause, so every byte is
    // followed by a pause.
    return pause == 0 ? 1 : pause;
}

void FirmwareUpdate::set_update_start()
{
    // The flag is set before the wake so that the woken wait in runImage finds it true. afterStart
    // then continues a threaded run parked in m_afterStart.
    update_start_requested = true;
    wakeLink();
    afterStart();
}

void FirmwareUpdate::set_update_cancel()
{
    // update_cancel_requested ends the wait before Start. m_cancel, which the engine's
    // stopRequested reads from the exchange thread, stops a run that is already going.
    update_cancel_requested = true;
    m_cancel = true;
    wakeLink();
    afterStart();
}

void FirmwareUpdate::wakeLink()
{
    // Copied so that the posted call holds the pointer itself rather than this. With no run in
    // progress, m_link is null and nothing is posted.
    DeviceLink *link = m_link;
    // The link may be on the exchange thread: its waits are woken there.
    if (link)
        postToThreadOf(*link, [link] { link->wakeWaits(); });
}

void FirmwareUpdate::setStatus(const QString &text)
{
    m_model.setText(QStringLiteral("Label1"), text);
}

void FirmwareUpdate::But_Updater_Click(AppContext &c)
{
    // A press during a run does nothing, and an empty path from the file dialog ends here too.
    if (m_running)
        return;
    const QString path = chooseImage(*c.prompts, c.appFolder);
    if (!path.isEmpty())
        runImage(c, path);
}

QString FirmwareUpdate::chooseImage(Prompts &prompts, const QString &appFolder)
{
    Prompts::FileRequest request;
    request.title = QStringLiteral("Load New Firmware");
    request.initialName = QStringLiteral("sample.bin");
    request.initialFolder = appFolder;
    request.filter = QStringLiteral("Firmware (*.bin)|*.bin");
    request.defaultExtension = QStringLiteral("bin");
    request.overwritePrompt = false;
    // Callers treat an empty path as no file chosen.
    return prompts.openFile(request).path;
}

void FirmwareUpdate::run(AppContext &c, const Request &request)
{
    if (m_running)
        return;
    // Stored before runImage so that prepare and the question helpers below answer from it.
    // endSequence clears it.
    m_request = request;
    runImage(c, request.imagePath);
}

bool FirmwareUpdate::loadWrongSize(Prompts &prompts, qint64 bytes)
{
    // A scripted run never asks: anySize alone decides.
    if (m_request)
        return m_request->anySize;
    return prompts.askYesNoDefaultNo(wrongSizeQuestion(bytes), wrongSizeTitle(), Icon::Warning);
}

bool FirmwareUpdate::eraseConfirmed(Prompts &prompts)
{
    // A request with eraseConfirmed false still asks the user.
    if (m_request && m_request->eraseConfirmed)
        return true;
    const Notice question = eraseQuestion();
    return prompts.askYesNoDefaultNo(question.text, question.title, question.icon);
}

bool FirmwareUpdate::repeatAfterMismatch(Prompts &prompts)
{
    if (m_request) {
        // repeats counts the repeats left. With 2, the first two mismatches repeat and the third
        // ends the run.
        if (m_request->repeats <= 0)
            return false;
        --m_request->repeats;
        return true;
    }
    const Notice question = repeatQuestion();
    return prompts.askYesNo(question.text, question.title, question.icon);
}

bool FirmwareUpdate::prepare(AppContext &c, const QString &path)
{
    // The run counts as running from here on. Every failing path below goes through endSequence,
    // which clears m_running and re-enables the main window.
    m_running = true;
    m_link = c.link; // Start and Cancel wake its waits
    c.shell->setMainWindowEnabled(false);
    m_image = std::make_unique<FirmwareImage>();
    FirmwareImage &image = *m_image;
    if (!image.open(path)) {
        // Nothing is sent; the window says why instead of closing silently.
        setStatus(fileErrorText(path, image.errorString()));
        m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: "));
        c.shell->showUpdaterWindow();
        endSequence(c, Outcome::FileError);
        return false;
    }
    // The logger takes whatever it is sent until it has a whole image, and its
    // flash is erased first: a file of another size would leave it without
    // firmware. Asked before anything goes out.
    if (image.size() != kImageBytes && !loadWrongSize(*c.prompts, image.size())) {
        setStatus(wrongSizeStoppedText(image.size()));
        m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: 0"));
        c.shell->showUpdaterWindow();
        endSequence(c, Outcome::WrongSize);
        return false;
    }
    // Without preferences an empty latency text is passed, and bytePauseMs still gives at least 1
    // ms.
    m_pauseMs = bytePauseMs(c.prefs ? c.prefs->txLatencyText() : QString());

    // Cleared here so that a press left over from an earlier window cannot start or cancel this
    // run.
    update_start_requested = false;
    update_cancel_requested = false;
    m_cancel = false;
    m_count = 0;
    m_checksum = 0;
    setStatus(QStringLiteral("Status: "));
    m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: "));
    m_model.setText(QStringLiteral("But_Cancel"), QStringLiteral("Cancel"));
    m_model.setEnabled(QStringLiteral("But_Start"), true);
    emit progressChanged(0, 0);
    c.shell->showUpdaterWindow();
    // A scripted run starts itself, so the wait in runImage returns at once and
    // But_Updater_ClickOn goes on without a press.
    if (m_request) // no window to press Start in
        update_start_requested = true;
    return true;
}

bool FirmwareUpdate::started(AppContext &c)
{
    // Only Cancel ends the wait with Start unset, and that case ends the run as Cancelled.
    if (!update_start_requested) {
        endSequence(c, Outcome::Cancelled);
        return false;
    }
    // One run per window: further presses of Start change nothing.
    m_model.setEnabled(QStringLiteral("But_Start"), false);
    return true;
}

void FirmwareUpdate::runImage(AppContext &c, const QString &path)
{
    if (!prepare(c, path))
        return;
    // Blocks until Start or Cancel sets its flag. set_update_start and set_update_cancel wake this
    // wait through wakeLink.
    c.link->waitUntil([this] { return update_start_requested || update_cancel_requested; }, -1);
    if (!started(c))
        return;
    // The engine runs on the calling thread here, so its posted status and progress updates and
    // its questions run at once when that is this object's thread.
    finishRun(c, BootloaderEngine(*c.link, m_limits, m_pauseMs, engineEvents(c)).update(*m_image));
}

void FirmwareUpdate::But_Updater_ClickOn(AppContext &c, QObject *worker, std::function<void()> done)
{
    const QString path = m_running ? QString() : chooseImage(*c.prompts, c.appFolder);
    if (path.isEmpty() || !prepare(c, path)) {
        // done is called exactly once on every path: here, on Cancel, or after finishRun on this
        // object's thread.
        done();
        return;
    }
    // Start or Cancel goes on from here.
    m_afterStart = [this, &c, worker, done = std::move(done)]() mutable {
        if (!started(c)) {
            done();
            return;
        }
        // Shared between the exchange, which writes the result on the worker thread, and the
        // follow-up, which reads it on this object's thread.
        auto run = std::make_shared<FirmwareRun>();
        DeviceLink &link = *c.link;
        runExchangesOn(
            link, worker, *this,
            [this, &link, run, events = engineEvents(c)] {
                *run = BootloaderEngine(link, m_limits, m_pauseMs, events).update(*m_image);
            },
            [this, &c, run, done = std::move(done)] {
                finishRun(c, *run);
                done();
            });
    };
    // A scripted request has already set the start flag in prepare, so the run continues at once.
    if (update_start_requested || update_cancel_requested)
        afterStart();
}

void FirmwareUpdate::afterStart()
{
    if (!m_afterStart)
        return;
    // Taken out and cleared before the call, so a second press finds nothing to run. A moved-from
    // std::function is not guaranteed empty, hence the explicit nullptr.
    const std::function<void()> next = std::move(m_afterStart);
    m_afterStart = nullptr;
    next();
}

void FirmwareUpdate::finishRun(AppContext &c, const FirmwareRun &run)
{
    // Only a completed run gets the message box, while every outcome sets the status.
    if (run.outcome == FirmwareRun::Outcome::Completed)
        c.prompts->message(QStringLiteral("Update Completed!"));
    setStatus(statusText(run));
    endSequence(c, outcomeOf(run.outcome));
}

// What the bootloader exchange reports and asks, as the window shows and asks it.
BootloaderEngine::Events FirmwareUpdate::engineEvents(AppContext &c)
{
    BootloaderEngine::Events events;
    // Called directly on whichever thread runs the exchange, without being posted home.
    events.commandSent = [&c](const QByteArray &command) {
        if (c.queries)
            c.queries->last_command = command;
    };
    // The window shows what the exchange reports once its own events come
    // round (at once when the exchange runs on the window's thread); the
    // questions wait for their answers there.
    events.step = [this](BootloaderEngine::Step step) { postToThreadOf(*this, [this, step] { setStatus(stepText(step)); }); };
    events.progress = [this](int count, int checksum) {
        postToThreadOf(*this, [this, count, checksum] {
            // Stored on this object's thread, where the window reads them.
            m_count = count;
            m_checksum = checksum;
            // (0, 0): a repeated pass starts; the last figure stays until a byte is taken.
            if (count != 0)
                m_model.setText(QStringLiteral("Label2"), progressText(m_count, m_checksum));
            emit progressChanged(m_count, m_checksum);
        });
    };
    events.confirmErase = [this, &c] {
        bool yes = false;
        // The exchange waits here for the answer given on this object's thread. When both are the
        // same thread, the question is asked directly.
        onThreadOf(*this, [&] { yes = eraseConfirmed(*c.prompts); });
        return yes;
    };
    events.repeatAfterMismatch = [this, &c](const FirmwareResult &) {
        bool yes = false;
        onThreadOf(*this, [&] { yes = repeatAfterMismatch(*c.prompts); });
        return yes;
    };
    // Read directly from the exchange thread rather than posted, which is why m_cancel is loaded.
    events.stopRequested = [this] { return m_cancel.load(); };
    return events;
}

QString FirmwareUpdate::stepText(BootloaderStep step)
{
    switch (step) {
    case BootloaderStep::EnteringBootloader: return QStringLiteral("Entering Bootloader");
    case BootloaderStep::EraseStarted: return QStringLiteral("Flash Erase started");
    case BootloaderStep::ReadyForData: return QStringLiteral("Device ready to receive Flash data");
    case BootloaderStep::TransferCompleted: return QStringLiteral("Transfer Completed");
    case BootloaderStep::Rebooting: return QStringLiteral("Update completed, device is rebooting.");
    case BootloaderStep::ChecksumMismatch: return QStringLiteral("Update failed due to checksum mismatch.");
    }
    // Reached only for a value outside the listed steps.
    return QString();
}

QString FirmwareUpdate::statusText(const FirmwareRun &run)
{
    using Run = FirmwareRun::Outcome;
    QString status;
    switch (run.outcome) {
    // A completed run returns the rebooting text without the bootloader note, whether or not the
    // flash was erased.
    case Run::Completed: return stepText(BootloaderStep::Rebooting);
    case Run::Rejected: status = QStringLiteral("Device rejecting attempt."); break;
    case Run::Declined:
    case Run::Stopped: status = QStringLiteral("Update stopped"); break;
    case Run::TimedOut: status = stoppedAnsweringText(); break;
    case Run::FileTooShort: status = fileTooShortText(); break;
    case Run::Mismatch: status = stepText(BootloaderStep::ChecksumMismatch); break;
    }
    // Once its flash is erased the logger has no firmware but its bootloader
    // until an update completes.
    if (!run.erased)
        return status;
    // Example: Stopped after erasing gives "Update stopped." followed by a space and the
    // bootloader text. The mismatch text already ends in a full stop and gets none added.
    if (!status.endsWith(QLatin1Char('.')))
        status += QLatin1Char('.');
    return status + QLatin1Char(' ') + bootloaderText();
}

FirmwareUpdate::Outcome FirmwareUpdate::outcomeOf(FirmwareRun::Outcome run)
{
    switch (run) {
    case FirmwareRun::Outcome::Rejected: return Outcome::Rejected;
    case FirmwareRun::Outcome::Declined: return Outcome::Declined;
    case FirmwareRun::Outcome::Stopped: return Outcome::Stopped;
    case FirmwareRun::Outcome::TimedOut: return Outcome::TimedOut;
    case FirmwareRun::Outcome::FileTooShort: return Outcome::FileTooShort;
    case FirmwareRun::Outcome::Mismatch: return Outcome::Mismatch;
    case FirmwareRun::Outcome::Completed: return Outcome::Completed;
    }
    // Only a value outside the listed outcomes maps to None.
    return Outcome::None;
}

void FirmwareUpdate::endSequence(AppContext &c, Outcome outcome)
{
    // With the image and link released here, a later Start or Cancel press posts nothing to the
    // link.
    m_image.reset();
    m_link = nullptr;
    m_request.reset();
    m_model.setText(QStringLiteral("But_Cancel"), QStringLiteral("Close"));
    m_model.setEnabled(QStringLiteral("But_Start"), false);
    update_cancel_requested = false;
    m_cancel = false;
    m_outcome = outcome;
    m_running = false;
    // The window stays open with the final status until the user closes it.
    c.shell->setMainWindowEnabled(true);
    handle_port_lost(c);
    // Emitted last, after m_running is cleared, so a receiver may start another run at once.
    emit finished(outcome);
}

} // namespace trovik
