/*
 * Checks the firmware gating table for each logger software version and for the admin override.
 * For every case, apply_firmware_gating runs on freshly built main-window, config and setup
 * control models, and each listed control's enabled, value and visible state is compared with a
 * compact string. The returned flag is checked against whether page reading is expected. A further
 * test runs gating twice on the same models to show which controls an older version leaves
 * switched off. A camera test feeds identity byte 3 values and checks whether the camera button
 * ends up shown.
 */
#include "operations/controls/mainwindowcontrols.h"
#include "operations/controls/firmwaregating.h"
#include "device/firmwareversion.h"
#include "operations/preferences.h"
#include "operations/settingsmodel.h"

#include <QtTest>

using namespace trovik;

namespace {
// "E" enabled, "D0"/"D1" disabled with its value, "/H" when hidden.
QString state(const ControlModel &m, const QString &name)
{
    // Disabled controls also report their value, so a row catches a control that gating unchecked
    // as well as disabled; "D1" means disabled but still set.
    QString s = m.enabled(name) ? QStringLiteral("E") : QStringLiteral("D") + QString::number(m.value(name));
    if (!m.visible(name))
        s += QStringLiteral("/H");
    return s;
}

// The order of these names is the order of the states in each expected string, so changing it
// means changing every table string with it.
const char *const kMain[] = {"Check_Sync", "Check_Black", "Check_Velo", "Check_Advsync", "Check_2nd",
                             "Option2(0)", "Label9", "Label_memvolt", "But_GPS", "But_Updater"};
const char *const kConfig[] = {"Check_Charge", "Check_Geo", "Check_GLONASS", "Check_GLP", "Option_Mode(1)"};
const char *const kSetup[] = {"Check_No_Pageread", "Check_usemem"};
} // namespace

class TestGatingTable : public QObject
{
    Q_OBJECT
private slots:
    void table_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("mainStates");
        QTest::addColumn<QString>("configStates");
        QTest::addColumn<QString>("setupStates");
        QTest::addColumn<bool>("pageRead");
        //                                   Sync Black Velo Advsync 2nd Opt2(0) Label9 memvolt GPS Updater
        QTest::newRow("2.2") << "2.2" << false << "D0 D0 D0 D0 D0 D0 D0 E/H D0/H D0/H"
                             << "D0 D0 D1 D0 E/H" << "D1 D0" << false;
        QTest::newRow("3.3") << "3.3" << false << "E E E D0 D0 E E E/H D0/H D0/H"
                             << "D0 D0 D1 D0 E/H" << "D1 D0" << false;
        QTest::newRow("3.6") << "3.6" << false << "E E E D0 E E E E/H D0/H D0/H"
                             << "E D0 D1 D0 E/H" << "D1 D0" << false;
        QTest::newRow("5.2") << "5.2" << false << "E E E D0 E E E E D0/H D0/H"
                             << "E D0 D1 D0 E/H" << "E E" << true;
        QTest::newRow("6.1") << "6.1" << false << "E E E D0 E E/H E/H E D0 D0/H"
                             << "E E E D0 E/H" << "E E" << true;
        QTest::newRow("7.0") << "7.0" << false << "E E E D0 E E/H E/H E D0 E/H"
                             << "E E E E E" << "E E" << true;
        QTest::newRow("10.0") << "10.0" << false << "E E E D0 E E/H E/H E D0 E/H"
                              << "E E E E E" << "E E" << true;
        // With the admin flag, version 2.2 differs from 7.0 only in leaving Option2(0) and Label9
        // visible; config, setup and page reading match 7.0.
        QTest::newRow("2.2 admin") << "2.2" << true << "E E E D0 E E E E D0 E/H"
                                   << "E E E E E" << "E E" << true;
    }
    void table()
    {
        QFETCH(QString, version);
        QFETCH(bool, admin);
        QFETCH(QString, mainStates);
        QFETCH(QString, configStates);
        QFETCH(QString, setupStates);
        QFETCH(bool, pageRead);
        // Each row starts from fresh models, so nothing carries over from an earlier version; the
        // baseline test shows why that matters.
        ControlModel main("hauptform");
        defineMainWindowControls(main);
        SettingsModel settings(main);
        Preferences prefs;
        // The first brace group holds the version, the admin flag, and values matching
        // cameraButton's identityOk and byte3 columns. The second names the models to change.
        const bool page = apply_firmware_gating({version, admin, true, 0},
                                                {&main, &settings.config(), &prefs.model()});
        QStringList got;
        for (const char *n : kMain)
            got << state(main, n);
        QCOMPARE(got.join(' '), mainStates);
        got.clear();
        for (const char *n : kConfig)
            got << state(settings.config(), n);
        QCOMPARE(got.join(' '), configStates);
        got.clear();
        for (const char *n : kSetup)
            got << state(prefs.model(), n);
        QCOMPARE(got.join(' '), setupStates);
        QCOMPARE(page, pageRead);
        // Below 2.4 without admin, gating also selects entry 1 in both option groups.
        if (!admin && versionBelow(version, "2.4")) {
            QCOMPARE(main.selected("Option1"), 1); // "TTFF"
            QCOMPARE(main.selected("Option2"), 1); // "PDOP"
        }
    }

    // Applying 2.2 and then 6.2 to the same models re-enables most controls. Check_Advsync,
    // Text_Retry and Check_usemem stay disabled, and Check_usemem stays visible.
    void baselineLeavesThreeThingsAsAnOlderLoggerLeftThem()
    {
        ControlModel main("hauptform");
        defineMainWindowControls(main);
        SettingsModel settings(main);
        Preferences prefs;
        const GatingTargets t{&main, &settings.config(), &prefs.model()};
        apply_firmware_gating({"2.2", false, true, 0}, t);
        apply_firmware_gating({"6.2", false, true, 0}, t);
        QVERIFY(!main.enabled("Check_Advsync"));
        QVERIFY(!main.enabled("Text_Retry"));
        QVERIFY(!prefs.model().enabled("Check_usemem"));
        QVERIFY(prefs.model().visible("Check_usemem"));
        QVERIFY(main.enabled("Check_Sync")); // the rest comes back
        QVERIFY(main.enabled("But_Updater"));
    }

    void cameraButton_data()
    {
        QTest::addColumn<bool>("identityOk");
        QTest::addColumn<int>("byte3");
        QTest::addColumn<bool>("visible");
        // The rows fit only the bits under 0x1C deciding: 0xE7 & 0x1C is 0x04, as for the camera
        // model, while 0x08 & 0x1C is 0x08.
        QTest::newRow("camera model") << true << 0x04 << true;
        QTest::newRow("camera bits among others") << true << 0xE7 << true;
        QTest::newRow("other model") << true << 0x08 << false;
        // Without a good identity the button is hidden even when byte 3 names the camera model.
        QTest::newRow("no identification") << false << 0x04 << false;
    }
    void cameraButton()
    {
        QFETCH(bool, identityOk);
        QFETCH(int, byte3);
        QFETCH(bool, visible);
        ControlModel main("hauptform");
        defineMainWindowControls(main);
        SettingsModel settings(main);
        main.setVisible("But_camera", true); // revealed earlier; gating decides anew
        // Only the main and config models are passed here; the preferences slot is null.
        apply_firmware_gating({"6.2", false, identityOk, byte3}, {&main, &settings.config(), nullptr});
        QCOMPARE(main.visible("But_camera"), visible);
    }
};

QTEST_GUILESS_MAIN(TestGatingTable)
#include "tst_gating_table.moc"
