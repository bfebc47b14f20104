#pragma once
#include <QByteArray>

#include <functional>

namespace trovik {

class DeviceLink;
class FirmwareImage;

// How long the bootloader exchange waits for each answer, in seconds of the
// link's time (its pace applies). A logger that stops answering ends the run
// instead of leaving it waiting for ever.
struct BootloaderLimits {
    double erase = 10;        // "E" after "POK"
    double firstRequest = 30; // the first "R": the logger erases its flash meanwhile
    double request = 5;       // the next "R" or "C" after a "P"
    double answer = 5;        // "P" or "F" after a byte pair
    double checksum = 5;      // the checksum byte after "C", beyond the one-second pause
};

// How one pass of the transfer ended.
struct FirmwareResult {
    enum class Outcome {
        Completed,    // checksum matched and acknowledged: the logger reboots
        Mismatch,     // the logger's checksum differs from ours
        Stopped,      // the stop request ended the transfer
        TimedOut,     // the logger stopped answering
        FileTooShort, // the logger asked for more bytes than the image holds
    };
    Outcome outcome = Outcome::TimedOut;
    bool erased = false;     // "POK" went out: the logger's flash is (being) erased
    int bytesAccepted = 0;   // data bytes the logger took ("P")
    int checksum = 0;        // 8-bit sum of those bytes
    int deviceChecksum = -1; // the byte after "C"; -1 when none came
};

// The logger's bootloader protocol: entry ("PRG", "OK?"), erase ("POK", "E"),
// the transfer (per byte: "R", the byte and its complement, "P" or "F"), and
// completion ("C" and the logger's checksum, acknowledged with 255 when it
// matches). Shows nothing and asks nothing: the caller hears of each step
// through `Events` and decides what to do between passes.
class BootloaderEngine
{
public:
    enum class Step {
        EraseStarted,      // "E" came
        ReadyForData,      // an "R" came
        TransferCompleted, // "C" came
        Rebooting,         // checksum matched and acknowledged; five seconds follow
        ChecksumMismatch,  // checksum differs; five seconds follow
    };
    struct Events {
        std::function<void(const QByteArray &)> commandSent; // just before a command line goes out
        std::function<void(Step)> step;
        std::function<void(int bytesAccepted, int checksum)> progress; // after every accepted byte
        std::function<bool()> stopRequested; // read by the transfer's waits
    };

    BootloaderEngine(DeviceLink &link, const BootloaderLimits &limits, int bytePauseMs, Events events);

    // "PRG": true when the logger answered "OK?" within the reply wait.
    bool enter();
    // One pass from the erase on, sending `image` from its current position.
    FirmwareResult runPass(FirmwareImage &image);

private:
    // Writes one raw byte followed by the byte pause; no events are processed.
    void sendByte(quint8 byte);
    void sendCommand(const QByteArray &text);
    void step(Step s) const
    {
        if (m_events.step)
            m_events.step(s);
    }

    DeviceLink &m_link;
    BootloaderLimits m_limits;
    int m_pauseMs;
    Events m_events;
};

} // namespace trovik
