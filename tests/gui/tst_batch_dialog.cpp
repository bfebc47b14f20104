/*
 * Drives the batch dialog through the demo-mode virtual loggers: captions and tooltips, the
 * admin-only serial, closing by the frame, the step labels of a one-logger run, the report it
 * writes, and the table of a run over several ports. Each test builds a Program, which starts the
 * controller in demo mode, picks the first port and clicks Batch, so every test begins with the
 * dialog open and the main window disabled. Widgets are found by object name through Program::w.
 * Runs are awaited by polling, which lets the window's events carry the steps forward. The pace is
 * cut to 0.02 for the whole case and set back to 1.0 at its end.
 */
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "operations/batchrun.h"
#include "ui/fleetpanel.h"
#include "ui/formbatch.h"
#include "ui/formreaddata.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace trovik;

namespace {

// The program with the virtual logger selected and the batch dialog open.
struct Program {
    // Declared before c on purpose: members are built in declaration order, and c's constructor is
    // handed this object's address.
    test::ScriptedPrompts prompts;
    MainController c;

    // Static, so the constructor's initialiser list can call it before any member exists.
    static MainOptions demo()
    {
        MainOptions o;
        o.demo = true;
        return o;
    }
    Program() : c(&prompts, demo())
    {
        test::freshAppFolder();
        c.startup();
        QComboBox *combo = c.mainWindow()->portCombo();
        // Setting the index alone does not emit activated, because Qt emits that signal only for
        // user choices; it is emitted by hand so the controller takes the port.
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        c.mainWindow()->button("But_Batch")->click();
    }
    FormBatch *dlg() const { return c.formBatch(); }
    template <typename W>
    W *w(const char *name) const
    {
        // findChild searches the whole tree under the dialog by object name; the warning puts a
        // misspelled name in the log before a test dereferences the null result.
        W *widget = dlg()->findChild<W *>(QLatin1String(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    void click(const char *name) { QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton); }
    // Start on one logger, and the run's end: its steps end through the window's events.
    void start()
    {
        click("But_Start");
        // QTRY polls for up to 60000 ms, processing events between checks, so the run advances
        // during the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg()->run().running(), 60000);
    }
};

} // namespace

class TestBatchDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setProgramPace(Pace(0.02)); }
    void cleanupTestCase() { setProgramPace(Pace(1.0)); }

    void captionsAndTooltips()
    {
        Program p;
        QVERIFY(p.dlg()->isVisible());
        // The open dialog keeps the main window disabled; the later tests check it is enabled
        // again after Cancel or a frame close.
        QVERIFY(!p.c.mainWindow()->isEnabled());
        QCOMPARE(p.dlg()->objectName(), QString("Form_Batch"));
        QCOMPARE(p.dlg()->windowTitle(), QString("Batch Mode"));
        QCOMPARE(p.w<QLabel>("Label1")->text(),
                 QString("Select actions for batch processing. Execution order is from top to bottom."));
        QCOMPARE(p.w<QLabel>("Label2")->text(), QString("Execution will stop in case of error."));
        const QList<QPair<const char *, const char *>> checks = {
            {"Check_Connect", "Connect"},       {"Check_Read", "Read Data"},
            {"Check_Erase", "Erase Data"},      {"Check_Settings", "Write Settings"},
            {"Check_Keepn", "Keep Device Specifics"}, {"Check_Disconnect", "Disconnect"},
            {"Check_Serial", "Auto increment serial#"},
        };
        for (const auto &[name, caption] : checks)
            QCOMPARE(p.w<QCheckBox>(name)->text(), QString(caption));
        QCOMPARE(p.w<QCheckBox>("Check_Keepn")->toolTip(),
                 QString("Do not overwrite device hardware specifics like name, shutdown thresholds, etc."));
        QCOMPARE(p.w<QLineEdit>("Serial")->toolTip(), QString("Serial number written in next cycle"));
        QCOMPARE(p.w<QPushButton>("Command1")->text(), QString("Set Folder"));
        QCOMPARE(p.w<QPushButton>("But_Start")->text(), QString("Start"));
        QCOMPARE(p.w<QPushButton>("But_Cancel")->text(), QString("Cancel"));
        QVERIFY(p.w<QPushButton>("But_OpenFolder")->isVisible());
        // Every step's status label starts out empty, before any run.
        for (int i = 0; i < BatchRun::StepCount; ++i)
            QCOMPARE(p.w<QLabel>(BatchRun::stepStatus(i))->text(), QString());
        // Admin only.
        QVERIFY(!p.w<QCheckBox>("Check_Serial")->isVisible());
        QVERIFY(!p.w<QLineEdit>("Serial")->isVisible());

        // Keep Device Specifics follows Write Settings.
        QVERIFY(!p.w<QCheckBox>("Check_Keepn")->isEnabled());
        QVERIFY(p.w<QCheckBox>("Check_Keepn")->isChecked());
        p.w<QCheckBox>("Check_Settings")->click();
        QVERIFY(p.w<QCheckBox>("Check_Keepn")->isEnabled());
        p.w<QCheckBox>("Check_Settings")->click();
        QVERIFY(!p.w<QCheckBox>("Check_Keepn")->isEnabled());
    }

