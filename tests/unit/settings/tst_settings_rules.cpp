// Field rules, defaults and the weekly scheduler of the settings model.
#include "operations/controls/mainwindowcontrols.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"

#include <QtTest>

using namespace trovik;

// Checks the field rules of the main window, the camera window and the advanced dialog, the
// defaults, the voltage thresholds and the weekly scheduler.
class SettingsRulesTest : public QObject
{
    Q_OBJECT

    struct Fixture {
        ControlModel main{QStringLiteral("hauptform")};
        std::unique_ptr<SettingsModel> s;
        bool admin = false;
        Fixture()
        {
            defineMainWindowControls(main);
            s = std::make_unique<SettingsModel>(main);
            s->setAdminModeSource([this] { return admin; });
            // Defaults are loaded for 7 March 2024; the date boxes take their day, month and year
            // from this date.
            s->load_defaults(false, QDate(2024, 3, 7));
        }
    };

private slots:
    void textLimits_data();
    void textLimits();
    void advsyncClampsIntervals();
    void syncAndAdvsyncExclude();
    void retryRule_data();
    void retryRule();
    void checkBoxesEnableTheirFields_data();
    void checkBoxesEnableTheirFields();
    void incserial_data();
    void incserial();
    void defaults();
    void defaultsKeepConnectedIdentity();
    void configLimits_data();
    void configLimits();
    void configEnabling();
    void voltage_data();
    void voltage();
    void voltageDisabledFieldsGiveDefaults();
    void voltsText_data();
    void voltsText();
    void cellCycles();
    void rowButtonCycles();
    void schedulerAdvsyncByVersion_data();
    void schedulerAdvsyncByVersion();
    void clearingSchedulerClearsAdvsync();
};

// Typed values above a field's limit are capped. Values below a lower bound stay as typed ("ds_m
// 0", "phot 0"), and T_Vel has no cap at all.
void SettingsRulesTest::textLimits_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("T_A 99999") << "main" << "Text_T_A" << "99999" << "65535";
    QTest::newRow("T_B 70000") << "main" << "Text_T_B" << "70000" << "65535";
    QTest::newRow("timeout") << "main" << "Text_Timeout" << "70000" << "65535";
    QTest::newRow("delay") << "main" << "Text_Delay" << "256" << "255";
    QTest::newRow("black") << "main" << "Text_Black" << "20000" << "14400";
    QTest::newRow("rec_int") << "main" << "Text_Rec_int" << "65536" << "65535";
    QTest::newRow("knots") << "main" << "Text_Knots" << "300" << "255";
    QTest::newRow("T_Vel unlimited") << "main" << "Text_T_Vel" << "99999" << "99999";
    QTest::newRow("serial") << "main" << "Text_Ser" << "70000" << "65535";
    QTest::newRow("ds_d 31") << "main" << "Text_ds_d" << "31" << "30";
    QTest::newRow("ds_h 24") << "main" << "Text_ds_h" << "24" << "23";
    QTest::newRow("ds_y 100") << "main" << "Text_ds_y" << "100" << "99";
    QTest::newRow("ds_m 0 stays") << "main" << "Text_ds_m" << "0" << "0";
    QTest::newRow("end_m 13") << "main" << "Text_end_m" << "13" << "12";
    QTest::newRow("re_d 45") << "main" << "Text_re_d" << "45" << "30";
    QTest::newRow("non-numeric passes") << "main" << "Text_Timeout" << "abc" << "abc";
    // The device name is cut to its first 20 characters.
    QTest::newRow("name 25 chars")
        << "main" << "Text_DevName" << "ABCDEFGHIJKLMNOPQRSTUVWXY" << "ABCDEFGHIJKLMNOPQRST";
    QTest::newRow("phot 99") << "camera" << "cam_phot_count" << "99" << "60";
    QTest::newRow("phot 0 stays") << "camera" << "cam_phot_count" << "0" << "0";
    QTest::newRow("vid 2000") << "camera" << "cam_vid_time" << "2000" << "900";
}

