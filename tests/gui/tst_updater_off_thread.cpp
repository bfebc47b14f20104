// The main window's firmware update: after Start the bootloader exchange runs
// on the exchange thread while the window's own event loop goes on; the
// questions between passes are asked on the window's thread.
#include "demo/transportfactory.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/controlmodel.h"
#include "operations/firmwareupdate.h"
#include "operations/programpace.h"
#include "ui/formupdater.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "virtuallogger.h"

#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace trovik;

namespace {

// The scripted prompts, noting the thread each question was asked on.
struct ThreadNotingPrompts : test::ScriptedPrompts {
    QList<QThread *> askedOn;
    bool askYesNo(const QString &text, const QString &title, Icon icon) override
    {
        askedOn << QThread::currentThread();
        return ScriptedPrompts::askYesNo(text, title, icon);
    }
    bool askYesNoDefaultNo(const QString &text, const QString &title, Icon icon) override
    {
        askedOn << QThread::currentThread();
        return ScriptedPrompts::askYesNoDefaultNo(text, title, icon);
    }
};

// The main window connected to the demo logger, whose bootloader takes
// `firmwareBytes` bytes, at a fifth of real time (the window's loop comes
// round while the link is away also on a busy machine); the updater offered.
std::unique_ptr<MainController> connectedWindow(test::ScriptedPrompts &prompts, int firmwareBytes,
                                                bool wrongChecksum = false)
{
    emu::LoggerConfig config = TransportFactory::defaultDemoConfig();
    config.firmwareBytes = firmwareBytes;
    config.flashEraseMs = 100;
    config.wrongChecksum = wrongChecksum;
    std::unique_ptr<MainController> c = test::demoWindow(prompts, config, Pace(0.2));
    test::press(*c, "But_Connect");
    c->mainModel().setVisible("But_Updater", true); // as the "updater" word does
    prompts.clear();
    return c;
}

QString imageFile(int n)
{
    const QString path = test::freshAppFolder() + "image.bin";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int i = 0; i < n; ++i)
        f.putChar(char(i * 5 + 3));
    return path;
}

QPushButton *formButton(MainController &c, const char *name)
{
    return c.formUpdater()->findChild<QPushButton *>(name);
}

// Presses Updater (the image chosen, its size accepted) and then Start: both
// handlers return while the run goes on. True when the window's own loop
// (not one nested in a wait) handled a timer while the link was on the
// exchange thread, and the run has ended with the link home again.
bool runsOffTheWindowThread(MainController &c, test::ScriptedPrompts &prompts, int imageBytes)
{
    prompts.files.enqueue({imageFile(imageBytes), 0});
    prompts.answers.prepend(true); // load a file of another size
    const int topLevel = QThread::currentThread()->loopLevel();
    int ticksAway = 0;
    bool nested = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (c.link().thread() != c.exchangeThread())
            return;
        ++ticksAway;
        nested = nested || QThread::currentThread()->loopLevel() != topLevel;
    });
    timer.start(0);

    c.mainWindow()->button("But_Updater")->click();
    // Waiting for Start: nothing sent yet, the link at home.
    if (!c.busy() || !c.formUpdater()->isVisible() || c.link().thread() != QThread::currentThread())
        return false;
    formButton(c, "But_Start")->click();
    if (!c.busy() || c.mainWindow()->isEnabled())
        return false;
    const bool ended = QTest::qWaitFor([&c] { return !c.busy(); }, 60000);
    timer.stop();
    return ended && ticksAway > 0 && !nested && c.link().thread() == QThread::currentThread();
}

} // namespace

