#include "firmware/bootloaderengine.h"

#include "firmware/firmwareimage.h"
#include "link/devicelink.h"

#include <chrono>
#include <thread>

namespace trovik {

namespace {

using WaitEnd = DeviceLink::WaitEnd;
using Outcome = FirmwareResult::Outcome;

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

// A wait that ended in anything but its answer ends the pass.
bool endsPass(WaitEnd end, FirmwareResult &result)
{
    if (end == WaitEnd::Done)
        return false;
    result.outcome = end == WaitEnd::Cancelled ? Outcome::Stopped : Outcome::TimedOut;
    return true;
}

} // namespace

BootloaderEngine::BootloaderEngine(DeviceLink &link, const BootloaderLimits &limits, int bytePauseMs,
                                   Events events)
    : m_link(link), m_limits(limits), m_pauseMs(bytePauseMs), m_events(std::move(events))
{
}

void BootloaderEngine::sendCommand(const QByteArray &text)
{
    if (m_events.commandSent)
        m_events.commandSent(text);
    m_link.send_command(text);
}

void BootloaderEngine::sendByte(quint8 byte)
{
    // Write errors are not reported here: a missing logger shows as no answer.
    m_link.writeRaw(QByteArray(1, static_cast<char>(byte)));
    const std::chrono::duration<double, std::micro> pause(m_pauseMs * 1000.0 * m_link.pace().factor());
    if (pause.count() >= 1) // shrunk below a microsecond (tests): the sleep call alone would cost more
        std::this_thread::sleep_for(pause);
}

bool BootloaderEngine::enter()
{
    m_link.idle_poll = false;
    m_link.clearReceived();
    sendCommand(kEntry);
    const QByteArray reply = m_link.wait_reply() == 1 ? m_link.received() : QByteArray();
    m_link.clearReceived();
    return reply.contains("OK?");
}

bool BootloaderEngine::stopRequested() const
{
    return m_events.stopRequested && m_events.stopRequested();
}

FirmwareRun BootloaderEngine::update(FirmwareImage &image)
{
    FirmwareRun run;
    if (!enter())
        return run; // Rejected
    while (true) {
        step(Step::EnteringBootloader);
        if (m_events.confirmErase && !m_events.confirmErase()) {
            run.outcome = FirmwareRun::Outcome::Declined;
            return run;
        }
        image.rewind();
        if (run.bytesAccepted != 0 && m_events.progress)
            m_events.progress(0, 0); // the count starts again
        const FirmwareResult pass = runPass(image);
        ++run.passes;
        run.erased = run.erased || pass.erased;
        run.bytesAccepted = pass.bytesAccepted;
        run.checksum = pass.checksum;
        run.deviceChecksum = pass.deviceChecksum;
        switch (pass.outcome) {
        case Outcome::Completed: run.outcome = FirmwareRun::Outcome::Completed; return run;
        case Outcome::Stopped: run.outcome = FirmwareRun::Outcome::Stopped; return run;
        case Outcome::TimedOut: run.outcome = FirmwareRun::Outcome::TimedOut; return run;
        case Outcome::FileTooShort: run.outcome = FirmwareRun::Outcome::FileTooShort; return run;
        case Outcome::Mismatch: run.outcome = FirmwareRun::Outcome::Mismatch; break;
        }
        if (!m_events.repeatAfterMismatch || !m_events.repeatAfterMismatch(pass) || stopRequested())
            return run;
    }
}

FirmwareResult BootloaderEngine::runPass(FirmwareImage &image)
{
    FirmwareResult result;
    const QByteArray &rx = m_link.received();
    const auto stop = [this] { return stopRequested(); };

    // Whatever came before (a previous pass's checksum byte) is no answer to this "POK".
    m_link.clearReceived();
    sendCommand(kConfirm);
    result.erased = true;
    int at = -1;
    if (endsPass(m_link.waitUntil([&] { return (at = int(rx.indexOf('E'))) >= 0; }, m_limits.erase), result))
        return result;
    // What follows the "E" is the logger's next answer already; keep it.
    m_link.dropReceived(at + 1);
    step(Step::EraseStarted);

    bool first = true;
    while (true) {
        int pos = -1;
        const WaitEnd request = m_link.waitUntil([&] { return (pos = firstOf(rx, 'R', 'C')) >= 0; },
                                                 first ? m_limits.firstRequest : m_limits.request, stop);
        first = false;
        if (endsPass(request, result))
            return result;
        const bool complete = rx.at(pos) == 'C';
        m_link.dropReceived(pos + 1);
        if (complete) {
            step(Step::TransferCompleted);
            break;
        }
        step(Step::ReadyForData);
        quint8 b = 0;
        if (!image.next(b)) {
            // Never invent data for the flash.
            result.outcome = Outcome::FileTooShort;
            return result;
        }
        // The pair, again after every "F", without reading the file again.
        while (true) {
            m_link.clearReceived();
            sendByte(b);
            sendByte(static_cast<quint8>(b ^ 0xFF));
            int answer = -1;
            const WaitEnd w = m_link.waitUntil([&] { return (answer = firstOf(rx, 'P', 'F')) >= 0; },
                                               m_limits.answer, stop);
            if (endsPass(w, result))
                return result;
            const bool accepted = rx.at(answer) == 'P';
            m_link.dropReceived(answer + 1);
            if (accepted)
                break;
        }
        result.checksum = (result.checksum + b) & 0xFF;
        ++result.bytesAccepted;
        if (m_events.progress)
            m_events.progress(result.bytesAccepted, result.checksum);
    }

    // Completion: the byte right after the "C" is the logger's checksum.
    m_link.waitSeconds(1);
    if (rx.isEmpty() && m_link.waitUntil([&] { return !rx.isEmpty(); }, m_limits.checksum) != WaitEnd::Done) {
        result.outcome = Outcome::TimedOut;
        return result;
    }
    result.deviceChecksum = static_cast<quint8>(rx.at(0));
    if (result.deviceChecksum == result.checksum) {
        m_link.writeRaw(QByteArray(1, static_cast<char>(0xFF)));
        step(Step::Rebooting);
        m_link.waitSeconds(5);
        result.outcome = Outcome::Completed;
        return result;
    }
    step(Step::ChecksumMismatch);
    m_link.waitSeconds(5);
    result.outcome = Outcome::Mismatch;
    return result;
}

} // namespace trovik