void SettingsRulesTest::textLimits()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Fixture f;
    // Camera fields are reached through the model's camera window, all others through the main
    // window.
    ControlModel &m = window == QLatin1String("camera") ? f.s->camera() : f.main;
    m.setText(name, typed);
    QCOMPARE(m.text(name), expected);
}

// Ticking Advsync raises T_A from 30 to 60, lowers T_B from 5000 to 3600, and clears Sync. Version
// 3.5 keeps the box enabled without admin mode.
void SettingsRulesTest::advsyncClampsIntervals()
{
    Fixture f;
    f.main.setValue("Check_Schedul", 1);
    f.main.setText("Text_SW", "3.5");
    f.main.setText("Text_T_A", "30");
    f.main.setText("Text_T_B", "5000");
    f.main.setValue("Check_Sync", 1);
    f.main.setValue("Check_Advsync", 1);
    QCOMPARE(f.main.text("Text_T_A"), QString("60"));
    QCOMPARE(f.main.text("Text_T_B"), QString("3600"));
    QCOMPARE(f.main.value("Check_Sync"), 0);
    // While ticked, typing above an hour is capped.
    f.main.setText("Text_T_A", "99999");
    QCOMPARE(f.main.text("Text_T_A"), QString("3600"));
    // Clearing it runs the clamp again but leaves valid values alone.
    f.main.setText("Text_T_A", "100");
    f.main.setValue("Check_Advsync", 0);
    QCOMPARE(f.main.text("Text_T_A"), QString("100"));
    QCOMPARE(f.main.text("Text_T_B"), QString("3600"));
}

// Whichever of the two is ticked last stays ticked, and the other is cleared.
void SettingsRulesTest::syncAndAdvsyncExclude()
{
    Fixture f;
    f.main.setValue("Check_Advsync", 1);
    f.main.setValue("Check_Sync", 1);
    QCOMPARE(f.main.value("Check_Advsync"), 0);
    QCOMPARE(f.main.value("Check_Sync"), 1);
}

// A retry above the limit becomes limit - 1. The limit is min(A, B) with the scheduler on and A
// alone with it off. For example, 45 against min(60, 30) becomes 29, and 61 against A 60 becomes
// 59; a retry equal to the limit passes.
void SettingsRulesTest::retryRule_data()
{
    QTest::addColumn<bool>("scheduler");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("scheduler on, min of A/B") << true << "60" << "30" << "45" << "29";
    QTest::newRow("scheduler off, A only") << false << "60" << "30" << "45" << "45";
    QTest::newRow("scheduler off, above A") << false << "60" << "30" << "61" << "59";
    QTest::newRow("equal passes") << false << "60" << "300" << "60" << "60";
}

void SettingsRulesTest::retryRule()
{
    QFETCH(bool, scheduler);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Fixture f;
    f.main.setValue("Check_Schedul", scheduler ? 1 : 0);
    f.main.setText("Text_T_A", a);
    f.main.setText("Text_T_B", b);
    f.main.setText("Text_Retry", typed);
    QCOMPARE(f.main.text("Text_Retry"), expected);
}

// Each row's fields start disabled under the defaults, follow their box when it is ticked, and are
// disabled again when it is cleared.
void SettingsRulesTest::checkBoxesEnableTheirFields_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("DS") << "Check_DS" << QStringList{"Text_ds_h", "Text_ds_d", "Text_ds_m", "Text_ds_y"};
    QTest::newRow("End") << "Check_End" << QStringList{"Text_end_h", "Text_end_d", "Text_end_m", "Text_end_y"};
    QTest::newRow("Recover") << "Check_Recover"
                             << QStringList{"Text_re_h", "Text_re_d", "Text_re_m", "Text_re_y", "Text_Rec_int"};
    QTest::newRow("Velo") << "Check_Velo" << QStringList{"Text_Knots", "Text_T_Vel"};
    QTest::newRow("2nd") << "Check_2nd" << QStringList{"Text_Retry", "Label_Retry2"};
    QTest::newRow("Black") << "Check_Black" << QStringList{"Text_Black", "Label_Black"};
}

