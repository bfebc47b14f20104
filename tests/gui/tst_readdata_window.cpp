// "Read Data from Device" and the main window's Read Data button.
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "demo/transportfactory.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/readdata.h"
#include "ui/formreaddata.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "ui/windowshell.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace trovik;

namespace {

// The main window connected to the demo logger (400 positions), at a fiftieth of real time.
std::unique_ptr<MainController> connectedToTheDemo(test::ScriptedPrompts &prompts)
{
    // Only the number of positions differs from the default demo setup; 400 positions make the
    // read last many pages, so progress can be seen several times before it ends.
    emu::LoggerConfig config = TransportFactory::defaultDemoConfig();
    config.positions = 400;
    auto c = test::demoWindow(prompts, config);
    // Every test that calls this checks context().logger.connected straight after, so Connect must
    // finish within this press.
    test::press(*c, "But_Connect");
    return c;
}

} // namespace

class TestReadDataWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, even a failed one, so a pace changed during one test never
    // carries into the next.
    void cleanup() { setProgramPace(Pace(1.0)); }

    void windowShowsTheRun()
    {
        // The form is built from a bare model with no controller, so each label can be set through
        // the model and read back directly.
        ControlModel model(QStringLiteral("Form_ReadData"));
        defineReadDataControls(model);
        FormReadData w(model);
        QCOMPARE(w.windowTitle(), QString("Read Data from Device"));
        QStringList captions;
        for (QLabel *l : w.findChildren<QLabel *>())
            captions << l->text();
        for (const char *c : {"File Format:", "Save to File:", "Datapoints:", "Status:",
                              "Please wait while data is transfered and saved."})
            QVERIFY2(captions.contains(QLatin1String(c)), c);
        auto *status = w.findChild<QLabel *>("Text_Status");
        QCOMPARE(status->text(), QString("Waiting"));

        model.setText("Text_Format", "GPX");
        model.setText("Text_Filename", "/home/user/Trovik/4711_Trovik Demo_161207.gpx");
        model.setText("Text_Datapoints", "1432");
        model.setText("Text_Status", "Reading page 117");
        QCOMPARE(w.findChild<QLabel *>("Text_Datapoints")->text(), QString("1432"));
        QCOMPARE(status->text(), QString("Reading page 117"));
        // The total in the text is the sum of both counts: 12 + 2089 = 2101 pages.
        model.setText("Text_Source", pagesSourceText(12, 2089));
        QCOMPARE(w.findChild<QLabel *>("Text_Source")->text(),
                 QString("12 of 2101 pages read from the logger, 2089 from this computer"));

        // Worked figures: 117 × 330 = 38610 bytes in 4.5 s is 8580 B/s, shown as 8.6 kB/s; 468 −
        // 117 = 351 pages are left at 117 / 4.5 = 26 pages/s, about 13.5 s, shown as 0:14.
        ReadDataProgress p;
        p.page = 117;
        p.pagesDone = 117;
        p.pagesExpected = 468;
        p.datapoints = 1432;
        p.bytesReceived = 117 * 330;
        p.seconds = 4.5;
        w.showProgress(p);
        auto *bar = w.findChild<QProgressBar *>("Progress_Pages");
        QCOMPARE(bar->maximum(), 468);
        QCOMPARE(bar->value(), 117);
        // The label counts the page being read, page + 1 = 118, while the bar holds the 117
        // already done.
        QCOMPARE(w.findChild<QLabel *>("Label_Pages")->text(), QString("118 of about 468"));
        QCOMPARE(w.findChild<QLabel *>("Label_Rate")->text(), QString("8.6 kB/s"));
        QCOMPARE(w.findChild<QLabel *>("Label_TimeLeft")->text(), QString("0:14"));

        w.show();
        w.resize(w.sizeHint());
        // The grab is saved as a picture of the filled window; a failed save fails the test.
        QVERIFY(w.grab().save(test::testOutputDir() + "/read-data-window.png"));

        QSignalSpy stop(&w, &FormReadData::stopRequested);
        QTest::mouseClick(w.findChild<QPushButton *>("Stop"), Qt::LeftButton);
        QCOMPARE(stop.count(), 1);
        // Closing the frame stops as well; the run hides the window when the file is complete.
        w.close();
        // Closing the frame is turned into a second stop request instead of hiding the window, so
        // it is still visible afterwards.
        QCOMPARE(stop.count(), 2);
        QVERIFY(w.isVisible());
    }

    void figures_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("duration");
        // A negative value means no figure yet and gives "-" in both texts; zero still gives "-"
        // as a rate but "0:00" as a duration.
        QTest::newRow("nothing yet") << -1.0 << "-" << "-";
        QTest::newRow("zero") << 0.0 << "-" << "0:00";
        // 950.4 B/s is rounded to whole bytes; read as seconds, 950.4 is 15 min 50 s.
        QTest::newRow("small") << 950.4 << "950 B/s" << "15:50";
        // 11234 / 1000 = 11.2, so a kB here is 1000 bytes; as seconds, 11234 = 3 h 7 min 14 s, and
        // the hours add a third field.
        QTest::newRow("large") << 11234.0 << "11.2 kB/s" << "3:07:14";
    }
    void figures()
    {
        QFETCH(double, value);
        QFETCH(QString, rate);
        QFETCH(QString, duration);
        QCOMPARE(transferRateText(value), rate);
        QCOMPARE(durationText(value), duration);
    }

    // The button's handler returns once the file is chosen; the logger is
    // read on the exchange thread, and the window's own event loop (not one
    // nested in a wait) handles timers, paint and the progress between two
    // progress events. A second press meanwhile starts nothing.
    void downloadOffTheWindowThread()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = connectedToTheDemo(prompts);
        MainController &c = *window;
        QVERIFY(c.context().logger.connected);
        // Before the read the link belongs to this thread; the progress handler below records
        // whether it moved to the exchange thread meanwhile.
        QVERIFY(c.link().thread() == QThread::currentThread());
        prompts.clear();
        QTemporaryDir dir;
        prompts.files.enqueue({dir.filePath("track.csv"), 0});

        // Events of the window's own loop: a timer's ticks and the progress
        // window's paints, each with the loop level it ran at.
        const int topLevel = QThread::currentThread()->loopLevel();
        int ticks = 0;
        QList<int> levels;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            levels << QThread::currentThread()->loopLevel();
        });
        // A zero-interval timer fires on each pass of the event loop, so ticks counts how often
        // the window's loop turned.
        timer.start(0);
        struct PaintCounter : QObject {
            int paints = 0;
            QList<int> levels;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint) {
                    ++paints;
                    levels << QThread::currentThread()->loopLevel();
                }
                // Returning false passes each event on, so the window still paints normally.
                return false;
            }
        } painted;
        c.formReadData()->installEventFilter(&painted);
        QList<int> ticksAtProgress;
        QList<int> progressLevels;
        bool linkAway = false;
        // linkAway stays true once seen, because the link is back on this thread before the test
        // can look at it after the run.
        c.windowShell().onReadDataProgressShown = [&](const ReadDataProgress &) {
            ticksAtProgress << ticks;
            progressLevels << QThread::currentThread()->loopLevel();
            linkAway = linkAway || c.link().thread() == c.exchangeThread();
        };

        c.mainWindow()->button("But_ReadData")->click();
        // Back from the handler while the logger is being read.
        QVERIFY(c.busy());
        // Only the save dialog has been shown, and the click has already returned while busy() is
        // true.
        QCOMPARE(prompts.shown.size(), 1); // the save dialog
        c.mainWindow()->button("But_ReadData")->click();
        QCOMPARE(prompts.shown.size(), 1); // no second dialog, no second run
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 120000);
        timer.stop();

        QVERIFY(linkAway);
        QVERIFY(c.link().thread() == QThread::currentThread()); // home again
        QVERIFY(c.lastReadData().ok);
        QVERIFY(prompts.texts().last().startsWith("Completed!\r\n\r\nNumber of datapoints read: "));
        // More than ten progress events give enough consecutive pairs for the check below to mean
        // something.
        QVERIFY(ticksAtProgress.size() > 10);
        bool between = false;
        // True as soon as the tick count grew between any two consecutive progress events.
        for (int i = 1; i < ticksAtProgress.size(); ++i)
            between = between || ticksAtProgress[i] > ticksAtProgress[i - 1];
        QVERIFY2(between, "no event of the window's loop between two progress events");
        QVERIFY(painted.paints > 0);
        // Timer ticks, progress events and paints must all have run at the top level, not in a
        // loop nested in a wait.
        for (const QList<int> *seen : {&levels, &progressLevels, &painted.levels})
            for (int level : *seen)
                QCOMPARE(level, topLevel);
    }

    // The window going away while the logger is read: the read stops after
    // its page, the file it wrote is whole, and nothing waits for ever.
    void closedDuringTheDownload()
    {
        test::ScriptedPrompts prompts;
        std::unique_ptr<MainController> c = connectedToTheDemo(prompts);
        QVERIFY(c->context().logger.connected);
        prompts.clear();
        QTemporaryDir dir;
        const QString file = dir.filePath("track.gpx");
        prompts.files.enqueue({file, 0});
        int pages = 0;
        // pages keeps the latest pagesDone, so the wait below ends once three pages have been
        // read.
        c->windowShell().onReadDataProgressShown = [&](const ReadDataProgress &p) { pages = p.pagesDone; };
        c->mainWindow()->button("But_ReadData")->click();
        QTRY_VERIFY_WITH_TIMEOUT(pages >= 3, 60000);
        // Destroying the controller mid-read; the result message and the file's closing tag
        // afterwards show the read still ended properly.
        c.reset();
        QVERIFY(prompts.texts().last().startsWith("Completed!\r\n\r\nNumber of datapoints read: "));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().endsWith("</gpx>\r\n"));
    }

    // The main window's button runs the download; the window's Stop ends it
    // after the page being read.
    void buttonAndStop()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = connectedToTheDemo(prompts);
        MainController &c = *window;
        QVERIFY(c.context().logger.connected);
        prompts.clear();

        QTemporaryDir dir;
        const QString file = dir.filePath("track.gpx");
        prompts.files.enqueue({file, 0});
        bool shownDuring = false;
        bool mainDisabledDuring = false;
        QString barDuring;
        c.windowShell().onReadDataProgressShown = [&](const ReadDataProgress &p) {
            // Stop is clicked from inside the handler while page 6 is being read.
            if (p.status == QLatin1String("Reading page 6")) {
                shownDuring = c.formReadData()->isVisible();
                mainDisabledDuring = !c.mainWindow()->isEnabled();
                QTest::mouseClick(c.formReadData()->findChild<QPushButton *>("Stop"), Qt::LeftButton);
            }
            // The page under way when Stop came is finished, so one more progress event arrives
            // with 7 done and the bar shows 7.
            if (p.pagesDone == 7)
                barDuring = QString::number(c.formReadData()->findChild<QProgressBar *>("Progress_Pages")->value());
        };
        c.mainWindow()->button("But_ReadData")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 120000);
        QVERIFY(shownDuring);
        QVERIFY(mainDisabledDuring);
        QCOMPARE(barDuring, QString("7"));
        // A stopped read is still reported as ok; the file holds what was read.
        QVERIFY(c.lastReadData().stopped);
        QVERIFY(c.lastReadData().ok);
        QCOMPARE(c.readDataModel().text("Text_Format"), QString("GPX"));
        QVERIFY(!c.formReadData()->isVisible());
        QVERIFY(c.mainWindow()->isEnabled());
        // Exactly two texts: the save dialog and the result, with no error in between.
        QCOMPARE(prompts.texts().size(), 2); // the dialog, then the result
        QVERIFY(prompts.texts().last().startsWith("Completed!\r\n\r\nNumber of datapoints read: "));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().endsWith("</gpx>\r\n"));
        // The second press disconnects, and the demo setup is reset so later tests start from the
        // defaults.
        test::press(c, "But_Connect");
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
    }
};

QTEST_MAIN(TestReadDataWindow)
#include "tst_readdata_window.moc"