class TestUpdaterOffThread : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        setProgramPace(Pace(1.0));
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
    }

    void completedUpdate()
    {
        ThreadNotingPrompts prompts;
        const std::unique_ptr<MainController> window = connectedWindow(prompts, 16);
        MainController &c = *window;
        prompts.answers.enqueue(true); // erase
        QVERIFY(runsOffTheWindowThread(c, prompts, 16));

        const FirmwareUpdate &update = c.firmwareUpdate();
        QCOMPARE(update.outcome(), FirmwareUpdate::Outcome::Completed);
        QCOMPARE(TransportFactory::demoLogger()->bootPasses(), 1);
        QCOMPARE(TransportFactory::demoLogger()->bootAcknowledgement(), 255);
        QCOMPARE(update.model().text("Label1"), QString("Update completed, device is rebooting."));
        QCOMPARE(update.model().text("Label2"), FirmwareUpdate::progressText(16, update.checksum()));
        QCOMPARE(c.formUpdater()->progressBar()->value(), 16);
        QCOMPARE(prompts.texts(), (QStringList{"Load New Firmware", FirmwareUpdate::wrongSizeQuestion(16),
                                               FirmwareUpdate::eraseQuestion().text, "Update Completed!"}));
        QCOMPARE(prompts.askedOn, (QList<QThread *>(2, QThread::currentThread())));
        QVERIFY(c.mainWindow()->isEnabled());
        QVERIFY(c.formUpdater()->isVisible());
        QCOMPARE(formButton(c, "But_Cancel")->text(), QString("Close"));
        QVERIFY(c.context().logger.connected);
    }

    // A checksum mismatch: "Repeat Update" and the next erase question come
    // on the window's thread while the exchange waits for their answers.
    void mismatchAsksToRepeatOnTheWindowThread()
    {
        ThreadNotingPrompts prompts;
        const std::unique_ptr<MainController> window = connectedWindow(prompts, 4, true);
        MainController &c = *window;
        prompts.answers << true << true << true << false; // erase, repeat, erase, no repeat
        QVERIFY(runsOffTheWindowThread(c, prompts, 4));

        QCOMPARE(c.firmwareUpdate().outcome(), FirmwareUpdate::Outcome::Mismatch);
        QCOMPARE(TransportFactory::demoLogger()->bootPasses(), 2);
        const QString repeat = FirmwareUpdate::repeatQuestion().text;
        const QString erase = FirmwareUpdate::eraseQuestion().text;
        QCOMPARE(prompts.texts(), (QStringList{"Load New Firmware", FirmwareUpdate::wrongSizeQuestion(4), erase,
                                               repeat, erase, repeat}));
        QCOMPARE(prompts.askedOn, (QList<QThread *>(5, QThread::currentThread())));
        QCOMPARE(c.firmwareUpdate().model().text("Label1"),
                 QString("Update failed due to checksum mismatch. ") + FirmwareUpdate::bootloaderText());
        QVERIFY(c.mainWindow()->isEnabled());
    }

    // Cancel in the updater's window stops the transfer on the exchange thread.
    void cancelStopsTheTransfer()
    {
        test::ScriptedPrompts prompts;
        const std::unique_ptr<MainController> window = connectedWindow(prompts, 400);
        MainController &c = *window;
        prompts.answers.enqueue(true); // erase
        QObject::connect(&c.firmwareUpdate(), &FirmwareUpdate::progressChanged, [&c](int count) {
            if (count == 20)
                formButton(c, "But_Cancel")->click();
        });
        QVERIFY(runsOffTheWindowThread(c, prompts, 400));
        QCOMPARE(c.firmwareUpdate().outcome(), FirmwareUpdate::Outcome::Stopped);
        QVERIFY(c.firmwareUpdate().byteCount() < 400);
        QCOMPARE(c.firmwareUpdate().model().text("Label1"),
                 QString("Update stopped. ") + FirmwareUpdate::bootloaderText());
    }

    // A window closed while the updater waits for Start ends that wait:
    // nothing is sent.
    void closingWhileWaitingForStart()
    {
        test::ScriptedPrompts prompts;
        std::unique_ptr<MainController> window = connectedWindow(prompts, 16);
        prompts.files.enqueue({imageFile(16), 0});
        prompts.answers.enqueue(true); // load a file of another size
        QList<FirmwareUpdate::Outcome> ended;
        QObject::connect(&window->firmwareUpdate(), &FirmwareUpdate::finished,
                         [&ended](FirmwareUpdate::Outcome outcome) { ended << outcome; });
        window->mainWindow()->button("But_Updater")->click();
        QVERIFY(window->busy());
        window.reset();
        QCOMPARE(ended, QList<FirmwareUpdate::Outcome>{FirmwareUpdate::Outcome::Cancelled});
        QVERIFY(!prompts.texts().contains(FirmwareUpdate::eraseQuestion().text));
    }
};

QTEST_MAIN(TestUpdaterOffThread)
#include "tst_updater_off_thread.moc"
