#pragma once
#include "device/devicequeries.h"
#include "settings/settingsimage.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

namespace trovik {

// How a settings read judges the blocks it gets.
struct SettingsReadOptions
{
    // Connected outside admin mode: the logger's own software counts as well
    // as the one the blocks show.
    bool loggerSoftwareKnown = false;
    QString loggerSoftware; // "3.5"
};

struct SettingsReadResult
{
    enum class Outcome {
        Read,           // blocks read, identified or not, and trusted
        TransferFailed, // a block did not come
        Untrusted,      // blocks without the check bytes their software carries
    };
    Outcome outcome = Outcome::TransferFailed;
    bool identityAsked = false; // DID was sent
    bool identity_ok = false;
    bool ok() const { return outcome == Outcome::Read; }
};

// Something a settings write met on the way, at the moment it happened.
struct SettingsWriteEvent
{
    enum class Kind {
        ClockSet,      // about to set the clock to `utc`
        ByteRepeated,  // `command` (without check byte) is sent again, try `attempt`
        WriteRepeated, // the whole write runs again, try `attempt`
        SendRefused,   // the port refused a byte (told once)
    };
    Kind kind;
    int attempt = 0;
    QByteArray command;
    UtcClockFields utc;
};

struct SettingsWriteResult
{
    enum class Outcome {
        Written,         // read back equal
        CompareMismatch, // read back, but different
        NoAnswer,        // a positive response or the read-back missing
    };
    Outcome outcome = Outcome::NoAnswer;
    int attempts = 0;        // whole writes run
    bool sendRefused = false;
    // The first byte read back different: block 'A' or 'B', byte 1..64.
    char mismatchBlock = 0;
    int mismatchByte = 0;
    bool ok() const { return outcome == Outcome::Written; }
};

// Settings memory of a logger: the checked read and the write that proves
// itself by reading back. Shows and logs nothing.
class SettingsEngine
{
public:
    using WriteEvents = std::function<void(const SettingsWriteEvent &)>;

    // A write that did not prove itself runs once more.
    static constexpr int kWriteAttempts = 2;
    // A byte whose acknowledgement was lost or garbled is written again.
    static constexpr int kByteTries = 3;

    SettingsEngine(DeviceQueries &queries, SettingsReadOptions options)
        : m_queries(queries), m_options(std::move(options))
    {
    }

    // The six blocks into the image; with the logger's software "3.0" on, a
    // block without its check byte is asked for again like a wrong one.
    bool readBlocks(SettingsImage &image);
    // Whether the blocks last read can be taken: from software "3.0" on every
    // block carries its check byte. Judged by the software the blocks show
    // and, when known, by the logger's.
    bool blocksTrusted(const SettingsImage &image) const;
    // readBlocks, then the identity into block A, then blocksTrusted.
    SettingsReadResult read(SettingsImage &image);

    // The clock, both erases, write_a and write_b byte by byte, and the
    // read-back into image_a/b/c with its compare; run again once when it did
    // not prove itself and the port still takes bytes.
    SettingsWriteResult write(SettingsImage &image, const QString &softwareText, const WriteEvents &events = {});

private:
    struct Run;
    void writeOnce(SettingsImage &image, const QString &softwareText, Run &run);
    bool exchange(Run &run, const QByteArray &command, const char *positive, const char *negative = nullptr);
    bool sendOnce(Run &run, const QByteArray &command, const char *positive, const char *negative);
    void writeBlock(Run &run, int base, const SettingsImage::Block &bytes);
    bool mayRepeat(const Run &run) const;

    DeviceQueries &m_queries;
    SettingsReadOptions m_options;
};

} // namespace trovik
