#pragma once
#include "device/devicequeries.h"

#include <QDateTime>

#include <optional>

namespace trovik {

struct ClockReading;

// What "Check T" compared: the fields of the logger's clock reply and the
// computer's UTC time as shown beside them.
struct ClockComparison {
    bool made = false;      // a device time was read and shown
    RdtmFields device;      // as the logger reported them (years since 2015)
    bool hoursOnly = false; // software below "3.1": its clock keeps 16-second slots, not minutes and seconds
    QDateTime computer;     // UTC, whole seconds

    // The moment the device's fields name, in UTC (to the hour when
    // `hoursOnly`); invalid when they name none (month 13, 31 April, a fraction).
    QDateTime deviceTime() const;
    // Device minus computer in seconds (whole hours when `hoursOnly`); empty
    // without a valid device time.
    std::optional<qint64> difference() const;

    // The comparison of a clock reading (`made` false when nothing was read);
    // `fullClock`: the reply has minutes and seconds.
    static ClockComparison of(const ClockReading &reading, bool fullClock);
};

} // namespace trovik
