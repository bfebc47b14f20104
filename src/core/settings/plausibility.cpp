/*
 * Runs five independent checks over LoggerSettings. Each check is a function that returns a
 * finding or nothing, and a table holds them in check order. plausibilityFindings keeps every
 * finding, and plausibility_state reduces them to the number of the last failing check. Dates are
 * compared as rough day numbers, so only their order and whether the stop has passed matter, not
 * real calendar dates.
 */
#include "settings/plausibility.h"

#include <optional>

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
    // The group's values are taken even when it is off; outOfOrder ignores them then.
    return {d.enabled, dayNumber(d.year, d.month, d.day), d.hour};
}

// The earlier group must not lie after the later one; on the same day the
// later one's hour must be above the earlier one's.
bool outOfOrder(const PlausibleDate &earlier, const PlausibleDate &later)
{
    if (!earlier.on || !later.on)
        return false;
    // Example: a start and a stop on the same day, both at hour 8, count as out of order, because
    // the later hour must be strictly above the earlier one.
    return earlier.day > later.day || (earlier.day == later.day && later.hour <= earlier.hour);
}

using DateProblem = PlausibilityFinding::Dates;

DateProblem dateProblem(const LoggerSettings &s, double today)
{
    const PlausibleDate start = plausibleDate(s.delayedStart);
    const PlausibleDate stop = plausibleDate(s.stopRecording);
    const PlausibleDate recovery = plausibleDate(s.recoveryStart);
    // The order of these tests decides the single problem reported: if the start lies after the
    // stop and the stop after recovery, StartAfterStop is returned.
    if (outOfOrder(start, stop))
        return DateProblem::StartAfterStop;
    if (outOfOrder(start, recovery))
        return DateProblem::StartAfterRecovery;
    if (outOfOrder(stop, recovery))
        return DateProblem::StopAfterRecovery;
    // Only the stop is checked against today, and only by day, so a stop at an earlier hour today
    // passes.
    if (stop.on && stop.day < today)
        return DateProblem::StopInThePast;
    return DateProblem::None;
}

// Each check: the finding when it fails.
std::optional<PlausibilityFinding> datesFail(const LoggerSettings &s, double today)
{
    const DateProblem problem = dateProblem(s, today);
    if (problem == DateProblem::None)
        return std::nullopt;
    return PlausibilityFinding{PlausibilityCheck::Dates, problem, 0};
}

std::optional<PlausibilityFinding> advancedSyncWithDelay(const LoggerSettings &s, double)
{
    if (!(s.advancedSync && s.positionsBeforeLog > 0))
        return std::nullopt;
    return PlausibilityFinding{PlausibilityCheck::AdvancedSyncWithDelay, DateProblem::None, s.positionsBeforeLog};
}

std::optional<PlausibilityFinding> timeoutTooShort(const LoggerSettings &s, double)
{
    if (!(s.gpsTimeout < 30))
        return std::nullopt;
    return PlausibilityFinding{PlausibilityCheck::TimeoutTooShort, DateProblem::None, s.gpsTimeout};
}

std::optional<PlausibilityFinding> thresholdsRepeat(const LoggerSettings &s, double)
{
    const double u1 = s.voltageStartup, u2 = s.voltageShutdown, u3 = s.voltageCritical;
    double repeated = 0;
    // A code of 0 means the device default, so two zero codes do not count. The first equal pair
    // in the order startup/shutdown, shutdown/critical, critical/startup gives the reported value.
    if (u1 != 0 && u1 == u2)
        repeated = u1;
    else if (u2 != 0 && u2 == u3)
        repeated = u2;
    else if (u3 != 0 && u3 == u1)
        repeated = u3;
    else
        return std::nullopt;
    return PlausibilityFinding{PlausibilityCheck::ThresholdsRepeat, DateProblem::None, repeated};
}

std::optional<PlausibilityFinding> ephemerisUseless(const LoggerSettings &s, double)
{
    if (!s.ephemeris)
        return std::nullopt;
    const double a = s.intervalA, b = s.intervalB;
    // The check fails with the scheduler on when both intervals exceed 7200 s, with it off when
    // interval A alone does, and whenever Advanced Syncmode is on; the reported value is interval
    // A in every case.
    if (!((s.scheduler && a > 7200 && b > 7200) || s.advancedSync || (!s.scheduler && a > 7200)))
        return std::nullopt;
    return PlausibilityFinding{PlausibilityCheck::EphemerisUseless, DateProblem::None, a};
}

// The table's order matches the PlausibilityCheck numbers 1 to 5, and plausibility_state relies on
// that when it takes the last finding.
std::optional<PlausibilityFinding> (*const kPlausibilityChecks[])(const LoggerSettings &, double) = {
    &datesFail, &advancedSyncWithDelay, &timeoutTooShort, &thresholdsRepeat, &ephemerisUseless};

} // namespace

double dayNumber(double twoDigitYear, double month, double day)
{
    // Example: year 17, month 3, day 10 gives 17 x 365 + 90 + 10 = 6305.
    return twoDigitYear * 365 + month * 30 + day;
}

QList<PlausibilityFinding> plausibilityFindings(const LoggerSettings &settings, double today)
{
    QList<PlausibilityFinding> found;
    for (const auto check : kPlausibilityChecks)
        if (const std::optional<PlausibilityFinding> f = check(settings, today))
            found.append(*f);
    return found;
}

int plausibility_state(const LoggerSettings &settings, double today)
{
    const QList<PlausibilityFinding> found = plausibilityFindings(settings, today);
    return found.isEmpty() ? 0 : found.last().state();
}

} // namespace trovik
