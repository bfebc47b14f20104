/*
 * Turns a clock reading into what Check T shows and compares it. The device's fields become a UTC
 * moment, which is then subtracted from the computer's whole second.
 */
#include "device/clockcomparison.h"

#include "device/maintenanceengine.h"

#include <cmath>

namespace trovik {

namespace {

// A field as a whole number, or -1 when it is none.
int whole(double value)
{
    // NaN, negative, fractional and very large values all become -1, which makes the QDate or
    // QTime below invalid; 3.5 gives -1, and 12.0 gives 12.
    return std::isfinite(value) && value >= 0 && value < 100000 && value == std::floor(value) ? int(value) : -1;
}

} // namespace

QDateTime ClockComparison::deviceTime() const
{
    const QDate date(2015 + device.years, whole(device.month), whole(device.day));
    const QTime time = hoursOnly ? QTime(whole(device.hours), 0)
                                 : QTime(whole(device.hours), whole(device.minutes), whole(device.seconds));
    // Negative years are checked on their own, because 2015 plus -1 would still make a valid date.
    if (device.years < 0 || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

std::optional<qint64> ClockComparison::difference() const
{
    const QDateTime d = deviceTime();
    if (!d.isValid() || !computer.isValid())
        return std::nullopt;
    QDateTime c = computer.toUTC();
    // The computer's time is cut to the hour as well, so both sides differ by whole hours.
    if (hoursOnly)
        c.setTime(QTime(c.time().hour(), 0));
    return c.secsTo(d);
}

ClockComparison ClockComparison::of(const ClockReading &r, bool fullClock)
{
    ClockComparison c;
    if (!r.read)
        return c;
    const QDateTime &now = r.computerUtc;
    c.made = true;
    c.device = r.device;
    c.hoursOnly = !fullClock;
    // Drops the milliseconds, so 12:00:05.730 becomes 12:00:05, the second shown on screen.
    c.computer = now.addMSecs(-now.time().msec()); // the whole second shown
    return c;
}

} // namespace trovik