void SettingsRulesTest::checkBoxesEnableTheirFields()
{
    QFETCH(QString, check);
    QFETCH(QStringList, fields);
    Fixture f;
    for (const QString &n : fields)
        QVERIFY2(!f.main.enabled(n), qPrintable(n));
    f.main.setValue(check, 1);
    for (const QString &n : fields)
        QVERIFY2(f.main.enabled(n), qPrintable(n));
    f.main.setValue(check, 0);
    for (const QString &n : fields)
        QVERIFY2(!f.main.enabled(n), qPrintable(n));
}

// 65535 is not increased, and text that is not a number starts over at 1.
void SettingsRulesTest::incserial_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("max stays") << "65535" << "65535";
    QTest::newRow("n/a") << "n/a" << "1";
    QTest::newRow("plain") << "41" << "42";
}

void SettingsRulesTest::incserial()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    Fixture f;
    f.main.setText("Text_Ser", before);
    f.s->But_Incserial_Click();
    QCOMPARE(f.main.text("Text_Ser"), after);
}

// Changes every group away from its defaults, then reloads the defaults for 9 December 2031 and
// checks that each is reset.
void SettingsRulesTest::defaults()
{
    Fixture f;
    // Scribble over everything, then reset.
    for (const char *n : {"Check_Schedul", "Check_Sync", "Check_DS", "Check_End", "Check_Recover", "Check_Velo",
                          "Check_On", "Check_Log", "Check_Black", "Check_2nd", "Check_LED"})
        f.main.setValue(n, 1);
    f.main.setValue("Check_3D", 0);
    f.main.setText("Text_T_A", "5");
    f.main.select("Option1", 0);
    f.main.select("Opt_keepa", 1);
    f.s->Command1_Click(5);
    f.s->U1 = 183.6;
    f.s->U3 = 163;
    f.s->config().setValue("Check_Vib", 1);
    f.s->config().setValue("Check_Geo", 1);
    f.s->config().setText("Geo_Lat1", "45");
    f.s->config().select("Option_Mode", 3);
    f.s->config().setValue("Check_Logbat", 0);

    // The day, month and year boxes then show 9, 12 and 31, while the hours are fixed at 12, 14
    // and 13 whatever the date.
    f.s->load_defaults(false, QDate(2031, 12, 9));
    ControlModel &m = f.main;
    for (const char *n : {"Check_Schedul", "Check_Sync", "Check_DS", "Check_End", "Check_Recover", "Check_Velo",
                          "Check_On", "Check_Log", "Check_Black", "Check_2nd", "Check_LED", "Check_Advsync"})
        QVERIFY2(m.value(n) == 0, n);
    QCOMPARE(m.value("Check_3D"), 1);
    QVERIFY(!m.enabled("Check_Advsync"));
    QCOMPARE(m.text("Command1(5)"), QString("A"));
    QCOMPARE(m.text("Command2(23)"), QString("A"));
    // With the scheduler off, the cells and the row buttons are disabled as well as reset to A.
    QVERIFY(!m.enabled("Command1(5)"));
    QVERIFY(!m.enabled("Command2(0)"));
    QCOMPARE(m.text("Text_T_A"), QString("60"));
    QCOMPARE(m.text("Text_T_B"), QString("300"));
    QCOMPARE(m.text("Text_HW"), QString("n/a"));
    QCOMPARE(m.text("Text_SW"), QString("n/a"));
    QCOMPARE(m.text("Text_Ser"), QString("n/a"));
    QCOMPARE(m.text("Text_DevName"), QString("Trovik"));
    QVERIFY(!m.enabled("Text_DevName"));
    QCOMPARE(m.text("Text_Timeout"), QString("90"));
    QCOMPARE(m.text("Text_Delay"), QString("0"));
    QCOMPARE(m.text("Text_ds_h"), QString("12"));
    QCOMPARE(m.text("Text_re_h"), QString("14"));
    QCOMPARE(m.text("Text_end_h"), QString("13"));
    for (const char *g : {"ds", "re", "end"}) {
        QCOMPARE(m.text(QString("Text_%1_d").arg(g)), QString("9"));
        QCOMPARE(m.text(QString("Text_%1_m").arg(g)), QString("12"));
        QCOMPARE(m.text(QString("Text_%1_y").arg(g)), QString("31"));
        QVERIFY(!m.enabled(QString("Text_%1_y").arg(g)));
    }
    QCOMPARE(m.text("Text_Rec_int"), QString("60"));
    QCOMPARE(m.text("Text_Knots"), QString("20"));
    QCOMPARE(m.text("Text_T_Vel"), QString("8"));
    for (const char *n : {"Text_Rec_int", "Text_Knots", "Text_T_Vel", "Text_HW", "Text_SW", "Text_Ser", "Text_Retry",
                          "Text_Black", "Label_Retry2", "Label_Black"})
        QVERIFY2(!m.enabled(n), n);
    QCOMPARE(m.selected("Option1"), 1);
    QCOMPARE(m.selected("Option2"), 1);
    QCOMPARE(m.selected("Opt_keepa"), 0);
    // The threshold codes reset to 0.
    QCOMPARE(f.s->U1, 0.0);
    QCOMPARE(f.s->U3, 0);

    ControlModel &c = f.s->config();
    for (const char *n : {"Check_GPSCHARGE", "Check_Charge", "Check_Eph", "Check_Lowc", "Check_GLONASS", "Check_GLP",
                          "Check_Vib", "Check_Geo"})
        QVERIFY2(c.value(n) == 0, n);
    QCOMPARE(c.value("Check_Logbat"), 1);
    QCOMPARE(c.text("text_vib"), QString("30"));
    for (const char *n : {"text_vib", "Option_vib(0)", "Option_vib(1)", "Label_VibThreshold", "Label_VibAction",
                          "Geo_Lat1", "Option_geo(0)"})
        QVERIFY2(!c.enabled(n), n);
    QCOMPARE(c.selected("Option_vib"), 1);
    // Geo_Lat1 is reset to 0 as well as disabled.
    QCOMPARE(c.text("Geo_Lat1"), QString("0"));
    QCOMPARE(c.selected("Option_Mode"), 0);
    QCOMPARE(c.selected("Option_geo"), 0);
    QCOMPARE(c.selected("Option_Lat"), 0);
    QCOMPARE(c.selected("Option_Long"), 0);
}

