/*
 * Tests the firmware updater window against the demo logger's bootloader. DemoWindow builds a
 * connected demo controller whose virtual logger takes a given image size, and answers its prompts
 * either from the scripted queue or from real dialogs worked by test::ModalDriver. Pressing
 * But_Updater runs the whole flow inside the press: choosing the file, the questions, waiting for
 * Start and sending. So anything a test must do while the form waits is scheduled beforehand with
 * QTimer::singleShot(0). Afterwards each test reads the FirmwareUpdate outcome, the logger's boot
 * pass count and the form's labels and buttons.
 */
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "fakes/modaldriver.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "demo/transportfactory.h"
#include "loggerconfig.h"
#include "operations/firmwareupdate.h"
#include "ui/formupdater.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "ui/qtprompts.h"
#include "virtuallogger.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace trovik;

namespace {

// The main window in demo mode, connected to a virtual logger whose
// bootloader takes `firmwareBytes` bytes; its questions go to `use` (the
// real dialogs) or, without it, to the scripted prompts.
struct DemoWindow {
    // A flashEraseMs of 100 keeps the erase short. The port is picked by emitting activated as a
    // user would, the logger is connected, and the connect prompts are cleared so each test sees
    // only its own.
    explicit DemoWindow(int firmwareBytes, Prompts *use = nullptr)
    {
        folder = test::freshAppFolder();
        emu::LoggerConfig c = TransportFactory::defaultDemoConfig();
        c.firmwareBytes = firmwareBytes;
        c.flashEraseMs = 100;
        TransportFactory::setDemoConfig(c);
        MainOptions options;
        options.demo = true;
        controller = std::make_unique<MainController>(use ? use : &prompts, options);
        controller->startup();
        QComboBox *combo = controller->mainWindow()->portCombo();
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        test::press(*controller, "But_Connect");
        prompts.clear();
        controller->mainModel().setVisible("But_Updater", true); // as the "updater" word does
    }
    // Writes n bytes of i * 3 + 1, cut to a char, to new.bin in the app folder and returns the
    // path. Each call overwrites the file.
    QString image(int n)
    {
        const QString path = folder + "new.bin";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < n; ++i)
            f.putChar(char(i * 3 + 1));
        return path;
    }
    QPushButton *updaterButton() const { return controller->mainWindow()->button("But_Updater"); }
    FormUpdater *form() const { return controller->formUpdater(); }
    QPushButton *formButton(const char *name) const { return form()->findChild<QPushButton *>(name); }
    QString label(const char *name) const { return form()->findChild<QLabel *>(name)->text(); }

    QString folder;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainController> controller;
};

} // namespace

class TestUpdaterDialog : public QObject
{
    Q_OBJECT
private slots:
    // The fast pace holds for the whole test case and is restored in cleanupTestCase.
    void initTestCase() { setProgramPace(Pace(0.02)); }
    void cleanupTestCase() { setProgramPace(Pace(1.0)); }

    void dialogLayout()
    {
        FirmwareUpdate update;
        FormUpdater form(update);
        QCOMPARE(form.objectName(), QString("Form_Updater"));
        QCOMPARE(form.windowTitle(), QString("Firmware Updater"));
        QCOMPARE(form.findChild<QLabel *>("Label1")->text(), QString("Status"));
        QCOMPARE(form.findChild<QLabel *>("Label2")->text(), QString("Bytes Sent"));
        QCOMPARE(form.findChild<QLabel *>("Label3")->text(),
                 QString("Warning! Update can not be stopped. Device will be damaged if interrupted."));
        QCOMPARE(form.findChild<QPushButton *>("But_Start")->text(), QString("Start Update"));
        QCOMPARE(form.findChild<QPushButton *>("But_Cancel")->text(), QString("Cancel"));
        // The bar's maximum is FirmwareUpdate::kImageBytes even before any file is chosen.
        QCOMPARE(form.progressBar()->maximum(), FirmwareUpdate::kImageBytes);
        // The bar sits beside the progress text.
        form.show();
        QLabel *text = form.findChild<QLabel *>("Label2");
        // The bar and the Bytes Sent label share a vertical centre, with the bar to the right.
        QCOMPARE(form.progressBar()->geometry().center().y(), text->geometry().center().y());
        QVERIFY(form.progressBar()->x() > text->x());
    }

