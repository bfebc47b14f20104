/*
 * Turns plausibility states into the warning texts shown by Write Settings, by a linear search of
 * a table keyed by `PlausibilityCheck`. It also lets the checks run on a settings model by first
 * reading its controls into plain values.
 */
#include "operations/plausibilitytexts.h"

#include "operations/settingsform.h"

namespace trovik {

namespace {

const struct {
    PlausibilityCheck check;
    const char *message;
} kPlausibilityTexts[] = {
    {PlausibilityCheck::Dates, "Delayed Start/Stop recording/Recovery dates and times not plausible, please check!"},
    {PlausibilityCheck::AdvancedSyncWithDelay,
     "Advanced Syncmode and multiple position before logging makes no sense. Set Number of Positions before Log to 0."},
    {PlausibilityCheck::TimeoutTooShort, "GPS Timeout to short. Minimum 30s, better 60-90s."},
    {PlausibilityCheck::ThresholdsRepeat, "Check Shutdown Voltage Thresholds because they are not plausible."},
    {PlausibilityCheck::EphemerisUseless,
     "Please deactivate Epheremis acquisition, your logging interval time is too long to benefit from this option."},
};

} // namespace

// A state with no entry in the table, such as 0, gives an empty text.
QString plausibilityMessage(int state)
{
    for (const auto &t : kPlausibilityTexts)
        if (static_cast<int>(t.check) == state)
            return QLatin1String(t.message);
    return {};
}

QString plausibilityMessage(const PlausibilityFinding &finding)
{
    return plausibilityMessage(finding.state());
}

int plausibility_state(const SettingsModel &settings, double today)
{
    // Reads the controls into plain values, then runs the value-based check.
    return plausibility_state(readSettingsControls(settings), today);
}

} // namespace trovik
