// The windows the main window waits for (Read Data's progress, Batch Mode,
// Track View, the battery simulator) are owned by it, so the window system
// keeps them above it; they stay usable while it is disabled. The progress
// window ends at 100 % when the read has reached the end of the data.
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "demo/transportfactory.h"
#include "loggerconfig.h"
#include "ui/formbatch.h"
#include "ui/formestimate.h"
#include "ui/formreaddata.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "ui/trackview.h"
#include "ui/trackviewer.h"
#include "ui/windowshell.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace trovik;

class TestOwnedWindows : public QObject
{
    Q_OBJECT

    static bool ownedBy(QWidget *window, QWidget *owner)
    {
        return window && window->windowHandle() && owner->windowHandle()
               && window->windowHandle()->transientParent() == owner->windowHandle();
    }

private slots:
    void initTestCase() { setProgramPace(Pace(0.02)); }
    void cleanupTestCase() { setProgramPace(Pace(1.0)); }

    void ownedByTheMainWindow()
    {
        test::freshAppFolder();
        emu::LoggerConfig config = TransportFactory::defaultDemoConfig();
        config.positions = 40;
        TransportFactory::setDemoConfig(config);
        test::ScriptedPrompts prompts;
        MainOptions options;
        options.demo = true;
        MainController c(&prompts, options);
        c.startup();
        MainWindow *main = c.mainWindow();
        QComboBox *combo = main->portCombo();
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        test::press(c, "But_Connect");
        QVERIFY(c.context().logger.connected);
        prompts.clear();

        // Read Data: owned while it runs, usable although the main window is
        // disabled, and full when the read has reached the end of the data.
        QTemporaryDir dir;
        prompts.files.enqueue({dir.filePath("track.csv"), 0});
        prompts.choices.enqueue(true); // "Show Track"
        bool ownedDuring = false;
        bool usableDuring = false;
        c.windowShell().onReadDataProgressShown = [&](const ReadDataProgress &) {
            ownedDuring = ownedBy(c.formReadData(), main) && c.formReadData()->isVisible();
            usableDuring = !main->isEnabled() && c.formReadData()->findChild<QPushButton *>("Stop")->isEnabled();
        };
        main->button("But_ReadData")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 120000);
        QVERIFY(c.lastReadData().ok);
        QVERIFY(ownedDuring);
        QVERIFY(usableDuring);
        auto *bar = c.formReadData()->findChild<QProgressBar *>("Progress_Pages");
        QVERIFY(bar->maximum() > 1);
        QCOMPARE(bar->value(), bar->maximum());

        // "Show Track" opened Track View, above the main window.
        TrackView *track = c.trackViewer()->view();
        QVERIFY(track && track->isVisible());
        QVERIFY(ownedBy(track, main));

        // Batch Mode, while the main window is disabled.
        main->button("But_Batch")->click();
        QVERIFY(c.formBatch()->isVisible());
        QVERIFY(!main->isEnabled());
        QVERIFY(c.formBatch()->isEnabled());
        QVERIFY(ownedBy(c.formBatch(), main));
        c.formBatch()->findChild<QPushButton *>("But_Cancel")->click();
        QVERIFY(main->isEnabled());

        // The battery simulator.
        main->button("But_Estimate")->click();
        QVERIFY(c.formEstimate()->isVisible());
        QVERIFY(ownedBy(c.formEstimate(), main));
        test::press(c, "But_Connect");
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
    }
};

QTEST_MAIN(TestOwnedWindows)
#include "tst_owned_windows.moc"