    void updaterButtonRunsTheUpdate()
    {
        DemoWindow s(16);
        QVERIFY(s.controller->context().logger.connected);
        QVERIFY(s.updaterButton()->isEnabled()); // software 6.2
        // Answers are used in order: first the size question, then the erase question.
        s.prompts.files.enqueue({s.image(16), 0});
        s.prompts.answers.enqueue(true); // load a 16-byte file
        s.prompts.answers.enqueue(true); // erase
        bool shownAndMainDisabled = false;
        // Runs while the form waits inside the press below. It records that the form is shown and
        // enabled while the main window is disabled, saves a screenshot, then clicks Start.
        QTimer::singleShot(0, [&] {
            shownAndMainDisabled = s.form()->isVisible() && !s.controller->mainWindow()->isEnabled()
                                   && s.form()->isEnabled();
            QVERIFY(s.form()->grab().save(test::testOutputDir() + "/updater-waiting.png"));
            // Three clicks must still give one boot pass, so repeated Start clicks must not begin
            // a second run.
            for (int i = 0; i < 3; ++i)
                s.formButton("But_Start")->click();
        });
        test::press(*s.controller, "But_Updater");
        // This is checked only after the press returns; the timer ran inside it.
        QVERIFY(shownAndMainDisabled);
        QCOMPARE(s.controller->firmwareUpdate().outcome(), FirmwareUpdate::Outcome::Completed);
        QCOMPARE(TransportFactory::demoLogger()->bootPasses(), 1);
        QCOMPARE(TransportFactory::demoLogger()->bootAcknowledgement(), 255);
        // The window stays with the result until the user closes it.
        QVERIFY(s.form()->isVisible());
        QCOMPARE(s.label("Label1"), QString("Update completed, device is rebooting."));
        QCOMPARE(s.label("Label2"), FirmwareUpdate::progressText(16, s.controller->firmwareUpdate().checksum()));
        QCOMPARE(s.form()->progressBar()->value(), 16);
        QCOMPARE(s.formButton("But_Cancel")->text(), QString("Close"));
        QVERIFY(!s.formButton("But_Start")->isEnabled());
        QVERIFY(s.controller->mainWindow()->isEnabled());
        // The prompt texts in order: the open dialog's title, the size question, the erase
        // question and the final message.
        QCOMPARE(s.prompts.texts(), (QStringList{"Load New Firmware", FirmwareUpdate::wrongSizeQuestion(16),
                                                 "Are you sure you want to start erasing and updating device?",
                                                 "Update Completed!"}));
        s.form()->resize(s.form()->sizeHint());
        QVERIFY(s.form()->grab().save(test::testOutputDir() + "/updater-done.png"));
        s.formButton("But_Cancel")->click();
        QVERIFY(!s.form()->isVisible());
    }

    void frameCloseWhileWaitingActsAsCancel()
    {
        DemoWindow s(16);
        // The pass count is taken here, so the comparison below ignores passes left by earlier
        // tests.
        const int passes = TransportFactory::demoLogger()->bootPasses();
        s.prompts.files.enqueue({s.image(16), 0});
        s.prompts.answers.enqueue(true); // load a 16-byte file
        // Closing the form while it waits for Start must count as Cancel.
        QTimer::singleShot(0, [&] { s.form()->close(); });
        test::press(*s.controller, "But_Updater");
        QCOMPARE(s.controller->firmwareUpdate().outcome(), FirmwareUpdate::Outcome::Cancelled);
        QVERIFY(!s.form()->isVisible());
        QVERIFY(s.controller->mainWindow()->isEnabled());
        QCOMPARE(TransportFactory::demoLogger()->bootPasses(), passes);
        // No erase question, nothing sent.
        QCOMPARE(s.prompts.texts(), (QStringList{"Load New Firmware", FirmwareUpdate::wrongSizeQuestion(16)}));
    }

    // A 100-byte file: asked first (No by default); No leaves the logger as it
    // was and the window says why.
    void wrongSizeAnsweredNo()
    {
        DemoWindow s(16);
        const int passes = TransportFactory::demoLogger()->bootPasses();
        s.prompts.files.enqueue({s.image(100), 0});
        test::press(*s.controller, "But_Updater"); // unscripted: No
        QCOMPARE(s.controller->firmwareUpdate().outcome(), FirmwareUpdate::Outcome::WrongSize);
        QCOMPARE(s.prompts.shown.size(), 2);
        QCOMPARE(s.prompts.shown.at(1).text, FirmwareUpdate::wrongSizeQuestion(100));
        // The size question is asked with No as its default.
        QVERIFY(s.prompts.shown.at(1).defaultNo);
        QCOMPARE(TransportFactory::demoLogger()->bootPasses(), passes);
        QVERIFY(s.form()->isVisible());
        QCOMPARE(s.label("Label1"), FirmwareUpdate::wrongSizeStoppedText(100));
        QCOMPARE(s.formButton("But_Cancel")->text(), QString("Close"));
        QVERIFY(!s.formButton("But_Start")->isEnabled());
        QVERIFY(s.controller->mainWindow()->isEnabled());
        s.form()->resize(s.form()->sizeHint());
        QVERIFY(s.form()->grab().save(test::testOutputDir() + "/updater-wrong-size.png"));
        s.formButton("But_Cancel")->click();
        QVERIFY(!s.form()->isVisible());
    }

