/*
 * Reads the Setup dialog's controls into export options, either once or through a callable that
 * reads them again on each call.
 */
#include "operations/controls/preferenceoptions.h"

#include "common/textnum.h"
#include "operations/preferences.h"

#include <QtGlobal>

namespace trovik {

ExportOptions exportOptionsFrom(const Preferences &preferences)
{
    const ControlModel &m = preferences.model();
    ExportOptions o;
    // Each flag means the second item is selected; no selection (-1) counts the same as the first.
    o.semicolon = m.selected(QStringLiteral("Opt_Sepa")) == 1;
    o.statusInfo = m.selected(QStringLiteral("Opt_Data")) == 1;
    o.dateYmd = m.selected(QStringLiteral("Opt_Date")) == 1;
    o.temperatureCorrection = leadingNumber(m.text(QStringLiteral("Temp_corr")));
    o.timezoneOn = m.checked(QStringLiteral("Check_Timezone"));
    // The dialog clamps the text already; a fraction of an hour is rounded away.
    const qint64 hours = roundHalfEven(leadingNumber(m.text(QStringLiteral("Text_Timezone"))));
    // Example: 5.5 rounds half to even to 6 and 4.5 to 4, and -14 is clamped to -12.
    o.timezoneHours = int(qBound(qint64(-12), hours, qint64(12)));
    return o;
}


RecordExporter::OptionsSource liveExportOptions(const Preferences &preferences)
{
    // Captures the preferences by reference, so each call sees their current values.
    return [&preferences] { return exportOptionsFrom(preferences); };
}

} // namespace trovik
