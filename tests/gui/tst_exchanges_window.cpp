// The main window's Connect, Erase Data, Check Time, GPS, Read Settings,
// Write Settings and a batch run on one logger: their exchanges run on the
// exchange thread while the window's own event loop goes on.
#include "demo/transportfactory.h"
#include "fakes/pullabletransport.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "virtuallogger.h"
#include "operations/batchrun.h"
#include "operations/connection.h"
#include "operations/controlmodel.h"
#include "operations/maintenance.h"
#include "operations/programpace.h"
#include "operations/sessiontexts.h"
#include "operations/weeklyscheduler.h"
#include "ui/formbatch.h"
#include "ui/formwait.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace trovik;

namespace {

// The main window on the demo logger (400 positions), at a fifth of real
// time: slow enough that the window's loop comes round while the link is
// away also on a machine busy with other work (and under the sanitizers).
// `late`: milliseconds (of the logger's time) each answer comes late; -1:
// the logger answers nothing.
std::unique_ptr<MainController> onTheDemo(test::ScriptedPrompts &prompts, int late = 0, double pace = 0.2)
{
    emu::LoggerConfig config = TransportFactory::defaultDemoConfig();
    config.positions = 400;
    if (late != 0)
        config.lateCommands.insert("*", late);
    return test::demoWindow(prompts, config, Pace(pace));
}

// The same, connected to the logger, its prompts cleared; null when the
// connect failed.
std::unique_ptr<MainController> connectedToTheDemo(test::ScriptedPrompts &prompts)
{
    std::unique_ptr<MainController> c = onTheDemo(prompts);
    test::press(*c, "But_Connect");
    if (!c->context().logger.connected)
        return nullptr;
    prompts.clear();
    return c;
}

// Counts a zero-interval timer's ticks that came while the link was on the
// exchange thread, with the loop level each ran at.
struct WindowLoop {
    explicit WindowLoop(MainController &c) : c(c), topLevel(QThread::currentThread()->loopLevel())
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (this->c.link().thread() != this->c.exchangeThread())
                return;
            ++ticksAway;
            levels << QThread::currentThread()->loopLevel();
        });
        timer.start(0);
    }
    // Waits for the run to end: true when it did, the link is home again,
    // and the window's own loop (not one nested in a wait) came round while
    // the link was away.
    bool endedAtTopLevel()
    {
        const bool ended = QTest::qWaitFor([this] { return !c.busy(); }, 60000);
        timer.stop();
        return ended && ticksAway > 0 && levels.count(topLevel) == levels.size()
               && c.link().thread() == QThread::currentThread();
    }
    MainController &c;
    const int topLevel;
    QTimer timer;
    int ticksAway = 0;
    QList<int> levels;
};

// Notes for every message whether the link was on the exchange thread when
// it showed: a step the exchanges wait for.
struct WatchedPrompts : test::ScriptedPrompts {
    void message(const QString &text, const QString &title, Icon icon) override
    {
        linkAway << (window && window->link().thread() == window->exchangeThread());
        ScriptedPrompts::message(text, title, icon);
    }
    MainController *window = nullptr;
    QList<bool> linkAway;
};

// The event log's texts from line `from` on, without their time stamps.
QStringList logTexts(MainController &c, int from = 0)
{
    QFile f(c.context().appFolder + "logfile.txt");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(from))
        texts << line.mid(line.indexOf(": ") + 2);
    return texts;
}

// The batch dialog open on the window, `checks` ticked.
void openBatch(MainController &c, std::initializer_list<const char *> checks)
{
    c.mainWindow()->button("But_Batch")->click();
    for (const char *check : checks)
        c.batchModel().setChecked(QLatin1String(check), true);
}

// The batch dialog's step statuses, in step order.
QStringList batchStatuses(MainController &c)
{
    QStringList shown;
    for (int step = 0; step < BatchRun::StepCount; ++step)
        shown << c.batchModel().text(QLatin1String(BatchRun::stepStatus(step)));
    return shown;
}

// Write Settings' event log lines, each by the start of its text.
QStringList writeLines(const QStringList &log)
{
    QStringList found;
    for (const QString &text : log)
        for (const char *start : {"Write Device Serial: #", "Write Device HW: ", "Write Device SW: ", "Write time: ",
                                  "Write settings A: ", "Write settings B: ", "Write settings successfully"})
            if (text.startsWith(QLatin1String(start)))
                found << QLatin1String(start);
    return found;
}

} // namespace

