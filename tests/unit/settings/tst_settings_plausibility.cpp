// The plausibility checks of Write Settings, as one table of settings and the
// message they lead to.
#include "operations/plausibilitytexts.h"
#include "settingsfixture.h"

#include <QtTest>

using namespace trovik;
using test::SettingsFixture;

namespace {

// "Name=value" sets a main-window text or check box, "cfg:Name=value" one of
// the advanced dialog, "U1=value" a threshold code.
void apply(SettingsFixture &f, const QStringList &settings)
{
    // Entries are applied in list order, so a later entry overrides an earlier one, and each entry
    // runs that field's rules when it is set.
    for (const QString &s : settings) {
        const QString name = s.section('=', 0, 0);
        // section(1) keeps everything after the first '=', so the value may itself contain '='.
        const QString value = s.section('=', 1);
        if (name == "U1") {
            // U1 and U2 keep fractions and U3 is truncated to an integer, as in the model.
            f.s->U1 = value.toDouble();
        } else if (name == "U2") {
            f.s->U2 = value.toDouble();
        } else if (name == "U3") {
            f.s->U3 = value.toInt();
        } else if (name.startsWith("cfg:")) {
            // mid(4) drops the "cfg:" prefix to get the advanced-dialog control name.
            f.cfg().setValue(name.mid(4), value.toInt());
        } else if (name.startsWith("Check_")) {
            f.main.setValue(name, value.toInt());
        } else {
            f.main.setText(name, value);
        }
    }
}

// A date group ticked, at hour h of d.m.y.
QStringList date(const char *group, int h, int d, int m, int y)
{
    const QString g = QLatin1String(group);
    // Any group other than "ds" or "end" maps to Check_Recover.
    const QString check = g == "ds" ? "Check_DS" : g == "end" ? "Check_End" : "Check_Recover";
    // The check box comes first, so the group is ticked before its hour, day, month and year are
    // typed.
    return {check + "=1", QStringLiteral("Text_%1_h=%2").arg(g).arg(h), QStringLiteral("Text_%1_d=%2").arg(g).arg(d),
            QStringLiteral("Text_%1_m=%2").arg(g).arg(m), QStringLiteral("Text_%1_y=%2").arg(g).arg(y)};
}

// These texts must match the messages character for character, including their spelling.
const char *const kDates = "Delayed Start/Stop recording/Recovery dates and times not plausible, please check!";
const char *const kSync = "Advanced Syncmode and multiple position before logging makes no sense. Set Number of "
                          "Positions before Log to 0.";
const char *const kTimeout = "GPS Timeout to short. Minimum 30s, better 60-90s.";
const char *const kVolts = "Check Shutdown Voltage Thresholds because they are not plausible.";
const char *const kEph = "Please deactivate Epheremis acquisition, your logging interval time is too long to benefit "
                         "from this option.";

} // namespace

class PlausibilityTest : public QObject
{
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
};

