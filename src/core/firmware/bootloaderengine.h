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

// What the bootloader exchange reports as it goes.
enum class BootloaderStep {
    EnteringBootloader, // a pass is about to start: the erase question comes next
    EraseStarted,       // "E" came
    ReadyForData,       // an "R" came
    TransferCompleted,  // "C" came
    Rebooting,          // checksum matched and acknowledged; five seconds follow
    ChecksumMismatch,   // checksum differs; five seconds follow
};

// How a whole update ended, from the entry on.
struct FirmwareRun {
    enum class Outcome {
        Rejected,     // no "OK?" to "PRG"
        Declined,     // No to the erase question
        Stopped,      // the stop request ended the transfer
        TimedOut,     // the logger stopped answering
        FileTooShort, // the logger asked for more bytes than the image holds
        Mismatch,     // checksum mismatch, not repeated
        Completed,    // checksum matched and acknowledged: the logger reboots
    };
    Outcome outcome = Outcome::Rejected;
    bool erased = false; // "POK" went out in some pass: the logger is left in its bootloader unless completed
    int passes = 0;      // passes run (each from the erase on)
    // Of the last pass (see FirmwareResult).
    int bytesAccepted = 0;
    int checksum = 0;
    int deviceChecksum = -1;
};

// What an update tells its caller and asks between passes, each on the
// thread the link lives on.
struct FirmwareEvents {
    std::function<void(BootloaderStep)> step;
    // After every accepted byte; (0, 0) when a repeated pass starts anew.
    std::function<void(int bytesAccepted, int checksum)> progress;
    // Before each pass, whether the logger's flash may be erased; none: yes.
    std::function<bool()> confirmErase;
    // After a checksum mismatch, whether to run another pass; none: no.
    std::function<bool(const FirmwareResult &pass)> repeatAfterMismatch;
};

// The logger's bootloader protocol: entry ("PRG", "OK?"), erase ("POK", "E"),
// the transfer (per byte: "R", the byte and its complement, "P" or "F"), and
// completion ("C" and the logger's checksum, acknowledged with 255 when it
// matches). Shows nothing and asks nothing: the caller hears of each step
// and answers the questions between passes through `Events`.
class BootloaderEngine
{
public:
    using Step = BootloaderStep;
    struct Events : FirmwareEvents {
        std::function<void(const QByteArray &)> commandSent; // just before a command line goes out
        std::function<bool()> stopRequested; // read by the transfer's waits
    };

    BootloaderEngine(DeviceLink &link, const BootloaderLimits &limits, int bytePauseMs, Events events);

    // "PRG": true when the logger answered "OK?" within the reply wait.
    bool enter();
    // One pass from the erase on, sending `image` from its current position.
    FirmwareResult runPass(FirmwareImage &image);
    // The whole update: the entry, then passes from the start of `image`,
    // each after the erase question, again after a mismatch while the
    // caller wants a repeat and no stop was requested.
    FirmwareRun update(FirmwareImage &image);

private:
    // Writes one raw byte followed by the byte pause; no events are processed.
    void sendByte(quint8 byte);
    void sendCommand(const QByteArray &text);
    bool stopRequested() const;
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
