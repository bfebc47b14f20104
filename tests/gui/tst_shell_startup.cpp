/*
 * Tests for start-up and the main window's shell behaviour. These cover the application folder and
 * event log, the initial state of buttons, the difference between Exit and a frame close, the
 * setup dialog, the battery chart, the splash and the demo connection. Each test makes a fresh
 * folder and its own ScriptedPrompts, builds a MainController and calls startup() before touching
 * any widget. Every message and file dialog goes to the prompts object, so tests compare its
 * recorded texts. The environment variables TROVIK_APP_FOLDER and XDG_DATA_HOME decide where the
 * application folder goes. They persist across test functions in the process, so tests that depend
 * on them set or unset them.
 */
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "operations/preferences.h"
#include "link/portlist.h"
#include "ui/maincontroller.h"
#include "ui/formestimate.h"
#include "ui/formsetup.h"
#include "ui/formwait.h"
#include "ui/mainwindow.h"
#include "ui/splashscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace trovik;

namespace {
// Gives an empty array when the file cannot be opened, so a missing log compares as empty instead
// of aborting the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestShellStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setProgramPace(Pace(0.01)); }

    void firstStartCreatesFolderAndLogs()
    {
        const QString parent = test::freshAppFolder("first");
        const QString folder = parent + "Trovik/";
        // Points the application folder at a subfolder of the fresh one, so startup has to create
        // it.
        qputenv("TROVIK_APP_FOLDER", folder.toLocal8Bit());
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        QVERIFY(QDir(folder).exists());
        const QByteArray log = readAll(folder + "logfile.txt");
        QVERIFY2(log.endsWith(": Starting Control Center version: 4.2\r\n"), log.constData());
        // Exactly one line was written on the first start.
        QCOMPARE(log.count('\n'), 1);
        QVERIFY(c.mainWindow()->isVisible());
        QVERIFY(!c.splash()->isVisible());
        QCOMPARE(c.mainWindow()->windowTitle(), QString("Trovik GPS Control Center v4.2"));
        QCOMPARE(c.splash()->versionText(), QString("Version 4.2"));
        // A first start shows no prompt at all.
        QVERIFY(prompts.shown.isEmpty());

        // Second start: the folder is kept as it is, the log grows.
        QFile marker(folder + "marker");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        MainController again(&prompts);
        again.startup();
        QVERIFY(QFile::exists(folder + "marker"));
        // The second start appends its line instead of overwriting the log, which now has two
        // lines.
        QCOMPARE(readAll(folder + "logfile.txt").count('\n'), 2);
    }