    void adminSeesTheSerial()
    {
        Program p;
        // Admin rights are switched on with the dialog closed, and Text_Ser is set in the main
        // model; on reopening, the Serial field is expected to show that value and its box to stay
        // unticked.
        p.click("But_Cancel");
        p.c.set_admin();
        p.c.mainModel().setText("Text_Ser", "1041");
        p.c.mainWindow()->button("But_Batch")->click();
        QVERIFY(p.w<QCheckBox>("Check_Serial")->isVisible());
        QVERIFY(!p.w<QCheckBox>("Check_Serial")->isChecked());
        QCOMPARE(p.w<QLineEdit>("Serial")->text(), QString("1041"));
    }

    void frameCloseActsAsCancel()
    {
        Program p;
        // close() delivers the same close event as the frame's button, so the state must fall back
        // to Idle just as with Cancel.
        p.dlg()->close(); // the window frame
        QVERIFY(!p.dlg()->isVisible());
        QVERIFY(p.c.mainWindow()->isEnabled());
        QCOMPARE(p.c.context().batch_state, BatchState::Idle);
        // And it opens again.
        p.c.mainWindow()->button("But_Batch")->click();
        QVERIFY(p.dlg()->isVisible());
        p.click("But_Cancel");
        QVERIFY(!p.dlg()->isVisible());
        QVERIFY(p.c.mainWindow()->isEnabled());
    }