class TestExchangesWindow : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        setProgramPace(Pace(1.0));
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
    }

    // Connect returns at once; the window's own loop (not one nested in a
    // wait) handles its timer while the logger is identified, a second press
    // meanwhile does nothing, and the window ends as it always did.
    void connectOffTheWindowThread()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts);
        MainController &c = *window;
        WindowLoop loop(c);

        c.mainWindow()->button("But_Connect")->click();
        QVERIFY(c.busy());
        QVERIFY(!c.mainWindow()->isEnabled());
        QVERIFY(c.formWait()->isVisible());
        c.mainWindow()->button("But_Connect")->click(); // refused: still connecting
        QVERIFY(loop.endedAtTopLevel());
        QVERIFY2(c.context().logger.connected, qPrintable(prompts.texts().join('|')));
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(c.mainWindow()->button("But_Connect")->text(), QString("Disconnect"));
        QCOMPARE(c.mainModel().text("Text_SW"), QString("6.2"));
        QCOMPARE(c.mainModel().text("Text_DevName"), QString("Trovik Demo"));
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(!c.formWait()->isVisible());
        for (const char *b : {"But_Connect", "But_ReadSet", "But_EraseData", "But_ReadData"})
            QVERIFY2(c.mainWindow()->button(b)->isEnabled(), b);
        QVERIFY(!c.mainWindow()->button("But_Exit")->isEnabled());
        QVERIFY(c.mainWindow()->findChild<QWidget *>("Label_memvolt")->isVisible());

        // Disconnect runs the same way.
        WindowLoop again(c);
        c.mainWindow()->button("But_Connect")->click();
        QVERIFY(c.busy());
        QVERIFY(again.endedAtTopLevel());
        QVERIFY(!c.context().logger.connected);
        QCOMPARE(c.mainWindow()->button("But_Connect")->text(), QString("Connect"));
        QCOMPARE(c.mainModel().text("Text_SW"), QString("n/a"));
        QVERIFY(c.mainWindow()->button("But_Exit")->isEnabled());
        QVERIFY(!c.link().isOpen());
    }

    // The settings read that ends a connect runs on the exchange thread as
    // well: the window's own loop comes round while the blocks are read, and
    // the fields then show what the logger holds.
    void connectsSettingsReadOffTheWindowThread()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts, 1000);
        MainController &c = *window;
        c.mainModel().setText("Text_T_A", "4321");
        WindowLoop loop(c);
        int ticksReading = 0; // after the logger was identified
        QObject::connect(&loop.timer, &QTimer::timeout, [&] {
            if (c.context().logger.connected && c.link().thread() == c.exchangeThread())
                ++ticksReading;
        });

        c.mainWindow()->button("But_Connect")->click();
        QVERIFY(loop.endedAtTopLevel());
        QVERIFY(ticksReading > 0);
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.texts().join('|')));
        QVERIFY(c.mainModel().text("Text_T_A") != QLatin1String("4321"));
        QVERIFY(!c.context().logger.settingsInLogger.isEmpty());
        QVERIFY(!settingsEditedSinceLogger(c.context()));
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(!c.formWait()->isVisible());
        test::press(c, "But_Connect");
    }

    // A logger that does not answer: the one notice as ever, and the window
    // usable for another try.
    void connectWithoutAnAnswer()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts, -1);
        MainController &c = *window;
        test::press(c, "But_Connect");
        QVERIFY(!c.context().logger.connected);
        QCOMPARE(prompts.texts(), QStringList{failedToConnectNotice().text});
        QCOMPARE(c.mainWindow()->button("But_Connect")->text(), QString("Connect"));
        QVERIFY(c.mainWindow()->button("But_Connect")->isEnabled());
        QVERIFY(c.mainWindow()->portCombo()->isEnabled());
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(!c.formWait()->isVisible());
    }

    // Erase Data asks on the window's thread and returns; the erase runs on
    // the exchange thread while the window's own loop goes on, and ends with
    // the same message, an empty logger and the window usable.
    void eraseOffTheWindowThread()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts);
        MainController &c = *window;
        test::press(c, "But_Connect");
        QVERIFY(c.context().logger.connected);
        QVERIFY(TransportFactory::demoLogger()->data().recordCount() > 0);
        prompts.clear();
        prompts.answers.enqueue(true);
        WindowLoop loop(c);
        bool waitShown = false;
        QObject::connect(&loop.timer, &QTimer::timeout, [&] { waitShown = waitShown || c.formWait()->isVisible(); });

        c.mainWindow()->button("But_EraseData")->click();
        QVERIFY(c.busy());
        QCOMPARE(prompts.texts(), QStringList{eraseQuestion().text});
        c.mainWindow()->button("But_EraseData")->click(); // refused: still erasing
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY(loop.endedAtTopLevel());
        QVERIFY(waitShown);
        QCOMPARE(prompts.texts(), (QStringList{eraseQuestion().text, "Data successfully erased."}));
        QCOMPARE(TransportFactory::demoLogger()->data().recordCount(), 0);
        QVERIFY(c.lastErase().endedWell());
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(!c.formWait()->isVisible());
        QVERIFY(c.mainWindow()->findChild<QWidget *>("Label_memvolt")->isVisible());
        QVERIFY(c.mainWindow()->button("But_EraseData")->isEnabled());
        test::press(c, "But_Connect");
    }

    // Check Time and GPS the same way: back from the press at once, the
    // window's loop going on meanwhile, and the end as before.
    void maintenanceOffTheWindowThread_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("texts"); // empty: one message, whatever it says
        QTest::addColumn<bool>("connectedAfter");
        QTest::newRow("Check Time") << "But_Check_Time" << false << QStringList() << true;
        QTest::newRow("GPS, yes") << "But_GPS" << true
                                  << QStringList{almanacQuestion().text, almanacStartedNotice().text} << false;
    }
    void maintenanceOffTheWindowThread()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        QFETCH(QStringList, texts);
        QFETCH(bool, connectedAfter);
        test::ScriptedPrompts prompts;
        // Answers late enough that the window's loop comes round while they are awaited.
        const std::unique_ptr<MainController> window = onTheDemo(prompts, 1000);
        MainController &c = *window;
        test::press(c, "But_Connect");
        QVERIFY(c.context().logger.connected);
        prompts.clear();
        prompts.answers.enqueue(answer);
        WindowLoop loop(c);

        const QByteArray name = button.toLatin1();
        c.mainWindow()->button(name.constData())->click();
        QVERIFY(c.busy());
        QVERIFY(loop.endedAtTopLevel());
        if (texts.isEmpty())
            QCOMPARE(prompts.texts().size(), 1);
        else
            QCOMPARE(prompts.texts(), texts);
        QCOMPARE(c.context().logger.connected, connectedAfter);
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(c.mainWindow()->button("But_Connect")->isEnabled());
        if (connectedAfter)
            test::press(c, "But_Connect");
    }

    // Read Settings: the fields come back to what the logger holds, with no
    // message, while the window's own loop goes on.
    void readSettingsOffTheWindowThread()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts, 1000);
        MainController &c = *window;
        test::press(c, "But_Connect");
        QVERIFY(c.context().logger.connected);
        const QString held = c.mainModel().text("Text_T_A");
        c.mainModel().setText("Text_T_A", held == QLatin1String("77") ? "78" : "77");
        prompts.clear();
        WindowLoop loop(c);

        c.mainWindow()->button("But_ReadSet")->click();
        QVERIFY(c.busy());
        QVERIFY(loop.endedAtTopLevel());
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join('|')));
        QCOMPARE(c.mainModel().text("Text_T_A"), held);
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(c.context().logger.connected);
        test::press(c, "But_Connect");
    }

    // Write Settings checks on the window's thread and returns; the blocks
    // are read, written and read back on the exchange thread while the
    // window's own loop goes on, a second press meanwhile does nothing, and
    // the run ends with its one message and its event log lines in order.
    void writeSettingsOffTheWindowThread()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = connectedToTheDemo(prompts);
        QVERIFY(window);
        MainController &c = *window;
        c.mainModel().setText("Text_Timeout", "120");
        const int logBefore = logTexts(c).size();
        WindowLoop loop(c);
        bool waitShown = false;
        QObject::connect(&loop.timer, &QTimer::timeout, [&] {
            waitShown = waitShown || (c.formWait()->isVisible() && !c.mainWindow()->isEnabled());
        });

        c.mainWindow()->button("But_WriteSet")->click();
        QVERIFY(c.busy());
        emit c.mainWindow()->button("But_WriteSet")->clicked(); // refused: still writing
        QVERIFY(loop.endedAtTopLevel());
        QVERIFY(waitShown);
        QCOMPARE(prompts.texts(), QStringList{"Device successfully configured."});
        const QStringList expected{"Write Device Serial: #", "Write Device HW: ", "Write Device SW: ", "Write time: ",
                                   "Write settings A: ", "Write settings B: ", "Write settings successfully"};
        QCOMPARE(writeLines(logTexts(c, logBefore)), expected);
        QVERIFY(c.lastWrite().ok());
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(!c.formWait()->isVisible());
        QVERIFY(c.mainWindow()->button("But_WriteSet")->isEnabled());

        // The logger holds what was written.
        c.mainModel().setText("Text_Timeout", "90");
        test::press(c, "But_ReadSet");
        QCOMPARE(c.mainModel().text("Text_Timeout"), QString("120"));
        test::press(c, "But_Connect");
    }

    // The checks before any exchange run in the press itself: its message has
    // shown by the time the press returns, and nothing is written.
    void writeSettingsChecksInThePress_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("title");
        QTest::newRow("no number") << "Text_T_A"
                                   << "abc"
                                   << "Please check!";
        QTest::newRow("scheduler without active hours") << "Check_Schedul"
                                                        << "1"
                                                        << "Please check!";
    }
    void writeSettingsChecksInThePress()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, title);
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = connectedToTheDemo(prompts);
        QVERIFY(window);
        MainController &c = *window;
        const QByteArray name = control.toLatin1();
        if (control.startsWith("Check_")) {
            c.mainModel().setValue(name.constData(), value.toInt());
            WeeklyScheduler::setAllCaptions(c.mainModel(), "-");
        } else {
            c.mainModel().setText(name.constData(), value);
        }
        const int logBefore = logTexts(c).size();

        c.mainWindow()->button("But_WriteSet")->click();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().title, title);
        QVERIFY(QTest::qWaitFor([&c] { return !c.busy(); }, 60000));
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY(writeLines(logTexts(c, logBefore)).isEmpty());
        QVERIFY(!c.lastWrite().ok());
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(!c.formWait()->isVisible());
        test::press(c, "But_Connect");
    }

    // The logger unplugged during the write: "Error while sending." shows
    // while the write waits for it, then the outcome and the loss, once each,
    // and the window is usable again.
    void writeSettingsUnpluggedDuringTheWrite()
    {
        WatchedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts);
        MainController &c = *window;
        prompts.window = &c;
        QPointer<test::PullableTransport> port;
        c.context().makeTransport = [&port](const QString &) -> std::unique_ptr<Transport> {
            auto t = std::make_unique<test::PullableTransport>(LoopbackTransport::makeLogger(emu::LoggerConfig()));
            port = t.get();
            return t;
        };
        test::press(c, "But_Connect");
        QVERIFY(c.context().logger.connected);
        QVERIFY(port);
        c.mainModel().setText("Text_Timeout", "120");
        prompts.clear();
        prompts.linkAway.clear();
        port->pullAfter = 20; // command lines: the blocks are read, the bytes being written
        WindowLoop loop(c);

        c.mainWindow()->button("But_WriteSet")->click();
        QVERIFY(loop.endedAtTopLevel());
        const QStringList texts = prompts.texts();
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.mid(0, 2), (QStringList{"Error while sending.", "Positive response missing. Try again."}));
        QVERIFY2(texts.last().startsWith("The logger was disconnected"), qPrintable(texts.last()));
        QCOMPARE(prompts.linkAway.mid(0, 2), (QList<bool>{true, false}));
        QVERIFY(!c.context().logger.connected);
        QVERIFY(!c.lastWrite().ok());
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(!c.formWait()->isVisible());
        QVERIFY(c.mainWindow()->button("But_Connect")->isEnabled());
    }

    // Closing the window during Write Settings: it closes once the write has
    // ended with its message, ending the connection as a close always does.
    void closedDuringTheWrite()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = connectedToTheDemo(prompts);
        QVERIFY(window);
        MainController &c = *window;
        c.mainWindow()->button("But_WriteSet")->click();
        QVERIFY(c.busy());
        QTRY_VERIFY(c.link().thread() == c.exchangeThread());
        QVERIFY(!c.mainWindow()->close());
        QVERIFY(c.mainWindow()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 60000);
        QTRY_VERIFY(!c.mainWindow()->isVisible());
        QCOMPARE(prompts.texts(), QStringList{"Device successfully configured."});
        QVERIFY(!c.context().logger.connected);
        QVERIFY(!c.link().isOpen());
    }

    // Closing the window while it connects: it closes once the connect has
    // ended, ending the connection as a close always does.
    void closedDuringTheConnect()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts);
        MainController &c = *window;
        c.mainWindow()->button("But_Connect")->click();
        QVERIFY(c.busy());
        QVERIFY(!c.mainWindow()->close());
        QVERIFY(c.mainWindow()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 60000);
        QTRY_VERIFY(!c.mainWindow()->isVisible());
        QVERIFY(!c.context().logger.connected);
        QVERIFY(!c.link().isOpen());
    }

    // A batch run on one logger: Start returns with the connect under way,
    // each step's exchanges run while the window's own loop goes on, presses
    // meanwhile start nothing, and the run ends as it always did.
    void batchRunOffTheWindowThread()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts);
        MainController &c = *window;
        BatchRun &run = c.formBatch()->run();
        openBatch(c, {"Check_Connect", "Check_Read", "Check_Erase", "Check_Disconnect"});
        QList<int> started;
        QObject::connect(&run, &BatchRun::stepStarted, [&](int step) { started << step; });
        WindowLoop loop(c);

        c.formBatch()->findChild<QPushButton *>("But_Start")->click();
        QVERIFY(run.running());
        QVERIFY(c.busy());
        QCOMPARE(started, QList<int>{BatchRun::Connect});
        run.set_batch_start();                                   // refused: a run is on
        emit c.mainWindow()->button("But_ReadData")->clicked(); // refused: no save dialog
        QVERIFY(loop.endedAtTopLevel());
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.texts().join('|')));
        QCOMPARE(started, (QList<int>{BatchRun::Connect, BatchRun::ReadData, BatchRun::EraseData,
                                      BatchRun::Disconnect}));
        QCOMPARE(batchStatuses(c), (QStringList{"Done", "Done", "Done", "", "Done"}));
        QCOMPARE(prompts.beeps, QList<bool>{false});
        QVERIFY(QFile::exists(run.lastRecord().read.fileName));
        QVERIFY(run.lastRecord().read.datapoints > 0);
        QCOMPARE(TransportFactory::demoLogger()->data().recordCount(), 0);
        QVERIFY(!c.context().logger.connected);
        QVERIFY(!c.mainWindow()->isEnabled()); // the dialog is still open
        QCOMPARE(c.batchModel().text("But_Start"), QString("Start"));
        QVERIFY(c.batchModel().enabled("But_Start"));
    }

    // Closing the window during a batch run's download: the steps still to
    // come do not run (nothing is erased), and the window closes once the
    // download has ended with its file.
    void closedDuringABatchRun()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = onTheDemo(prompts);
        MainController &c = *window;
        BatchRun &run = c.formBatch()->run();
        openBatch(c, {"Check_Connect", "Check_Read", "Check_Erase", "Check_Disconnect"});
        const int records = TransportFactory::demoLogger()->data().recordCount();
        QVERIFY(records > 0);
        bool closeRefused = false;
        QObject::connect(&run, &BatchRun::stepStarted, [&](int step) {
            if (step == BatchRun::ReadData)
                QTimer::singleShot(0, [&] { closeRefused = !c.mainWindow()->close(); });
        });

        c.formBatch()->findChild<QPushButton *>("But_Start")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 60000);
        QVERIFY(closeRefused);
        QTRY_VERIFY(!c.mainWindow()->isVisible());
        const QStringList statuses = batchStatuses(c);
        QCOMPARE(statuses.value(BatchRun::Connect), QString("Done"));
        QVERIFY2(statuses.value(BatchRun::ReadData) == "Done" || statuses.value(BatchRun::ReadData) == "Stopped",
                 qPrintable(statuses.join('|')));
        QCOMPARE(statuses.mid(BatchRun::EraseData), (QStringList{"", "", ""}));
        QCOMPARE(TransportFactory::demoLogger()->data().recordCount(), records);
        QVERIFY(QFile::exists(run.lastRecord().read.fileName));
    }
};

QTEST_MAIN(TestExchangesWindow)
#include "tst_exchanges_window.moc"
