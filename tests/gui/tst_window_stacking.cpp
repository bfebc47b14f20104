// Dialogs open centred over the main window, and a message box belongs to the
// window the user works in: a box from the batch dialog sits over the batch
// dialog and does not raise the main window above it.
#include "operations/programpace.h"
#include "demo/transportfactory.h"
#include "fakes/modaldriver.h"
#include "fakes/testenv.h"
#include "loggerconfig.h"
#include "ui/formbatch.h"
#include "ui/maincontroller.h"
#include "operations/preferences.h"
#include "ui/mainwindow.h"
#include "ui/qtprompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace trovik;

namespace {
MainOptions demo()
{
    MainOptions o;
    o.demo = true;
    return o;
}
} // namespace

class TestWindowStacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setProgramPace(Pace(0.01)); }

    void dialogsOpenCentredOverTheMainWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Batch Mode") << "But_Batch" << "Form_Batch";
        QTest::newRow("Setup Center") << "But_Setup" << "Form_Setup";
        QTest::newRow("Advanced") << "But_Advance" << "Form_Config";
        QTest::newRow("Battery Simulator") << "But_Estimate" << "Form_Estimate";
    }
    void dialogsOpenCentredOverTheMainWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        test::freshAppFolder();
        QtPrompts prompts;
        MainController c(&prompts, demo());
        c.startup();
        c.mainWindow()->move(300, 200);
        c.mainWindow()->button(button)->click();
        QWidget *d = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == dialog && w->isVisible())
                d = w;
        QVERIFY2(d, qPrintable(dialog));
        const QPoint offset = d->frameGeometry().center() - c.mainWindow()->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
    }

    // A message of the batch dialog belongs to it.
    void aBoxBelongsToTheWindowInFront()
    {
        test::freshAppFolder();
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
        QtPrompts prompts;
        MainController c(&prompts, demo());
        c.startup();
        c.mainWindow()->button("But_Batch")->click();
        FormBatch *batch = c.formBatch();
        batch->activateWindow();
        QApplication::setActiveWindow(batch);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(batch));
        test::ModalDriver driver;
        QWidget *owner = nullptr;
        driver.onMessageBox = [&](QMessageBox *box) { owner = box->parentWidget(); };
        // Reading without a naming option ticked in Setup: the batch dialog says so in a box.
        c.preferences().model().setChecked(QStringLiteral("Check_Addserial"), false);
        c.preferences().model().setChecked(QStringLiteral("Check_Addname"), false);
        batch->findChild<QCheckBox *>("Check_Read")->click();
        batch->findChild<QPushButton *>("But_Start")->click();
        QVERIFY2(!driver.messages.isEmpty() || owner, "no message box came");
        QCOMPARE(owner, static_cast<QWidget *>(batch));
        batch->findChild<QPushButton *>("But_Cancel")->click();
    }
};

QTEST_MAIN(TestWindowStacking)
#include "tst_window_stacking.moc"
