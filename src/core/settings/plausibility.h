#pragma once
#include <QString>

namespace trovik {

class SettingsModel;

// The checks Write Settings runs on the settings before it talks to the
// logger. Each check has a number, a condition and a message; they run in
// order and the last one that fails decides the message.
struct PlausibilityCheck {
    int state; // 1..5
    bool (*fails)(const SettingsModel &settings, double today);
    const char *message;
};

// Day number of a date as the checks count: two-digit year x 365 + month x 30
// + day (every month has 30 days).
double dayNumber(double twoDigitYear, double month, double day);

// The number of the last failing check, 0 when every check passes. `today` is
// the day number of the current UTC date.
int plausibility_state(const SettingsModel &settings, double today);
// The message of a check by its number; empty for 0.
QString plausibilityMessage(int state);

} // namespace trovik
