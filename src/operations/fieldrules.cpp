/*
 * Installs change rules on the settings models. A rule clamps a field, enables dependent controls
 * from a check box, or keeps the two sync modes apart. Rules run on every change, so a rule's own
 * setText or setValue runs rules again. Each rule here writes only when the value is out of
 * bounds, so that second run finds nothing to change. installMain, installConfig and installCamera
 * each cover one window's model.
 */
#include "operations/fieldrules.h"

#include "common/textnum.h"
#include "settings/settingsrules.h"
#include "operations/controls/settingscontrols.h"

#include <algorithm>

namespace trovik {

void FieldRules::limit(ControlModel &m, const QString &name, double max)
{
    m.addRule(name, [&m, max](const QString &n) {
        // Example: with max 255, a typed 300 becomes "255", while 200 is left as typed.
        if (m.number(n) > max)
            m.setText(n, plainNumber(max));
    });
}

void FieldRules::limit(ControlModel &m, const QString &name, double min, double max)
{
    // min and max are captured by value, so the rule keeps the bounds it was installed with.
    m.addRule(name, [&m, min, max](const QString &n) {
        const double v = m.number(n);
        // The upper bound is tested first, so a value above max never reaches the min test.
        if (v > max)
            m.setText(n, plainNumber(max));
        else if (v < min)
            m.setText(n, plainNumber(min));
    });
}

void FieldRules::enables(ControlModel &m, const QString &check, const QStringList &targets)
{
    // targets is copied into the rule, so the caller's list need not outlive it.
    m.addRule(check, [&m, targets](const QString &n) {
        const bool on = m.checked(n);
        for (const QString &t : targets)
            m.setEnabled(t, on);
    });
}

void FieldRules::installMain(ControlModel &m)
{
    // Intervals: 16-bit fields, and the synchronised modes allow at most an hour.
    for (const char *interval : {"Text_T_A", "Text_T_B"}) {
        m.addRule(QLatin1String(interval), [&m](const QString &n) {
            // These are two separate checks, not else-if. The general cap applies first. Then,
            // with Advanced Syncmode ticked, the lower sync cap applies to the already capped
            // number.
            if (m.number(n) > kIntervalMax)
                m.setText(n, plainNumber(kIntervalMax));
            if (m.checked(QStringLiteral("Check_Advsync")) && m.number(n) > kSyncIntervalMax)
                m.setText(n, plainNumber(kSyncIntervalMax));
        });
    }
    limit(m, QStringLiteral("Text_Timeout"), limitOf(&LoggerSettings::gpsTimeout).max);
    limit(m, QStringLiteral("Text_Delay"), limitOf(&LoggerSettings::positionsBeforeLog).max);
    limit(m, QStringLiteral("Text_Black"), limitOf(&LoggerSettings::blackoutTime).max);
    limit(m, QStringLiteral("Text_Rec_int"), limitOf(&LoggerSettings::recoveryInterval).max);
    limit(m, QStringLiteral("Text_Knots"), limitOf(&LoggerSettings::speedThreshold).max);
    limit(m, QStringLiteral("Text_Ser"), limitOf(&LoggerSettings::serial).max);
    m.addRule(QStringLiteral("Text_DevName"), [&m](const QString &n) {
        const QString t = m.text(n);
        // Longer names are cut to their first kDeviceNameMax characters, and shorter ones are kept
        // as they are.
        if (t.size() > kDeviceNameMax)
            m.setText(n, t.left(kDeviceNameMax));
    });

    // A second attempt only makes sense before the next regular one.
    m.addRule(QStringLiteral("Text_Retry"), [&m](const QString &n) {
        const double retry = m.number(n);
        const double within = retryWithin(retry, m.number(QStringLiteral("Text_T_A")),
                                          m.number(QStringLiteral("Text_T_B")), m.checked(QStringLiteral("Check_Schedul")));
        // Writing only when retryWithin changed the value keeps the write from running this rule
        // over and over.
        if (within != retry)
            m.setText(n, plainNumber(within));
    });

    // Dates: upper limits only; 31 is never accepted as a day.
    for (const char *group : {"ds", "re", "end"}) {
        // dateBoxes yields hour, day, month and year in that order, matching the four limits
        // below.
        const QStringList boxes = SettingsControls::dateBoxes(QLatin1String(group));
        limit(m, boxes[0], kDateHourMax);
        limit(m, boxes[1], kDateDayMax);
        limit(m, boxes[2], kDateMonthMax);
        limit(m, boxes[3], kDateYearMax);
    }

    enables(m, QStringLiteral("Check_DS"), SettingsControls::dateBoxes(QStringLiteral("ds")));
    enables(m, QStringLiteral("Check_End"), SettingsControls::dateBoxes(QStringLiteral("end")));
    // Text_Rec_int is appended to the three date boxes, so Check_Recover governs four controls.
    enables(m, QStringLiteral("Check_Recover"),
            SettingsControls::dateBoxes(QStringLiteral("re")) << QStringLiteral("Text_Rec_int"));
    enables(m, QStringLiteral("Check_Velo"), {QStringLiteral("Text_Knots"), QStringLiteral("Text_T_Vel")});
    enables(m, QStringLiteral("Check_2nd"), {QStringLiteral("Text_Retry"), QStringLiteral("Label_Retry2")});
    enables(m, QStringLiteral("Check_Black"), {QStringLiteral("Text_Black"), QStringLiteral("Label_Black")});

    // Synchronous and Advanced Syncmode exclude each other.
    m.addRule(QStringLiteral("Check_Sync"), [&m](const QString &n) {
        // Trace: ticking Sync while Advanced is ticked clears Advanced. The Advsync rule then
        // clamps both intervals and, finding Advanced cleared, leaves Sync ticked.
        if (m.checked(n) && m.checked(QStringLiteral("Check_Advsync")))
            m.setValue(QStringLiteral("Check_Advsync"), 0);
    });
    m.addRule(QStringLiteral("Check_Advsync"), [&m](const QString &) {
        for (const char *interval : {"Text_T_A", "Text_T_B"}) {
            const QString n = QLatin1String(interval);
            // This clamp into kSyncIntervalMin to kSyncIntervalMax runs on every change of the
            // box, cleared as well as ticked.
            if (m.number(n) > kSyncIntervalMax)
                m.setText(n, plainNumber(kSyncIntervalMax));
            else if (m.number(n) < kSyncIntervalMin)
                m.setText(n, plainNumber(kSyncIntervalMin));
        }
        // Only a ticked Advanced Syncmode pushes Synchronous Mode out: when the
        // Synchronous box itself cleared it, clearing that box too would lose the click.
        if (m.checked(QStringLiteral("Check_Advsync")) && m.checked(QStringLiteral("Check_Sync")))
            m.setValue(QStringLiteral("Check_Sync"), 0);
    });
}

void FieldRules::installConfig(ControlModel &m)
{
    // Latitudes are held to 0 to 90 and longitudes to 0 to 180, so a negative entry becomes 0.
    for (const char *lat : {"Geo_Lat1", "Geo_Lat2"})
        limit(m, QLatin1String(lat), 0, 90);
    for (const char *lon : {"Geo_Long1", "Geo_Long2"})
        limit(m, QLatin1String(lon), 0, 180);
    const FieldLimit &vib = limitOf(&LoggerSettings::vibrationThreshold);
    limit(m, QStringLiteral("text_vib"), vib.min, vib.max);
    // These three fields get only an upper limit of 4.
    for (const char *volts : {"Text2", "Text3", "Text4"})
        limit(m, QLatin1String(volts), 4);

    enables(m, QStringLiteral("Check_Geo"),
            {QStringLiteral("Option_geo(0)"), QStringLiteral("Option_geo(1)"), QStringLiteral("Geo_Lat1"),
             QStringLiteral("Geo_Lat2"), QStringLiteral("Geo_Long1"), QStringLiteral("Geo_Long2")});
    enables(m, QStringLiteral("Check_Vib"),
            {QStringLiteral("text_vib"), QStringLiteral("Option_vib(0)"), QStringLiteral("Option_vib(1)"),
             QStringLiteral("Label_VibThreshold"), QStringLiteral("Label_VibAction")});
}

void FieldRules::installCamera(ControlModel &m)
{
    // The camera fields take only the upper limits from the LoggerSettings table.
    limit(m, QStringLiteral("cam_phot_count"), limitOf(&LoggerSettings::photoCount).max);
    limit(m, QStringLiteral("cam_vid_time"), limitOf(&LoggerSettings::videoSeconds).max);
}

} // namespace trovik