    // A fresh account: the data folder above the application folder is not
    // there yet. Start-up makes both; the log has its first line and the
    // first dialog opens in the application folder, which exists.
    void freshAccountMakesTheParents_data()
    {
        QTest::addColumn<bool>("blocked"); // a file stands where a folder is needed
        QTest::newRow("made") << false;
        QTest::newRow("cannot be made") << true;
    }
    void freshAccountMakesTheParents()
    {
        QFETCH(bool, blocked);
        const QString root = test::freshAppFolder("fresh-account");
        // The previous test left TROVIK_APP_FOLDER set. It is removed so that the folder comes
        // from XDG_DATA_HOME.
        qunsetenv("TROVIK_APP_FOLDER");
        // The current value is saved so that it can be restored, and null is kept distinct from
        // set-but-empty.
        const QByteArray xdgBefore = qgetenv("XDG_DATA_HOME");
        const QString data = root + "home/.local/share";
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        if (blocked) {
            QVERIFY(QDir().mkpath(root + "home"));
            // An empty file named .local stands where a folder must be. The QFile closes when the
            // block ends.
            QFile file(root + "home/.local");
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString folder = data + "/Trovik/";
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        // No file answer is queued, so the dialog ends cancelled. The click is there to record the
        // folder the dialog opens in.
        c.mainWindow()->button("But_SaveSet")->click(); // cancelled
        // Restored before any check, because a failing QVERIFY returns from the function and would
        // otherwise leave the variable pointing at the test tree.
        if (xdgBefore.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdgBefore);

        QVERIFY(c.mainWindow()->isVisible());
        if (blocked) {
            QVERIFY(!QDir(folder).exists());
            // The folder error comes first, then the file dialog. Paths are shown with native
            // separators.
            QCOMPARE(prompts.texts(), (QStringList{
                "The application folder " + QDir::toNativeSeparators(folder) + " could not be made: "
                    + QDir::toNativeSeparators(root + "home/.local") + " is a file, not a folder.\r\n\r\n"
                    "Preferences, the event log and the pages of downloads are not kept until it can be made.",
                "Save Settings"}));
            return;
        }
        QVERIFY(QDir(folder).exists());
        const QByteArray log = readAll(folder + "logfile.txt");
        QVERIFY2(log.endsWith(": Starting Control Center version: 4.2\r\n"), log.constData());
        QCOMPARE(prompts.texts(), QStringList{"Save Settings"});
        // absolutePath makes the comparison independent of the trailing slash.
        QCOMPARE(QDir(prompts.shown.first().request.initialFolder).absolutePath(), QDir(folder).absolutePath());
    }

    void loggingOffWritesNothing()
    {
        const QString folder = test::freshAppFolder();
        QFile f(folder + "setup.cfg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The setup file exists before startup, so its Check_Logfile=0 holds from the start and no
        // log file is made.
        f.write("Version=4.2\r\nCheck_Logfile=0\r\n");
        f.close();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        QVERIFY(!QFile::exists(folder + "logfile.txt"));
    }

    void unusableLogChangesNothingElse()
    {
        const QString folder = test::freshAppFolder();
        // A folder named logfile.txt stands in the way. Startup and exit must still work, and
        // nothing about the log is prompted.
        QVERIFY(QDir().mkpath(folder + "logfile.txt")); // cannot be opened as a file
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        QVERIFY(c.mainWindow()->isVisible());
        c.preferences().model().setText("TX_latency", "9");
        c.But_Exit_Click();
        // Setup saving is independent of the broken log.
        QVERIFY(readAll(folder + "setup.cfg").contains("TX_latency=9\r\n"));
        QVERIFY(prompts.shown.isEmpty());
    }

    void controlsByRole()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        MainWindow *w = c.mainWindow();
        struct Expect { const char *name; const char *caption; bool enabled; bool visible; };
        // The state before any device is connected. Device actions are disabled. Unbrick and
        // Updater are hidden and disabled. Camera and "+" are enabled but hidden.
        const Expect buttons[] = {
            {"But_Scan", "Refresh", true, true},          {"But_Connect", "Connect", true, true},
            {"But_ReadSet", "Read Settings", false, true}, {"But_WriteSet", "Write Settings", false, true},
            {"But_ReadData", "Read Data", false, true},    {"But_EraseData", "Erase Data", false, true},
            {"But_Check_Time", "Check T", false, true},    {"But_GPS", "Satellite Teach", false, true},
            {"But_Unbrick", "Unbrick", false, false},      {"But_Updater", "Updater", false, false},
            {"But_camera", "Camera", true, false},         {"But_Incserial", "+", true, false},
            {"But_Setup", "Setup Center", true, true},     {"But_Exit", "Exit", true, true},
            {"But_Batch", "Batch Mode", true, true},       {"But_Estimate", "Battery Simulator", true, true},
        };
        for (const Expect &e : buttons) {
            QPushButton *b = w->button(e.name);
            QVERIFY2(b, e.name);
            QCOMPARE(b->text(), QString(e.caption));
            QCOMPARE(b->isEnabled(), e.enabled);
            QCOMPARE(b->isVisible(), e.visible);
        }
        QCOMPARE(w->button("But_Connect")->toolTip(), QString("Connect with device via selected serial port"));
        QCOMPARE(w->button("But_GPS")->toolTip(),
                 QString("Start GPS Almanach acquisition (leads to faster GPS position)"));
        QVERIFY(!w->findChild<QWidget *>("Label_memvolt")->isVisible());
        QVERIFY(!w->findChild<QWidget *>("Label_devicetime")->isVisible());
        QCOMPARE(w->findChild<QLineEdit *>("Text_Ser")->text(), QString("n/a")); // no device yet
        QCOMPARE(w->findChild<QLineEdit *>("Text_DevName")->text(), QString("Trovik"));
        QCOMPARE(w->findChild<QLineEdit *>("Text_DevName")->toolTip(), QString("Name of the device"));
        // Batch mode's preset waits for its dialog.
        QVERIFY(!c.batchModel().enabled("Check_Keepn"));
        QVERIFY(c.batchModel().checked("Check_Keepn"));
    }

    void exitSavesFrameCloseDoesNot()
    {
        // The two blocks share the folder. The first controller is destroyed before the second
        // starts, so setup.cfg can only come from the second.
        const QString folder = test::freshAppFolder();
        {
            test::ScriptedPrompts prompts;
            MainController c(&prompts);
            c.startup();
            QSignalSpy quit(&c, &MainController::quitRequested);
            c.preferences().model().setChecked("Check_Addname", true);
            c.mainWindow()->close(); // through the window frame
            QCOMPARE(quit.count(), 1);
            // Closing through the frame still asks to quit but saves nothing.
            QVERIFY(!QFile::exists(folder + "setup.cfg"));
        }
        {
            test::ScriptedPrompts prompts;
            MainController c(&prompts);
            c.startup();
            QSignalSpy quit(&c, &MainController::quitRequested);
            c.preferences().model().setChecked("Check_Addname", true);
            c.mainWindow()->button("But_Exit")->click();
            QCOMPARE(quit.count(), 1);
            QVERIFY(!c.mainWindow()->isVisible());
            QVERIFY(readAll(folder + "setup.cfg").contains("Check_Addname=1\r\n"));
        }
    }

    void exitReportsAnUnwritableSetup()
    {
        const QString folder = test::freshAppFolder();
        // A folder named setup.cfg makes saving fail, and exit shows exactly one error prompt.
        QVERIFY(QDir().mkpath(folder + "setup.cfg")); // a folder in the way
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        c.But_Exit_Click();
        QCOMPARE(prompts.texts(), QStringList{"File Error while saving Setup"});
    }

    void setupDialogAndPassword()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        c.mainWindow()->button("But_Setup")->click();
        FormSetup *setup = c.formSetup();
        QVERIFY(setup->isVisible());
        QCOMPARE(setup->windowTitle(), QString("Control Center Setup"));
        QVERIFY(!c.mainWindow()->isEnabled());

        auto *password = setup->findChild<QLineEdit *>("Text1");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        password->clear();
        QTest::keyClicks(password, "kilmarv");
        // Admin mode stays off until the final letter of the password is typed.
        QVERIFY(!c.context().admin_mode);
        QTest::keyClicks(password, "a");
        QVERIFY(c.context().admin_mode);
        QTest::keyClicks(password, "xyz"); // further letters do not undo it
        QVERIFY(c.context().admin_mode);
        QCOMPARE(c.mainModel().text("Label_Admin"), QString("Admin ON"));
        // But_Incserial, hidden in controlsByRole, is shown once admin mode is on.
        QVERIFY(c.mainWindow()->button("But_Incserial")->isVisibleTo(c.mainWindow()));

        auto *latency = setup->findChild<QLineEdit *>("TX_latency");
        latency->selectAll();
        QTest::keyClicks(latency, "45");
        auto *zone = setup->findChild<QLineEdit *>("Text_Timezone");
        zone->selectAll();
        QTest::keyClicks(zone, "15");
        // The time zone is clamped while typing. The latency, by contrast, is clamped only when Ok
        // stores it: 45 becomes 30.
        QCOMPARE(zone->text(), QString("12")); // clamped on every change
        setup->findChild<QPushButton *>("Command1")->click();
        QCOMPARE(c.preferences().model().text("TX_latency"), QString("30"));
        QVERIFY(!setup->isVisible());
        QVERIFY(c.mainWindow()->isEnabled());

        // Leaving through the frame also brings the main window back.
        c.mainWindow()->button("But_Setup")->click();
        QVERIFY(!c.mainWindow()->isEnabled());
        // A frame close of the dialog also enables the main window again.
        setup->close();
        QVERIFY(c.mainWindow()->isEnabled());
    }