// The state codes in the rows are 0 for no complaint, 1 dates, 2 Advanced Syncmode with a delay, 3
// time-out, 4 thresholds and 5 ephemeris.
void PlausibilityTest::checks_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");

    QTest::newRow("defaults") << QStringList{} << 0 << QString();
    // Dates (today is 7 March 2024).
    QTest::newRow("start and stop same day and hour") << date("ds", 12, 1, 5, 30) + date("end", 12, 1, 5, 30) << 1 << kDates;
    // Stop at 0h on 2 May follows start at 23h on 1 May, so the hours must be compared across the
    // change of day.
    QTest::newRow("stop 2 May 0h after start 1 May 23h") << date("ds", 23, 1, 5, 30) + date("end", 0, 2, 5, 30) << 0 << QString();
    // Against today, 7 March 2024, a stop on 6 March fails even at 23h, while a stop at 0h today
    // passes.
    QTest::newRow("stop before today") << date("end", 23, 6, 3, 24) << 1 << kDates;
    QTest::newRow("stop today") << date("end", 0, 7, 3, 24) << 0 << QString();
    // Day 31 is clamped to 30: 30 + 30 against 60 + 1, so the hours do not matter.
    QTest::newRow("31 Jan against 1 Feb") << date("ds", 13, 31, 1, 30) + date("end", 12, 1, 2, 30) << 0 << QString();
    QTest::newRow("start after stop") << date("ds", 1, 2, 6, 30) + date("end", 1, 1, 6, 30) << 1 << kDates;
    QTest::newRow("start after recovery") << date("ds", 1, 2, 6, 30) + date("re", 1, 1, 6, 30) << 1 << kDates;
    QTest::newRow("stop after recovery") << date("end", 1, 2, 6, 30) + date("re", 1, 1, 6, 30) << 1 << kDates;
    // Recovery must come strictly after the start; an equal hour fails.
    QTest::newRow("recovery hour not above start") << date("ds", 5, 1, 6, 30) + date("re", 5, 1, 6, 30) << 1 << kDates;
    QTest::newRow("recovery hour not above stop") << date("end", 6, 1, 6, 30) + date("re", 4, 1, 6, 30) << 1 << kDates;
    QTest::newRow("all three in order") << date("ds", 1, 1, 6, 30) + date("end", 2, 1, 6, 30) + date("re", 3, 1, 6, 30)
                                        << 0 << QString();
    // The dates are out of order, but unticking both groups afterwards means the date check
    // ignores them.
    QStringList unticked = date("ds", 1, 2, 6, 30) + date("end", 1, 1, 1, 20);
    unticked << "Check_DS=0" << "Check_End=0";
    QTest::newRow("bad dates, groups not ticked") << unticked << 0 << QString();
    // Advanced Syncmode with positions before logging.
    QTest::newRow("advanced sync and delay") << QStringList{"Check_Advsync=1", "Text_Delay=1"} << 2 << kSync;
    QTest::newRow("advanced sync, no delay") << QStringList{"Check_Advsync=1", "Text_Delay=0"} << 0 << QString();
    // Time-out.
    QTest::newRow("timeout 29") << QStringList{"Text_Timeout=29"} << 3 << kTimeout;
    QTest::newRow("timeout 30") << QStringList{"Text_Timeout=30"} << 0 << QString();
    // The dates fail too, but the later time-out check gives the result.
    QTest::newRow("timeout 25 and bad dates") << date("end", 1, 1, 1, 20) + QStringList{"Text_Timeout=25"} << 3 << kTimeout;
    // Voltage thresholds: a repeated non-zero code.
    QTest::newRow("U1 = U2") << QStringList{"U1=183.6", "U2=183.6", "U3=100"} << 4 << kVolts;
    QTest::newRow("U2 = U3") << QStringList{"U1=190", "U2=170", "U3=170"} << 4 << kVolts;
    QTest::newRow("U3 = U1") << QStringList{"U1=163", "U2=0", "U3=163"} << 4 << kVolts;
    // Zero codes may repeat, since zero is not compared.
    QTest::newRow("zeros repeat freely") << QStringList{"U1=0", "U2=0", "U3=160"} << 0 << QString();
    QTest::newRow("three different") << QStringList{"U1=183.6", "U2=173.4", "U3=163"} << 0 << QString();
    // Ephemeris acquisition with long intervals.
    QTest::newRow("eph, scheduler, both above 7200")
        << QStringList{"cfg:Check_Eph=1", "Check_Schedul=1", "Text_T_A=7201", "Text_T_B=7201"} << 5 << kEph;
    QTest::newRow("eph, scheduler, only A above 7200")
        << QStringList{"cfg:Check_Eph=1", "Check_Schedul=1", "Text_T_A=9000", "Text_T_B=7200"} << 0 << QString();
    // Advanced Syncmode with ephemeris fails at the default intervals.
    QTest::newRow("eph and advanced sync") << QStringList{"cfg:Check_Eph=1", "Check_Advsync=1"} << 5 << kEph;
    QTest::newRow("eph, no scheduler, A above 7200") << QStringList{"cfg:Check_Eph=1", "Text_T_A=7201"} << 5 << kEph;
    QTest::newRow("eph, no scheduler, A 7200") << QStringList{"cfg:Check_Eph=1", "Text_T_A=7200"} << 0 << QString();
    // Long intervals alone do not fail while ephemeris is off.
    QTest::newRow("no eph, A above 7200") << QStringList{"Text_T_A=9000"} << 0 << QString();
    // The last failing check decides.
    QTest::newRow("timeout and thresholds") << QStringList{"Text_Timeout=5", "U1=100", "U2=100"} << 4 << kVolts;
    QTest::newRow("dates, sync delay, eph") << date("end", 1, 1, 1, 20)
                                                   + QStringList{"Check_Advsync=1", "Text_Delay=3", "cfg:Check_Eph=1"}
                                            << 5 << kEph;
}

// Applies each row's settings to fresh defaults, then checks both the state code and the message
// that code maps to.
void PlausibilityTest::checks()
{
    QFETCH(QStringList, settings);
    QFETCH(int, state);
    QFETCH(QString, message);
    SettingsFixture f;
    apply(f, settings);
    // Today is passed in as a day number for 7 March 2024, year first, so the date rows do not
    // depend on the clock.
    const int got = plausibility_state(*f.s, dayNumber(24, 3, 7));
    QCOMPARE(got, state);
    // State 0 maps to an empty message.
    QCOMPARE(plausibilityMessage(got), message);
}

QTEST_GUILESS_MAIN(PlausibilityTest)
#include "tst_settings_plausibility.moc"
