#pragma once
#include "settings/loggersettings.h"

#include <QList>

namespace trovik {

// The checks Write Settings runs on the settings before it talks to the
// logger, in their order. Each has a number; the last one that fails decides
// what the user is told.
enum class PlausibilityCheck {
    Dates = 1,                 // delayed start, stop and recovery out of order, or stop in the past
    AdvancedSyncWithDelay = 2, // Advanced Syncmode with positions before the log
    TimeoutTooShort = 3,       // GPS time-out below 30 s
    ThresholdsRepeat = 4,      // two voltage thresholds with the same code
    EphemerisUseless = 5       // ephemeris acquisition with intervals too long to profit
};

struct PlausibilityFinding {
    // Which two date groups are out of order, or the stop lying in the past.
    enum class Dates { None, StartAfterStop, StartAfterRecovery, StopAfterRecovery, StopInThePast };

    PlausibilityCheck check;
    Dates dates = Dates::None; // Dates: the first problem found
    // The value the check failed on: the positions before the log, the GPS
    // time-out, the repeated threshold code or interval A.
    double value = 0;
    int state() const { return static_cast<int>(check); }
};

// Day number of a date as the checks count: two-digit year x 365 + month x 30
// + day (every month has 30 days).
double dayNumber(double twoDigitYear, double month, double day);

// Every failing check, in check order. `today` is the day number of the
// current UTC date.
QList<PlausibilityFinding> plausibilityFindings(const LoggerSettings &settings, double today);
// The number of the last failing check, 0 when every check passes.
int plausibility_state(const LoggerSettings &settings, double today);

} // namespace trovik
