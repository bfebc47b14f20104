#pragma once
#include "settings/loggersettings.h"

#include <QDate>

#include <vector>

namespace trovik {

// The settings' field rules, defaults and scheduler steps on values. The
// editor applies the same limits to what the user types (a text above its
// field's limit becomes the limit); here they keep a whole LoggerSettings
// inside what the logger accepts.

// An upper (and, where given, lower) limit of a number field.
struct FieldLimit {
    double LoggerSettings::*field;
    double min; // no lower limit below 0
    double max;
};
// The plain limits, one row per field (the intervals, the retry delay and the
// date groups follow rules of their own, see normalise).
const std::vector<FieldLimit> &fieldLimits();
// The row of a field (a row with a null field when it has none).
const FieldLimit &limitOf(double LoggerSettings::*field);

// Upper limits of a date group's hour, day (31 is never accepted), month and two-digit year.
constexpr double kDateHourMax = 23, kDateDayMax = 30, kDateMonthMax = 12, kDateYearMax = 99;
// The intervals: 16-bit fields; the synchronised modes keep them within an hour and at least a minute.
constexpr double kIntervalMax = 65535, kSyncIntervalMin = 60, kSyncIntervalMax = 3600;
constexpr int kDeviceNameMax = 20;

// The retry delay a 2nd-chance attempt may have: below the next regular
// attempt (interval A, or the shorter of A and B with the scheduler on).
// Returns `retry` when it fits, else that interval less one second.
double retryWithin(double retry, double intervalA, double intervalB, bool scheduler);

// Every field inside its limits: the plain limits, the name's length, the
// intervals (Advanced Syncmode: one minute to an hour; it needs the scheduler
// and excludes Synchronous Mode), the retry delay and the date groups.
void normalise(LoggerSettings &settings);

// The factory defaults for a logger without identity ("n/a", name "Trovik"),
// the date groups on `utcToday` (off). With `keepIdentity`, its identity
// (versions, serial number, name) stays.
LoggerSettings defaultSettings(const QDate &utcToday, const LoggerSettings *keepIdentity = nullptr);

// The scheduler grid: a cell's next state when it is clicked (A, B, off, A ...),
// and how many hours are active.
LoggerSettings::Slot nextSlot(LoggerSettings::Slot slot);
int activeSlots(const LoggerSettings &settings);
// A whole hour row set to one state.
void setScheduleRow(LoggerSettings &settings, int hour, LoggerSettings::Slot slot);

} // namespace trovik