// Loading defaults with true keeps the hardware, software, serial and device name, and the name's
// enabled state.
void SettingsRulesTest::defaultsKeepConnectedIdentity()
{
    Fixture f;
    f.main.setText("Text_HW", "5.0");
    f.main.setText("Text_SW", "3.5");
    f.main.setText("Text_Ser", "1234");
    f.main.setText("Text_DevName", "Fox");
    f.main.setEnabled("Text_DevName", true);
    f.s->load_defaults(true, QDate(2024, 1, 1));
    QCOMPARE(f.main.text("Text_HW"), QString("5.0"));
    QCOMPARE(f.main.text("Text_SW"), QString("3.5"));
    QCOMPARE(f.main.text("Text_Ser"), QString("1234"));
    QCOMPARE(f.main.text("Text_DevName"), QString("Fox"));
    QVERIFY(f.main.enabled("Text_DevName"));
}

// Latitude is capped to 0 to 90 and longitude to 0 to 180. The vibration threshold turns empty or
// 0 into 1 and caps at 119. A volts field caps 5 to 4 but leaves -1 as typed.
void SettingsRulesTest::configLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lat 91") << "Geo_Lat1" << "91" << "90";
    QTest::newRow("lat -5") << "Geo_Lat2" << "-5" << "0";
    QTest::newRow("lat empty stays") << "Geo_Lat1" << "" << "";
    QTest::newRow("long 200") << "Geo_Long1" << "200" << "180";
    QTest::newRow("long -1") << "Geo_Long2" << "-1" << "0";
    QTest::newRow("vib 120") << "text_vib" << "120" << "119";
    QTest::newRow("vib empty") << "text_vib" << "" << "1";
    QTest::newRow("vib 0") << "text_vib" << "0" << "1";
    QTest::newRow("volts 5") << "Text2" << "5" << "4";
    QTest::newRow("volts -1 stays") << "Text3" << "-1" << "-1";
}

void SettingsRulesTest::configLimits()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Fixture f;
    f.s->config().setText(name, typed);
    QCOMPARE(f.s->config().text(name), expected);
}

