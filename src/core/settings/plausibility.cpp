#include "settings/plausibility.h"

#include "controls/settingscontrols.h"
#include "settings/settingsmodel.h"

namespace trovik {

namespace {

// One date group of the main window: ticked or not, day number and hour.
struct DateValue {
    bool on;
    double day;
    double hour;
};

DateValue date(const SettingsModel &s, const char *check, const char *group)
{
    const ControlModel &m = s.main();
    const QStringList b = SettingsControls::dateBoxes(QLatin1String(group));
    return {m.checked(QLatin1String(check)), dayNumber(m.number(b[3]), m.number(b[2]), m.number(b[1])),
            m.number(b[0])};
}

// The earlier group must not lie after the later one; on the same day the
// later one's hour must be above the earlier one's.
bool outOfOrder(const DateValue &earlier, const DateValue &later)
{
    if (!earlier.on || !later.on)
        return false;
    return earlier.day > later.day || (earlier.day == later.day && later.hour <= earlier.hour);
}

bool datesFail(const SettingsModel &s, double today)
{
    const DateValue start = date(s, "Check_DS", "ds");
    const DateValue stop = date(s, "Check_End", "end");
    const DateValue recovery = date(s, "Check_Recover", "re");
    return outOfOrder(start, stop) || outOfOrder(start, recovery) || outOfOrder(stop, recovery)
           || (stop.on && stop.day < today);
}

bool advancedSyncWithDelay(const SettingsModel &s, double)
{
    return s.main().checked(QStringLiteral("Check_Advsync")) && s.main().number(QStringLiteral("Text_Delay")) > 0;
}

bool timeoutTooShort(const SettingsModel &s, double)
{
    return s.main().number(QStringLiteral("Text_Timeout")) < 30;
}

bool thresholdsRepeat(const SettingsModel &s, double)
{
    const double u1 = s.U1, u2 = s.U2, u3 = s.U3;
    return (u1 != 0 && u1 == u2) || (u2 != 0 && u2 == u3) || (u3 != 0 && u3 == u1);
}

bool ephemerisUseless(const SettingsModel &s, double)
{
    if (!s.config().checked(QStringLiteral("Check_Eph")))
        return false;
    const ControlModel &m = s.main();
    const bool scheduler = m.checked(QStringLiteral("Check_Schedul"));
    const double a = m.number(QStringLiteral("Text_T_A"));
    const double b = m.number(QStringLiteral("Text_T_B"));
    return (scheduler && a > 7200 && b > 7200) || m.checked(QStringLiteral("Check_Advsync"))
           || (!scheduler && a > 7200);
}

const PlausibilityCheck kChecks[] = {
    {1, &datesFail, "Delayed Start/Stop recording/Recovery dates and times not plausible, please check!"},
    {2, &advancedSyncWithDelay,
     "Advanced Syncmode and multiple position before logging makes no sense. Set Number of Positions before Log to 0."},
    {3, &timeoutTooShort, "GPS Timeout to short. Minimum 30s, better 60-90s."},
    {4, &thresholdsRepeat, "Check Shutdown Voltage Thresholds because they are not plausible."},
    {5, &ephemerisUseless,
     "Please deactivate Epheremis acquisition, your logging interval time is too long to benefit from this option."},
};

} // namespace

double dayNumber(double twoDigitYear, double month, double day)
{
    return twoDigitYear * 365 + month * 30 + day;
}

int plausibility_state(const SettingsModel &settings, double today)
{
    int state = 0;
    for (const PlausibilityCheck &check : kChecks)
        if (check.fails(settings, today))
            state = check.state;
    return state;
}

QString plausibilityMessage(int state)
{
    for (const PlausibilityCheck &check : kChecks)
        if (check.state == state)
            return QLatin1String(check.message);
    return {};
}

} // namespace trovik
