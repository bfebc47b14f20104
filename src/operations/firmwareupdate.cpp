#include "operations/firmwareupdate.h"

#include "common/textnum.h"
#include "device/devicequeries.h"
#include "operations/preferences.h"
#include "firmware/firmwareimage.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"

#include <QFileInfo>

namespace trovik {

namespace {

using Icon = Prompts::Icon;

} // namespace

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

FirmwareUpdate::~FirmwareUpdate() = default;

QString FirmwareUpdate::progressText(int byteCount, int checksum, const QLocale &locale)
{
    // byteCount / 16384 is exact in binary, so the half-way cases really are halves.
    const qint64 tenths = roundHalfEven(byteCount * 1000.0 / kImageBytes);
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
    return pause == 0 ? 1 : pause;
}

void FirmwareUpdate::set_update_start()
{
    update_start_requested = true;
    if (m_link)
        m_link->wakeWaits();
}

void FirmwareUpdate::set_update_cancel()
{
    update_cancel_requested = true;
    if (m_link)
        m_link->wakeWaits();
}

void FirmwareUpdate::setStatus(const QString &text)
{
    m_model.setText(QStringLiteral("Label1"), text);
}

void FirmwareUpdate::But_Updater_Click(AppContext &c)
{
    if (m_running)
        return;
    Prompts::FileRequest request;
    request.title = QStringLiteral("Load New Firmware");
    request.initialName = QStringLiteral("sample.bin");
    request.initialFolder = c.appFolder;
    request.filter = QStringLiteral("Firmware (*.bin)|*.bin");
    request.defaultExtension = QStringLiteral("bin");
    request.overwritePrompt = false;
    const QString path = c.prompts->openFile(request).path;
    if (path.isEmpty())
        return;
    runImage(c, path);
}

void FirmwareUpdate::run(AppContext &c, const Request &request)
{
    if (m_running)
        return;
    m_request = request;
    runImage(c, request.imagePath);
}

bool FirmwareUpdate::loadWrongSize(AppContext &c, qint64 bytes)
{
    if (m_request)
        return m_request->anySize;
    return c.prompts->askYesNoDefaultNo(wrongSizeQuestion(bytes), wrongSizeTitle(), Icon::Warning);
}

bool FirmwareUpdate::eraseConfirmed(AppContext &c)
{
    if (m_request && m_request->eraseConfirmed)
        return true;
    const Notice question = eraseQuestion();
    return c.prompts->askYesNoDefaultNo(question.text, question.title, question.icon);
}

bool FirmwareUpdate::repeatAfterMismatch(AppContext &c)
{
    if (m_request) {
        if (m_request->repeats <= 0)
            return false;
        --m_request->repeats;
        return true;
    }
    const Notice question = repeatQuestion();
    return c.prompts->askYesNo(question.text, question.title, question.icon);
}

void FirmwareUpdate::runImage(AppContext &c, const QString &path)
{
    m_running = true;
    m_link = c.link; // Start and Cancel wake its waits
    c.shell->setMainWindowEnabled(false);
    FirmwareImage image;
    if (!image.open(path)) {
        // Nothing is sent; the window says why instead of closing silently.
        setStatus(fileErrorText(path, image.errorString()));
        m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: "));
        c.shell->showUpdaterWindow();
        endSequence(c, image, Outcome::FileError);
        return;
    }
    // The logger takes whatever it is sent until it has a whole image, and its
    // flash is erased first: a file of another size would leave it without
    // firmware. Asked before anything goes out.
    if (image.size() != kImageBytes && !loadWrongSize(c, image.size())) {
        setStatus(wrongSizeStoppedText(image.size()));
        m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: 0"));
        c.shell->showUpdaterWindow();
        endSequence(c, image, Outcome::WrongSize);
        return;
    }
    m_pauseMs = bytePauseMs(c.prefs ? c.prefs->txLatencyText() : QString());

    update_start_requested = false;
    update_cancel_requested = false;
    m_count = 0;
    m_checksum = 0;
    setStatus(QStringLiteral("Status: "));
    m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: "));
    m_model.setText(QStringLiteral("But_Cancel"), QStringLiteral("Cancel"));
    m_model.setEnabled(QStringLiteral("But_Start"), true);
    emit progressChanged(0, 0);
    c.shell->showUpdaterWindow();
    if (m_request) // no window to press Start in
        update_start_requested = true;

    DeviceLink &link = *c.link;
    link.waitUntil([this] { return update_start_requested || update_cancel_requested; }, -1);
    if (!update_start_requested) {
        endSequence(c, image, Outcome::Cancelled);
        return;
    }
    // One run per window: further presses of Start change nothing.
    m_model.setEnabled(QStringLiteral("But_Start"), false);

    BootloaderEngine engine(link, m_limits, m_pauseMs, engineEvents(c));
    const FirmwareRun run = engine.update(image);
    if (run.outcome == FirmwareRun::Outcome::Completed)
        c.prompts->message(QStringLiteral("Update Completed!"));
    setStatus(statusText(run));
    endSequence(c, image, outcomeOf(run.outcome));
}

// What the bootloader exchange reports and asks, as the window shows and asks it.
BootloaderEngine::Events FirmwareUpdate::engineEvents(AppContext &c)
{
    BootloaderEngine::Events events;
    events.commandSent = [&c](const QByteArray &command) {
        if (c.queries)
            c.queries->last_command = command;
    };
    events.step = [this](BootloaderEngine::Step step) { setStatus(stepText(step)); };
    events.progress = [this](int count, int checksum) {
        m_count = count;
        m_checksum = checksum;
        // (0, 0): a repeated pass starts; the last figure stays until a byte is taken.
        if (count != 0)
            m_model.setText(QStringLiteral("Label2"), progressText(m_count, m_checksum));
        emit progressChanged(m_count, m_checksum);
    };
    events.confirmErase = [this, &c] { return eraseConfirmed(c); };
    events.repeatAfterMismatch = [this, &c](const FirmwareResult &) { return repeatAfterMismatch(c); };
    events.stopRequested = [this] { return update_cancel_requested; };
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
    return QString();
}

QString FirmwareUpdate::statusText(const FirmwareRun &run)
{
    using Run = FirmwareRun::Outcome;
    QString status;
    switch (run.outcome) {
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
    return Outcome::None;
}

void FirmwareUpdate::endSequence(AppContext &c, FirmwareImage &image, Outcome outcome)
{
    image.close();
    m_link = nullptr;
    m_request.reset();
    m_model.setText(QStringLiteral("But_Cancel"), QStringLiteral("Close"));
    m_model.setEnabled(QStringLiteral("But_Start"), false);
    update_cancel_requested = false;
    m_outcome = outcome;
    m_running = false;
    // The window stays open with the final status until the user closes it.
    c.shell->setMainWindowEnabled(true);
    handle_port_lost(c);
    emit finished(outcome);
}

} // namespace trovik