// The geofence box enables and disables its own controls only. A latitude button disabled by hand
// stays disabled, and the longitude buttons stay enabled when it is cleared.
void SettingsRulesTest::configEnabling()
{
    Fixture f;
    ControlModel &c = f.s->config();
    c.setValue("Check_Geo", 1);
    for (const char *n : {"Option_geo(0)", "Option_geo(1)", "Geo_Lat1", "Geo_Lat2", "Geo_Long1", "Geo_Long2"})
        QVERIFY2(c.enabled(n), n);
    c.setEnabled("Option_Lat(0)", false); // not touched by the geofence box
    c.setValue("Check_Geo", 0);
    QVERIFY(!c.enabled("Geo_Long2"));
    QVERIFY(!c.enabled("Option_Lat(0)"));
    QVERIFY(c.enabled("Option_Long(0)"));
    c.setValue("Check_Vib", 1);
    for (const char *n : {"text_vib", "Option_vib(0)", "Option_vib(1)", "Label_VibThreshold", "Label_VibAction"})
        QVERIFY2(c.enabled(n), n);
    c.setValue("Check_Vib", 0);
    QVERIFY(!c.enabled("Label_VibAction"));
}

// t1, t2 and t3 are the startup, shutdown and critical voltages. Non-zero ones must fall in that
// order, and 0 leaves a level unused. Valid rows turn volts into codes at 51 per volt (3.6 gives
// 183.6, 3.2 gives 163 as an integer), while an invalid row gives all codes 0.
void SettingsRulesTest::voltage_data()
{
    QTest::addColumn<QString>("t1");
    QTest::addColumn<QString>("t2");
    QTest::addColumn<QString>("t3");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("u1");
    QTest::addColumn<double>("u2");
    QTest::addColumn<int>("u3");
    QTest::newRow("3.6/3.4/3.2") << "3.6" << "3.4" << "3.2" << true << 183.6 << 173.4 << 163;
    QTest::newRow("startup below shutdown") << "3.4" << "3.6" << "0" << false << 0.0 << 0.0 << 0;
    QTest::newRow("shutdown below critical") << "0" << "3.4" << "3.6" << false << 0.0 << 0.0 << 0;
    QTest::newRow("only critical") << "0" << "0" << "3.2" << true << 0.0 << 0.0 << 163;
    QTest::newRow("negative becomes 0") << "-1" << "0" << "0" << true << 0.0 << 0.0 << 0;
    QTest::newRow("critical above startup") << "3.0" << "0" << "3.2" << false << 0.0 << 0.0 << 0;
}

void SettingsRulesTest::voltage()
{
    QFETCH(QString, t1);
    QFETCH(QString, t2);
    QFETCH(QString, t3);
    QFETCH(bool, valid);
    Fixture f;
    f.s->config().setText("Text2", t1);
    f.s->config().setText("Text3", t2);
    f.s->config().setText("Text4", t3);
    // set_voltage returns whether the thresholds are valid and sets U1 to U3 either way.
    QCOMPARE(f.s->set_voltage(), valid);
    QFETCH(double, u1);
    QFETCH(double, u2);
    QFETCH(int, u3);
    // U1 and U2 are doubles, so they are compared within a small tolerance.
    QVERIFY2(qAbs(f.s->U1 - u1) < 1e-9, qPrintable(QString::number(f.s->U1)));
    QVERIFY2(qAbs(f.s->U2 - u2) < 1e-9, qPrintable(QString::number(f.s->U2)));
    QCOMPARE(f.s->U3, u3);
    // The fields keep what was typed; reopening shows the codes.
    QCOMPARE(f.s->config().text("Text2"), t1);
    if (!valid) {
        // showVoltageFields writes the codes back into the fields, so after an invalid entry all
        // three show 0.
        f.s->showVoltageFields();
        QCOMPARE(f.s->config().text("Text2"), QString("0"));
        QCOMPARE(f.s->config().text("Text3"), QString("0"));
        QCOMPARE(f.s->config().text("Text4"), QString("0"));
    }
}