    // The real question box: No is its default button and its Escape, so a
    // user who presses Enter or Escape keeps the logger as it was.
    void wrongSizeInTheRealBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void wrongSizeInTheRealBox()
    {
        QFETCH(int, key);
        QtPrompts real;
        DemoWindow s(16, &real);
        const int passes = TransportFactory::demoLogger()->bootPasses();
        const QString image = s.image(100);
        test::ModalDriver driver;
        // The real file dialog is answered by picking the 100-byte image.
        driver.onFileDialog = [&](QFileDialog *d) {
            test::ModalDriver::chooseFile(d, image);
        };
        // The buttons by their role: "No", "Yes" or "none".
        QString defaultButton, escapeButton;
        driver.onMessageBox = [&](QMessageBox *box) {
            // Names a button by its role, gives any other button its text, and gives a null button
            // as "none".
            const auto role = [box](QAbstractButton *b) {
                return !b ? QStringLiteral("none")
                          : b == box->button(QMessageBox::No) ? QStringLiteral("No")
                          : b == box->button(QMessageBox::Yes) ? QStringLiteral("Yes")
                                                                : b->text();
            };
            defaultButton = role(box->defaultButton());
            escapeButton = role(box->escapeButton());
            if (key == Qt::Key_Return)
                QVERIFY(box->grab().save(test::testOutputDir() + "/updater-wrong-size-question.png"));
            // The key goes to the real box: Enter triggers its default button and Escape its
            // escape button.
            QTest::keyClick(box, Qt::Key(key));
            // Had the key said Yes, the window would now wait for Start: closed, as Cancel.
            QTimer::singleShot(0, s.form(), [&] {
                // With the form as the timer's context, the call is dropped if the form no longer
                // exists.
                if (s.formButton("But_Start")->isEnabled())
                    s.form()->close();
            });
        };
        test::press(*s.controller, "But_Updater");
        QCOMPARE(driver.fileDialogs, QStringList{"Load New Firmware"});
        QCOMPARE(driver.messages, QStringList{FirmwareUpdate::wrongSizeQuestion(100)});
        QCOMPARE(s.controller->firmwareUpdate().outcome(), FirmwareUpdate::Outcome::WrongSize);
        QCOMPARE(TransportFactory::demoLogger()->bootPasses(), passes);
        QCOMPARE(defaultButton, QString("No"));
        QCOMPARE(escapeButton, QString("No"));
        QCOMPARE(s.label("Label1"), FirmwareUpdate::wrongSizeStoppedText(100));
        s.formButton("But_Cancel")->click();
    }

    // The erase question in the real box: Enter and Escape both answer No,
    // and nothing reaches the bootloader.
    void eraseQuestionInTheRealBox_data() { wrongSizeInTheRealBox_data(); }
    void eraseQuestionInTheRealBox()
    {
        QFETCH(int, key);
        QtPrompts real;
        DemoWindow s(16, &real);
        const int passes = TransportFactory::demoLogger()->bootPasses();
        const QString image = s.image(16);
        test::ModalDriver driver;
        driver.onFileDialog = [&](QFileDialog *d) {
            test::ModalDriver::chooseFile(d, image);
        };
        QString defaultButton, escapeButton;
        driver.onMessageBox = [&](QMessageBox *box) {
            // The size question is answered Yes, and Start is clicked once the box has returned,
            // so the erase question comes next.
            if (box->text() == FirmwareUpdate::wrongSizeQuestion(16)) {
                box->button(QMessageBox::Yes)->click();
                QTimer::singleShot(0, s.form(), [&] { s.formButton("But_Start")->click(); });
                return;
            }
            // Records only whether No is the default and the escape button of the erase question.
            defaultButton = box->defaultButton() == box->button(QMessageBox::No) ? "No" : "not No";
            escapeButton = box->escapeButton() == box->button(QMessageBox::No) ? "No" : "not No";
            QTest::keyClick(box, Qt::Key(key));
        };
        test::press(*s.controller, "But_Updater");
        QVERIFY(!driver.messages.isEmpty());
        QCOMPARE(driver.messages.last(), QString("Are you sure you want to start erasing and updating device?"));
        QCOMPARE(defaultButton, QString("No"));
        QCOMPARE(escapeButton, QString("No"));
        QCOMPARE(TransportFactory::demoLogger()->bootPasses(), passes);
        // A No to the erase question stops the run with "Update stopped" and no boot pass.
        QCOMPARE(s.label("Label1"), QString("Update stopped"));
        s.form()->close();
    }

    void frameCloseAfterARunHides()
    {
        DemoWindow s(16);
        s.prompts.files.enqueue({s.image(16), 0});
        s.prompts.answers.enqueue(true);  // load a 16-byte file
        // Answers are used in order: Yes passes the size question and No refuses the erase.
        s.prompts.answers.enqueue(false); // No to the erase question
        QTimer::singleShot(0, [&] { s.formButton("But_Start")->click(); });
        test::press(*s.controller, "But_Updater");
        QCOMPARE(s.label("Label1"), QString("Update stopped"));
        QVERIFY(s.form()->isVisible());
        // After a run, closing the form only hides it, and the main window is usable again.
        s.form()->close();
        QVERIFY(!s.form()->isVisible());
        QVERIFY(s.controller->mainWindow()->isEnabled());
    }
};

QTEST_MAIN(TestUpdaterDialog)
#include "tst_updater_dialog.moc"
