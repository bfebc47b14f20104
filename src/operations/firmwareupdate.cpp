#include "operations/firmwareupdate.h"

#include "common/textnum.h"
#include "common/waits.h"
#include "device/devicequeries.h"
#include "files/preferences.h"
#include "firmware/firmwareimage.h"
#include "link/devicelink.h"
#include "operations/appcontext.h"
#include "operations/connection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <thread>

namespace trovik {

namespace {

using Icon = Prompts::Icon;

const QByteArray kEntry("PRG\r\n");
const QByteArray kConfirm("POK\r\n");

// Position of the first of the two letters in arrival order; -1 when neither
// came. Answers are taken in the order the logger sent them, so a checksum
// byte that happens to be "R" is never read as a request.
int firstOf(const QByteArray &buffer, char a, char b)
{
    for (int i = 0; i < buffer.size(); ++i)
        if (buffer.at(i) == a || buffer.at(i) == b)
            return i;
    return -1;
}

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

void FirmwareUpdate::set_update_start()
{
    update_start_requested = true;
    if (m_loop)
        m_loop->quit();
}

void FirmwareUpdate::set_update_cancel()
{
    update_cancel_requested = true;
    if (m_loop)
        m_loop->quit();
}

void FirmwareUpdate::setStatus(const QString &text)
{
    m_model.setText(QStringLiteral("Label1"), text);
}

FirmwareUpdate::WaitEnd FirmwareUpdate::waitFor(DeviceLink &link, const std::function<bool()> &done, double seconds,
                                                bool cancellable)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = seconds < 0 ? -1 : static_cast<qint64>(seconds * 1000.0 * TimeScale::factor());
    QEventLoop loop;
    QEventLoop *outer = m_loop;
    m_loop = &loop;
    // Woken by arriving bytes, by Start/Cancel and by the deadline; never spins.
    connect(&link, &DeviceLink::bytesReceived, &loop, &QEventLoop::quit);
    connect(&link, &DeviceLink::connectionLost, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    WaitEnd end = WaitEnd::TimedOut;
    while (true) {
        if (cancellable && update_cancel_requested) {
            end = WaitEnd::Cancelled;
            break;
        }
        if (link.portLost())
            break; // nothing more can come: a time-out now rather than at the limit
        if (done()) {
            end = WaitEnd::Done;
            break;
        }
        if (limitMs >= 0) {
            const qint64 left = limitMs - clock.elapsed();
            if (left <= 0)
                break;
            deadline.start(static_cast<int>(std::min<qint64>(left, 24 * 3600 * 1000)));
        }
        loop.exec();
    }
    m_loop = outer;
    return end;
}

void FirmwareUpdate::sendByte(DeviceLink &link, quint8 byte)
{
    // Write errors are not reported here: a missing logger shows as no answer.
    link.writeRaw(QByteArray(1, static_cast<char>(byte)));
    const std::chrono::duration<double, std::micro> pause(m_pauseMs * 1000.0 * TimeScale::factor());
    if (pause.count() >= 1) // shrunk below a microsecond (tests): the sleep call alone would cost more
        std::this_thread::sleep_for(pause);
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

    m_running = true;
    if (c.setMainWindowEnabled)
        c.setMainWindowEnabled(false);
    FirmwareImage image;
    if (!image.open(path)) {
        // Nothing is sent; the window says why instead of closing silently.
        setStatus(fileErrorText(path, image.errorString()));
        m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: "));
        if (showWindow)
            showWindow();
        endSequence(c, image, Outcome::FileError);
        return;
    }
    // The logger takes whatever it is sent until it has a whole image, and its
    // flash is erased first: a file of another size would leave it without
    // firmware. Asked before anything goes out.
    if (image.size() != kImageBytes
        && !c.prompts->askYesNoDefaultNo(wrongSizeQuestion(image.size()), wrongSizeTitle(), Icon::Warning)) {
        setStatus(wrongSizeStoppedText(image.size()));
        m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: 0"));
        if (showWindow)
            showWindow();
        endSequence(c, image, Outcome::WrongSize);
        return;
    }
    m_pauseMs = DeviceLink::pauseForLatencyText(c.prefs ? c.prefs->txLatencyText() : QString());
    if (m_pauseMs == 0)
        m_pauseMs = 1;

    update_start_requested = false;
    update_cancel_requested = false;
    m_erased = false;
    m_count = 0;
    m_checksum = 0;
    setStatus(QStringLiteral("Status: "));
    m_model.setText(QStringLiteral("Label2"), QStringLiteral("Bytes Sent: "));
    m_model.setText(QStringLiteral("But_Cancel"), QStringLiteral("Cancel"));
    m_model.setEnabled(QStringLiteral("But_Start"), true);
    emit progressChanged(0, 0);
    if (showWindow)
        showWindow();

    DeviceLink &link = *c.link;
    waitFor(link, [this] { return update_start_requested || update_cancel_requested; }, -1, false);
    if (!update_start_requested) {
        endSequence(c, image, Outcome::Cancelled);
        return;
    }
    // One run per window: further presses of Start change nothing.
    m_model.setEnabled(QStringLiteral("But_Start"), false);

    link.idle_poll = false;
    link.rx_buffer.clear();
    if (c.queries)
        c.queries->last_command = kEntry;
    link.send_command(kEntry);
    const QByteArray reply = link.wait_reply() == 1 ? link.rx_buffer : QByteArray();
    link.rx_buffer.clear();
    if (!reply.contains("OK?")) {
        setStatus(QStringLiteral("Device rejecting attempt."));
        endSequence(c, image, Outcome::Rejected);
        return;
    }
    while (runPass(c, image)) {
    }
    endSequence(c, image, m_outcome);
}

bool FirmwareUpdate::runPass(AppContext &c, FirmwareImage &image)
{
    DeviceLink &link = *c.link;
    setStatus(QStringLiteral("Entering Bootloader"));
    if (!c.prompts->askYesNo(QStringLiteral("Are you sure you want to start erasing and updating device?"),
                             QStringLiteral("Erase Memory"), Icon::Question)) {
        setStatus(QStringLiteral("Update stopped"));
        m_outcome = Outcome::Declined;
        return false;
    }
    image.rewind();
    if (m_count != 0 || m_checksum != 0) {
        m_count = 0;
        m_checksum = 0;
        emit progressChanged(0, 0);
    }

    // Whatever came before (a previous pass's checksum byte) is no answer to this "POK".
    link.rx_buffer.clear();
    if (c.queries)
        c.queries->last_command = kConfirm;
    link.send_command(kConfirm);
    m_erased = true;
    int at = -1;
    if (waitFor(link, [&] { return (at = int(link.rx_buffer.indexOf('E'))) >= 0; }, m_limits.erase, false)
        != WaitEnd::Done) {
        setStatus(stoppedAnsweringText());
        m_outcome = Outcome::TimedOut;
        return false;
    }
    // What follows the "E" is the logger's next answer already; keep it.
    link.rx_buffer.remove(0, at + 1);
    setStatus(QStringLiteral("Flash Erase started"));

    bool first = true;
    while (true) {
        int pos = -1;
        const WaitEnd request = waitFor(link, [&] { return (pos = firstOf(link.rx_buffer, 'R', 'C')) >= 0; },
                                        first ? m_limits.firstRequest : m_limits.request, true);
        first = false;
        if (request == WaitEnd::Cancelled) {
            setStatus(QStringLiteral("Update stopped"));
            m_outcome = Outcome::Stopped;
            return false;
        }
        if (request == WaitEnd::TimedOut) {
            setStatus(stoppedAnsweringText());
            m_outcome = Outcome::TimedOut;
            return false;
        }
        const bool complete = link.rx_buffer.at(pos) == 'C';
        link.rx_buffer.remove(0, pos + 1);
        if (complete) {
            setStatus(QStringLiteral("Transfer Completed"));
            break;
        }
        setStatus(QStringLiteral("Device ready to receive Flash data"));
        quint8 b = 0;
        if (!image.next(b)) {
            // Never invent data for the flash.
            setStatus(fileTooShortText());
            m_outcome = Outcome::FileTooShort;
            return false;
        }
        // The pair, again after every "F", without reading the file again.
        while (true) {
            link.rx_buffer.clear();
            sendByte(link, b);
            sendByte(link, static_cast<quint8>(b ^ 0xFF));
            int answer = -1;
            const WaitEnd w = waitFor(link, [&] { return (answer = firstOf(link.rx_buffer, 'P', 'F')) >= 0; },
                                      m_limits.answer, true);
            if (w == WaitEnd::Cancelled) {
                setStatus(QStringLiteral("Update stopped"));
                m_outcome = Outcome::Stopped;
                return false;
            }
            if (w == WaitEnd::TimedOut) {
                setStatus(stoppedAnsweringText());
                m_outcome = Outcome::TimedOut;
                return false;
            }
            const bool accepted = link.rx_buffer.at(answer) == 'P';
            link.rx_buffer.remove(0, answer + 1);
            if (accepted)
                break;
        }
        m_checksum = (m_checksum + b) & 0xFF;
        ++m_count;
        m_model.setText(QStringLiteral("Label2"), progressText(m_count, m_checksum));
        emit progressChanged(m_count, m_checksum);
    }

    // Completion: the byte right after the "C" is the logger's checksum.
    link.waitSeconds(1);
    if (link.rx_buffer.isEmpty()
        && waitFor(link, [&] { return !link.rx_buffer.isEmpty(); }, m_limits.checksum, false) != WaitEnd::Done) {
        setStatus(stoppedAnsweringText());
        m_outcome = Outcome::TimedOut;
        return false;
    }
    const int deviceSum = static_cast<quint8>(link.rx_buffer.at(0));
    if (deviceSum == m_checksum) {
        link.writeRaw(QByteArray(1, static_cast<char>(0xFF)));
        setStatus(QStringLiteral("Update completed, device is rebooting."));
        link.waitSeconds(5);
        c.prompts->message(QStringLiteral("Update Completed!"));
        m_outcome = Outcome::Completed;
        return false;
    }
    setStatus(QStringLiteral("Update failed due to checksum mismatch."));
    link.waitSeconds(5);
    m_outcome = Outcome::Mismatch;
    if (c.prompts->askYesNo(QStringLiteral("Checksum mismatch. Repeat update process?"), QStringLiteral("Repeat Update"),
                            Icon::Question))
        return !update_cancel_requested;
    return false;
}

void FirmwareUpdate::endSequence(AppContext &c, FirmwareImage &image, Outcome outcome)
{
    image.close();
    // Once its flash is erased the logger has no firmware but its bootloader
    // until an update completes.
    if (m_erased && outcome != Outcome::Completed)
    {
        QString status = m_model.text(QStringLiteral("Label1"));
        if (!status.endsWith(QLatin1Char('.')))
            status += QLatin1Char('.');
        setStatus(status + QLatin1Char(' ') + bootloaderText());
    }
    m_erased = false;
    m_model.setText(QStringLiteral("But_Cancel"), QStringLiteral("Close"));
    m_model.setEnabled(QStringLiteral("But_Start"), false);
    update_cancel_requested = false;
    m_outcome = outcome;
    m_running = false;
    // The window stays open with the final status until the user closes it.
    if (c.setMainWindowEnabled)
        c.setMainWindowEnabled(true);
    handle_port_lost(c);
    emit finished(outcome);
}

} // namespace trovik
