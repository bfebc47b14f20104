#pragma once
#include "device/devicequeries.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace trovik {

struct EraseResult
{
    enum class Outcome {
        Erased,         // "DONE" came, after more than three seconds
        NoConfirmation, // no "DONE" within the time (or the port went away)
        TooShort,       // over in three seconds or less: the memory may hold data still
    };
    Outcome outcome = Outcome::NoConfirmation;
    int attempts = 0;
    double seconds = 0; // of the last attempt, in the program's seconds
    bool ok() const { return outcome == Outcome::Erased; }
};

// The steps of one erase attempt, told as they happen.
enum class EraseStep {
    AttemptStarting, // before the second's pause that precedes the command
    Erasing,         // "TXER" about to go out
    AttemptEnded,
};

// The logger's clock as "Check T" compares it.
struct ClockReading
{
    bool read = false;        // a time came back (not 0)
    RdtmFields device;
    UtcClockFields computer;  // the computer's clock at the moment of the compare
    QDateTime computerUtc;
};

// The commands that act on a connected logger without touching its
// settings: erase, clock check, GPS almanac start, unbrick. Shows and logs nothing.
class MaintenanceEngine
{
public:
    using EraseSteps = std::function<void(EraseStep)>;

    static constexpr int kEraseAttempts = 2;

    explicit MaintenanceEngine(DeviceQueries &queries) : m_queries(queries) {}

    // "TXER" and up to 50 seconds for "DONE"; an attempt that did not prove
    // itself runs once more.
    EraseResult erase(const EraseSteps &steps = {});
    // RDTM and the computer's clock; an unanswered request reads nothing,
    // so no earlier or cut-off reply passes for the device's time.
    ClockReading readClock(const QString &softwareText);
    // "GPO": false when the port refused it.
    bool startGpsAcquisition();
    // The command that wakes a logger stuck in its software; empty for none.
    static QByteArray unbrickCommand(const QString &softwareText);
    // Sends it from an empty buffer: true when its reply came.
    bool sendCommand(const QByteArray &command);

private:
    DeviceQueries &m_queries;
};

} // namespace trovik
