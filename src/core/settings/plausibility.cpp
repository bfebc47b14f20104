#include "settings/plausibility.h"

namespace trovik {

namespace {

// One date group: ticked or not, day number and hour.
struct PlausibleDate {
    bool on;
    double day;
    double hour;
};

PlausibleDate plausibleDate(const LoggerSettings::Date &d)
{
    return {d.enabled, dayNumber(d.year, d.month, d.day), d.hour};
}

// The earlier group must not lie after the later one; on the same day the
// later one's hour must be above the earlier one's.
bool outOfOrder(const PlausibleDate &earlier, const PlausibleDate &later)
{
    if (!earlier.on || !later.on)
        return false;
    return earlier.day > later.day || (earlier.day == later.day && later.hour <= earlier.hour);
}

bool datesFail(const LoggerSettings &s, double today)
{
    const PlausibleDate start = plausibleDate(s.delayedStart);
    const PlausibleDate stop = plausibleDate(s.stopRecording);
    const PlausibleDate recovery = plausibleDate(s.recoveryStart);
    return outOfOrder(start, stop) || outOfOrder(start, recovery) || outOfOrder(stop, recovery)
           || (stop.on && stop.day < today);
}

bool advancedSyncWithDelay(const LoggerSettings &s, double)
{
    return s.advancedSync && s.positionsBeforeLog > 0;
}

bool timeoutTooShort(const LoggerSettings &s, double)
{
    return s.gpsTimeout < 30;
}

bool thresholdsRepeat(const LoggerSettings &s, double)
{
    const double u1 = s.voltageStartup, u2 = s.voltageShutdown, u3 = s.voltageCritical;
    return (u1 != 0 && u1 == u2) || (u2 != 0 && u2 == u3) || (u3 != 0 && u3 == u1);
}

bool ephemerisUseless(const LoggerSettings &s, double)
{
    if (!s.ephemeris)
        return false;
    const double a = s.intervalA, b = s.intervalB;
    return (s.scheduler && a > 7200 && b > 7200) || s.advancedSync || (!s.scheduler && a > 7200);
}

const struct {
    PlausibilityCheck check;
    bool (*fails)(const LoggerSettings &settings, double today);
} kPlausibilityChecks[] = {
    {PlausibilityCheck::Dates, &datesFail},
    {PlausibilityCheck::AdvancedSyncWithDelay, &advancedSyncWithDelay},
    {PlausibilityCheck::TimeoutTooShort, &timeoutTooShort},
    {PlausibilityCheck::ThresholdsRepeat, &thresholdsRepeat},
    {PlausibilityCheck::EphemerisUseless, &ephemerisUseless},
};

} // namespace

double dayNumber(double twoDigitYear, double month, double day)
{
    return twoDigitYear * 365 + month * 30 + day;
}

QList<PlausibilityFinding> plausibilityFindings(const LoggerSettings &settings, double today)
{
    QList<PlausibilityFinding> found;
    for (const auto &c : kPlausibilityChecks)
        if (c.fails(settings, today))
            found.append({c.check});
    return found;
}

int plausibility_state(const LoggerSettings &settings, double today)
{
    const QList<PlausibilityFinding> found = plausibilityFindings(settings, today);
    return found.isEmpty() ? 0 : found.last().state();
}

} // namespace trovik