// A disabled field counts as 0 whatever text it holds.
void SettingsRulesTest::voltageDisabledFieldsGiveDefaults()
{
    Fixture f;
    f.s->config().setText("Text2", "3.6");
    f.s->config().setEnabled("Text2", false);
    QVERIFY(f.s->set_voltage());
    QCOMPARE(f.s->U1, 0.0);
}

// The rows fit code × 5 / 255, with trailing zeros dropped: 255 gives "5", 200 gives 3.92 and
// 183.6 gives "3.6".
void SettingsRulesTest::voltsText_data()
{
    QTest::addColumn<double>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("200") << 200.0 << "3.92";
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("255") << 255.0 << "5";
    QTest::newRow("183.6") << 183.6 << "3.6";
}

void SettingsRulesTest::voltsText()
{
    QFETCH(double, code);
    QFETCH(QString, text);
    QCOMPARE(SettingsModel::voltsText(code), text);
}

// A click moves a cell from A to B to - and back to A; any other caption goes to A.
void SettingsRulesTest::cellCycles()
{
    Fixture f;
    QCOMPARE(f.main.text("Command1(7)"), QString("A"));
    f.s->Command1_Click(7);
    QCOMPARE(f.main.text("Command1(7)"), QString("B"));
    f.s->Command1_Click(7);
    QCOMPARE(f.main.text("Command1(7)"), QString("-"));
    f.s->Command1_Click(7);
    QCOMPARE(f.main.text("Command1(7)"), QString("A"));
    f.main.setText("Command1(7)", "X");
    f.s->Command1_Click(7);
    QCOMPARE(f.main.text("Command1(7)"), QString("A"));
}

// A row button takes the next caption in the cycle and writes it to all 7 cells of its row. Here
// row 3 starts from "-", so the first click gives A. Command1(28) is the first cell of row 4 and
// must keep its default.
void SettingsRulesTest::rowButtonCycles()
{
    Fixture f;
    f.main.setText("Command2(3)", "-");
    const QStringList expected{"A", "B", "-"};
    for (const QString &state : expected) {
        f.s->Command2_Click(3);
        QCOMPARE(f.main.text("Command2(3)"), state);
        for (int d = 0; d < 7; ++d)
            QCOMPARE(f.main.text(WeeklyScheduler::cell(3, d)), state);
    }
    QCOMPARE(f.main.text("Command1(28)"), QString("A")); // row 4 untouched
}

// Below 3.1, Advsync stays disabled under the scheduler unless admin mode is on.
void SettingsRulesTest::schedulerAdvsyncByVersion_data()
{
    QTest::addColumn<QString>("sw");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("3.0") << "3.0" << false << false;
    QTest::newRow("3.1") << "3.1" << false << true;
    QTest::newRow("3.0 admin") << "3.0" << true << true;
    QTest::newRow("6.2") << "6.2" << false << true;
}

// Ticking the scheduler also enables the last cell and the last row button.
void SettingsRulesTest::schedulerAdvsyncByVersion()
{
    QFETCH(QString, sw);
    QFETCH(bool, admin);
    QFETCH(bool, enabled);
    Fixture f;
    f.admin = admin;
    f.main.setText("Text_SW", sw);
    f.main.setValue("Check_Schedul", 1);
    QCOMPARE(f.main.enabled("Check_Advsync"), enabled);
    QVERIFY(f.main.enabled("Command1(167)"));
    QVERIFY(f.main.enabled("Command2(23)"));
}

// Clearing the scheduler unticks Advsync, disables it, and disables the cells and the row buttons.
void SettingsRulesTest::clearingSchedulerClearsAdvsync()
{
    Fixture f;
    f.main.setText("Text_SW", "3.5");
    f.main.setValue("Check_Schedul", 1);
    f.main.setValue("Check_Advsync", 1);
    f.main.setValue("Check_Schedul", 0);
    QCOMPARE(f.main.value("Check_Advsync"), 0);
    QVERIFY(!f.main.enabled("Check_Advsync"));
    QVERIFY(!f.main.enabled("Command1(0)"));
    QVERIFY(!f.main.enabled("Command2(0)"));
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(SettingsRulesTest)
#include "tst_settings_rules.moc"