    // The password field starts empty; Cancel (or Escape) brings back the
    // values the window opened with; Ok keeps the changes.
    void setupCancel()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        FormSetup *setup = c.formSetup();
        ControlModel &m = c.preferences().model();
        // The same dialog object is reused across three rounds, closed by Cancel, by Escape and by
        // Ok. Each opening must clear the password and take the current values as the point to
        // restore.
        for (int round = 0; round < 3; ++round) {
            c.mainWindow()->button("But_Setup")->click();
            QVERIFY(setup->isVisible());
            auto *password = setup->findChild<QLineEdit *>("Text1");
            QCOMPARE(password->text(), QString());
            auto *temp = setup->findChild<QLineEdit *>("Temp_corr");
            temp->selectAll();
            QTest::keyClicks(temp, "-2.5");
            setup->findChild<QCheckBox *>("Check_Addname")->click();
            setup->findChild<QRadioButton *>("Speed(0)")->click();
            setup->findChild<QRadioButton *>("Opt_Date(1)")->click();
            // The model follows edits live, so Cancel and Escape must actively put the opening
            // values back.
            QCOMPARE(m.text("Temp_corr"), QString("-2.5"));
            QCOMPARE(m.selected("Speed"), 0);
            if (round == 0)
                setup->findChild<QPushButton *>("But_Cancel")->click();
            else if (round == 1)
                QTest::keyClick(setup, Qt::Key_Escape);
            else
                setup->findChild<QPushButton *>("Command1")->click();
            QVERIFY(!setup->isVisible());
            QVERIFY(c.mainWindow()->isEnabled());
            if (round < 2) {
                QCOMPARE(m.text("Temp_corr"), QString("0"));
                QCOMPARE(m.value("Check_Addname"), 0);
                QCOMPARE(m.selected("Speed"), 2);
                QCOMPARE(m.selected("Opt_Date"), 0);
                // The radio buttons follow the restored model too.
                QVERIFY(setup->findChild<QRadioButton *>("Speed(2)")->isChecked());
                QVERIFY(!setup->findChild<QRadioButton *>("Speed(0)")->isChecked());
            } else {
                QCOMPARE(m.text("Temp_corr"), QString("-2.5"));
                QCOMPARE(m.value("Check_Addname"), 1);
                QCOMPARE(m.selected("Speed"), 0);
            }
        }
        c.mainWindow()->button("But_Setup")->click();
        setup->resize(setup->sizeHint());
        QVERIFY(setup->grab().save(test::testOutputDir() + "/setup-center.png"));
    }

    // "Data checks": a box and a limit per rule, all on at first; "Ok" puts
    // a limit that is no number back to its default, Cancel undoes.
    void setupDataChecks()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        FormSetup *setup = c.formSetup();
        c.mainWindow()->button("But_Setup")->click();
        auto *group = setup->findChild<QGroupBox *>("Group_DataChecks");
        QVERIFY(group);
        QCOMPARE(group->title(), QString("Data checks"));
        for (const char *box : {"Check_Flag_Sats", "Check_Flag_Hdop", "Check_Flag_Speed", "Check_Flag_Time",
                                "Check_Flag_Position"}) {
            auto *b = group->findChild<QCheckBox *>(box);
            QVERIFY2(b && b->isChecked() && !b->text().isEmpty(), box);
        }
        QCOMPARE(group->findChild<QLineEdit *>("Text_Flag_Hdop")->text(), QString("5.0"));
        group->findChild<QCheckBox *>("Check_Flag_Speed")->click();
        auto *sats = group->findChild<QLineEdit *>("Text_Flag_Sats");
        sats->selectAll();
        QTest::keyClicks(sats, "many");
        setup->findChild<QPushButton *>("Command1")->click();
        // Unchecking Speed turns that rule off while Satellites stays on. "many" is no number, so
        // Ok puts the Satellites limit back to its default of 4.
        const DataCheckSettings checks = c.preferences().dataChecks();
        QVERIFY(!checks.isOn(CheckRule::Speed));
        QVERIFY(checks.isOn(CheckRule::Satellites));
        QCOMPARE(sats->text(), QString("4"));
        // The line breaks on both sides match only a whole Check_Flag_Speed line, not the end of a
        // longer key.
        QVERIFY(c.preferences().setupText().contains("\r\nCheck_Flag_Speed=0\r\n"));

        c.mainWindow()->button("But_Setup")->click();
        group->findChild<QCheckBox *>("Check_Flag_Speed")->click();
        setup->findChild<QPushButton *>("But_Cancel")->click();
        // Cancel undoes the re-check, so Speed stays off.
        QVERIFY(!c.preferences().dataChecks().isOn(CheckRule::Speed));
    }

    // The battery window before any run: a chart without made-up scales,
    // its axis titles whole.
    void batteryChartEmpty()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        c.mainWindow()->button("But_Estimate")->click();
        auto *view = c.formEstimate()->findChild<QChartView *>("Chart_Capacity");
        QVERIFY(view);
        for (QAbstractAxis *axis : view->chart()->axes()) {
            // The labels are drawn with a fully transparent brush, which hides the scale while the
            // labels stay enabled.
            QCOMPARE(axis->labelsBrush().color().alpha(), 0); // no scale shown
            QVERIFY(axis->labelsVisible()); // hidden labels would cut the titles to "..."
            QVERIFY(!axis->titleText().isEmpty());
        }
        QVERIFY(c.formEstimate()->grab().save(test::testOutputDir() + "/battery-empty.png"));
    }

    void logoShowsSplashWhileWindowStaysUsable()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        bool sawSplash = false;
        bool windowUsable = false;
        // The timer fires only if Image2_Click processes events while the splash is up. The checks
        // after the call depend on that.
        QTimer::singleShot(5, [&] {
            sawSplash = c.splash()->isVisible();
            windowUsable = c.mainWindow()->isEnabled();
            c.mainWindow()->button("But_Setup")->click(); // events still reach the window
        });
        c.Image2_Click();
        QVERIFY(sawSplash);
        QVERIFY(windowUsable);
        QVERIFY(c.formSetup()->isVisible());
        // By the time Image2_Click returns, the splash is gone and the setup dialog opened from
        // the timer is still showing.
        QVERIFY(!c.splash()->isVisible());
    }

    void demoModeConnectsToTheVirtualLogger()
    {
        const QString folder = test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainOptions options;
        options.demo = true;
        MainController c(&prompts, options);
        c.startup();
        QComboBox *combo = c.mainWindow()->portCombo();
        QCOMPARE(combo->itemText(0), QString("Virtual logger (demo)"));
        // Preselected: pressing Connect right away reaches the virtual logger.
        QCOMPARE(combo->currentIndex(), 0);
        // The port list model agrees with the combo box's preselected entry.
        QCOMPARE(c.portList().selectedItem(), QString("Virtual logger (demo)"));
        test::press(c, "But_Connect");
        QVERIFY2(c.context().logger.connected, qPrintable(prompts.texts().join('|')));
        QCOMPARE(c.mainWindow()->button("But_Connect")->text(), QString("Disconnect"));
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(!c.formWait()->isVisible());
        // Label_memvolt, hidden before a connection, appears once connected.
        QVERIFY(c.mainWindow()->findChild<QWidget *>("Label_memvolt")->isVisible());
        // Connecting read the logger's settings into the editor.
        QCOMPARE(c.mainModel().text("Text_DevName"), QString("Trovik Demo"));
        QVERIFY(prompts.shown.isEmpty());
        // The log must not record a failed read of the settings.
        QVERIFY(!readAll(folder + "logfile.txt").contains("Read settings failed"));
        c.mainWindow()->resize(c.mainWindow()->sizeHint());
        QVERIFY(c.mainWindow()->grab().save(test::testOutputDir() + "/main-window-connected.png"));
        // The second press disconnects.
        test::press(c, "But_Connect");
        QVERIFY(!c.context().logger.connected);
    }

    void screenshots()
    {
        test::freshAppFolder();
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        // The height budget of 740 is 28 pixels below the screen's 768.
        const QSize hint = c.mainWindow()->sizeHint();
        // The whole window, settings editor and scheduler included, fits a 1366 x 768 screen.
        QVERIFY2(hint.width() <= 1366 && hint.height() <= 740,
                 qPrintable(QString("%1 x %2").arg(hint.width()).arg(hint.height())));
        c.mainWindow()->resize(hint);
        QVERIFY(c.mainWindow()->grab().save(test::testOutputDir() + "/main-window.png"));
        // Opens the setup dialog so that it can be grabbed.
        c.But_Setup_Click();
        QVERIFY(c.formSetup()->grab().save(test::testOutputDir() + "/setup-dialog.png"));
        QVERIFY(c.splash()->grab().save(test::testOutputDir() + "/splash.png"));
    }
};

QTEST_MAIN(TestShellStartup)
#include "tst_shell_startup.moc"