    void runShowsEachStep()
    {
        Program p;
        // Each click ticks a box that starts unticked; Write Settings stays off, which is why
        // Stat_Settings must stay empty afterwards.
        for (const char *c : {"Check_Connect", "Check_Read", "Check_Erase", "Check_Disconnect"})
            p.w<QCheckBox>(c)->click();
        TROVIK_CHECKED(p.start());
        // No prompt may appear during the run; on failure the message lists every prompt's text,
        // joined by bars.
        QVERIFY2(p.prompts.shown.isEmpty(), qPrintable(p.prompts.texts().join('|')));
        for (const char *s : {"Stat_connect", "Stat_read", "Stat_erase", "Stat_Disconnect"})
            QCOMPARE(p.w<QLabel>(s)->text(), QString("Done"));
        QCOMPARE(p.w<QLabel>("Stat_Settings")->text(), QString());
        // The download window closes itself once the run's read step finishes, while the batch
        // dialog stays open, and the file named in the last record must exist.
        QVERIFY(!p.c.formReadData()->isVisible()); // the download's window is gone, the batch dialog stays
        QVERIFY(QFile::exists(p.c.formBatch()->run().lastRecord().read.fileName));
        QCOMPARE(p.w<QLabel>("Stat_connect")->palette().color(QPalette::WindowText),
                 QColor::fromRgb(BatchRun::statusColor("Done")));
        QCOMPARE(p.w<QPushButton>("But_Start")->text(), QString("Start"));
        QVERIFY(p.w<QPushButton>("But_Start")->isEnabled());
        QVERIFY(p.dlg()->isVisible());
        QVERIFY(!p.c.mainWindow()->isEnabled());
        // Exactly one beep, with the value false, for the whole run.
        QCOMPARE(p.prompts.beeps, QList<bool>{false});

        // A failure in red, for the screenshot.
        p.c.batchModel().setText("Stat_erase", "Failed");
        p.c.batchModel().setColor("Stat_erase", BatchRun::statusColor("Failed"));
        p.dlg()->adjustSize();
        const QString path = test::testOutputDir() + "/batch-dialog.png";
        QVERIFY(p.dlg()->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
        p.click("But_Cancel");
        QVERIFY(p.c.mainWindow()->isEnabled());
    }

    // Connect ticked with the logger connected already: the window leaves its
    // status empty, the report written by the run says why.
    void alreadyConnectedInTheReport()
    {
        Program p;
        p.click("But_Cancel");
        test::press(p.c, "But_Connect");
        QVERIFY(p.c.context().logger.connected);
        p.c.mainWindow()->button("But_Batch")->click();
        for (const char *c : {"Check_Connect", "Check_Disconnect"})
            p.w<QCheckBox>(c)->click();
        TROVIK_CHECKED(p.start());
        QVERIFY2(p.prompts.shown.isEmpty(), qPrintable(p.prompts.texts().join('|')));
        // The logger was already connected, so the connect step leaves its label empty and the
        // reason appears only in the report.
        QCOMPARE(p.w<QLabel>("Stat_connect")->text(), QString());
        QCOMPARE(p.w<QLabel>("Stat_Disconnect")->text(), QString("Done"));
        QVERIFY(!p.c.context().logger.connected);
        QFile report(p.dlg()->run().reportPath());
        QVERIFY2(report.open(QIODevice::ReadOnly), qPrintable(report.fileName()));
        const QList<QByteArray> lines = report.readAll().split('\n');
        QVERIFY(lines.size() >= 2);
        QVERIFY2(lines[1].contains(",already connected,not run,not run,not run,Done,"), lines[1].constData());
        p.click("But_Cancel");
    }

    // Several ports at once, in demo mode: its hub of four virtual loggers,
    // one table row per logger.
    void everyPortInTheTable()
    {
        Program p;
        QListWidget *list = p.w<QListWidget>("List_Ports");
        QVERIFY(list);
        // Demo mode's hub offers four virtual loggers, listed in order from "Virtual logger 1
        // (demo)".
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(0)->text(), QString("Virtual logger 1 (demo)"));
        for (const char *c : {"Check_Connect", "Check_Read", "Check_Disconnect"})
            p.w<QCheckBox>(c)->click();
        p.w<QCheckBox>("Check_AllPorts")->click();
        QCOMPARE(p.dlg()->fleet()->tickedPorts().size(), 4);
        p.click("But_Start");
        // The caption turns to Running as soon as Start is clicked, before any logger finishes, so
        // the end is awaited through the caption turning back to Start.
        QCOMPARE(p.w<QPushButton>("But_Start")->text(), QString("Running"));
        QTRY_COMPARE_WITH_TIMEOUT(p.w<QPushButton>("But_Start")->text(), QString("Start"), 60000);
        QVERIFY(p.w<QPushButton>("But_Start")->isEnabled());

        QTableWidget *table = p.w<QTableWidget>("Table_Loggers");
        QCOMPARE(table->rowCount(), 4);
        // The demo loggers' serials and names, in port order: row r holds logger r + 1.
        const QStringList serials{"4701", "4702", "4703", "4704"};
        const QStringList names{"Fox", "Owl", "Elk", "Lynx"};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(table->item(r, 0)->text(), QString("Virtual logger %1 (demo)").arg(r + 1));
            QCOMPARE(table->item(r, 1)->text(), serials[r]);
            QCOMPARE(table->item(r, 2)->text(), names[r]);
            QCOMPARE(table->item(r, 3)->text(), QString("Disconnect: Done"));
            // Column 4 holds a progress bar widget rather than an item; 100 marks a finished
            // logger.
            QCOMPARE(qobject_cast<QProgressBar *>(table->cellWidget(r, 4))->value(), 100);
            QCOMPARE(table->item(r, 5)->text(), QString("Done"));
            // The result cell's tooltip carries the path of that logger's downloaded file.
            QVERIFY(QFile::exists(table->item(r, 5)->toolTip()));
        }
        // The dialog's own labels are the one-logger run's: untouched.
        QCOMPARE(p.w<QLabel>("Stat_connect")->text(), QString());
        QCOMPARE(p.prompts.beeps, QList<bool>{false});

        p.dlg()->adjustSize();
        const QString path = test::testOutputDir() + "/batch-fleet.png";
        QVERIFY(p.dlg()->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
        p.click("But_Cancel");
        QVERIFY(!p.dlg()->isVisible());
    }

    // One port ticked: Start is the one-logger run on that port, the table stays empty.
    void onePortIsTheOneLoggerRun()
    {
        Program p;
        for (const char *c : {"Check_Connect", "Check_Disconnect"})
            p.w<QCheckBox>(c)->click();
        // Only the third port is ticked, so wantsSeveral is false and Start runs the one-logger
        // path on "Virtual logger 3 (demo)", whose serial is 4703, leaving the table empty.
        p.w<QListWidget>("List_Ports")->item(2)->setCheckState(Qt::Checked);
        QVERIFY(!p.dlg()->fleet()->wantsSeveral());
        TROVIK_CHECKED(p.start());
        QCOMPARE(p.w<QLabel>("Stat_connect")->text(), QString("Done"));
        QCOMPARE(p.w<QLabel>("Stat_Disconnect")->text(), QString("Done"));
        QCOMPARE(p.w<QTableWidget>("Table_Loggers")->rowCount(), 0);
        QCOMPARE(p.dlg()->run().lastRecord().port, QString("Virtual logger 3 (demo)"));
        QCOMPARE(p.dlg()->run().lastRecord().serial, QString("4703"));
        p.click("But_Cancel");
    }
};

QTEST_MAIN(TestBatchDialog)
#include "tst_batch_dialog.moc"
