// The main window's Connect, Erase Data, Check Time, GPS, Read Settings and
// Write Settings: their exchanges run on the exchange thread while the
// window's own event loop goes on.
#include "demo/transportfactory.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "virtuallogger.h"
#include "operations/connection.h"
#include "operations/controlmodel.h"
#include "operations/maintenance.h"
#include "operations/programpace.h"
#include "operations/sessiontexts.h"
#include "ui/formwait.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QComboBox>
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
        QVERIFY(c.context().operation_ok);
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
};

QTEST_MAIN(TestExchangesWindow)
#include "tst_exchanges_window.moc"
