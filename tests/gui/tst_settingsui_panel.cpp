// The settings panel of the main window and the advanced and camera dialogs.
#include "operations/controls/mainwindowcontrols.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "operations/settingsmodel.h"
#include "ui/formcamera.h"
#include "ui/formconfig.h"
#include "ui/modelbinder.h"
#include "ui/settingspanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace trovik;

// Widget tests for the settings panel and the advanced and camera dialogs. Each test builds its
// own Fixture.
class SettingsUiTest : public QObject
{
    Q_OBJECT

    struct Fixture {
        // The main window's control model. It is filled by the constructor body before the
        // settings model is built on it.
        ControlModel main{QStringLiteral("hauptform")};
        // Held by pointer so that it is created only after defineMainWindowControls has filled
        // main. A plain member would be constructed before the constructor body runs.
        std::unique_ptr<SettingsModel> s;
        test::ScriptedPrompts prompts;
        // One entry per call, in call order. For example, {false, true} means the main window was
        // disabled on opening and enabled again on closing.
        QList<bool> mainEnabled; // calls of setMainWindowEnabled
        Fixture()
        {
            defineMainWindowControls(main);
            s = std::make_unique<SettingsModel>(main);
            // A fixed date keeps the defaults independent of the day the test runs.
            s->load_defaults(false, QDate(2024, 3, 7));
        }
        std::function<void(bool)> enabler()
        {
            // Captures this, so the fixture must outlive every dialog given this callback. Each
            // test declares the fixture first, so it is destroyed last.
            return [this](bool on) { mainEnabled.append(on); };
        }
    };

private slots:
    void everySettingsControlHasAWidget();
    void fitsTheMainWindow();
    void typedValuesRunTheRules();
    void keyFilter_data();
    void keyFilter();
    void gridClicks();
    void slotFramesFollowTheirButtons();
    void advancedDialog();
    void advancedDialogInvalidThresholds();
    void advancedDialogFrameClose();
    void cameraDialog();
    void screenshots();
};

// own holds only the main window's controls. Names that own also has are skipped, so only the
// names beyond defineMainWindowControls are looked up in the panel.
void SettingsUiTest::everySettingsControlHasAWidget()
{
    Fixture f;
    ControlModel own(QStringLiteral("hauptform"));
    defineMainWindowControls(own);
    SettingsPanel panel(*f.s);
    for (const QString &name : f.main.names()) {
        if (own.has(name))
            continue; // the main window's own controls live in its left column
        QVERIFY2(panel.findChild<QWidget *>(name), qPrintable(name));
    }
    FormConfig config(*f.s, f.prompts, f.enabler());
    for (const QString &name : f.s->config().names())
        QVERIFY2(config.findChild<QWidget *>(name), qPrintable(name));
    FormCamera camera(*f.s, f.enabler());
    for (const QString &name : f.s->camera().names())
        QVERIFY2(camera.findChild<QWidget *>(name), qPrintable(name));

    // Every control the firmware gating switches exists in the models.
    for (const char *n : {"Check_Sync", "Check_On", "Check_Black", "Check_2nd", "Check_Log", "Label9", "Option1(0)",
                          "Option1(1)", "Option2(0)", "Option2(1)", "Check_Velo", "Check_End", "Label5",
                          "Opt_keepa(0)", "Opt_keepa(1)", "Check_Advsync", "Text_Retry"})
        QVERIFY2(f.main.has(n), n);
    // The names that the advanced dialog's gating switches must exist in the config model.
    for (const char *n : {"Text2", "Text3", "Text4", "Check_GPSCHARGE", "Check_Logbat", "Check_Charge", "Check_Eph",
                          "Check_Lowc", "Check_GLONASS", "Check_GLP", "Check_Vib", "Check_Geo", "Option_Mode(0)",
                          "Option_Mode(4)"})
        QVERIFY2(f.s->config().has(n), n);
}

// 1060 x 700 is the same budget that screenshots lays the panel out in.
void SettingsUiTest::fitsTheMainWindow()
{
    Fixture f;
    SettingsPanel panel(*f.s);
    const QSize size = panel.sizeHint();
    QVERIFY2(size.width() <= 1060 && size.height() <= 700,
             qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
    auto *cell = panel.findChild<QPushButton *>("Command1(0)");
    // A grid cell must be at least 24 x 20 so that its letter stays readable.
    QVERIFY(cell->width() >= 24 && cell->height() >= 20);
}

void SettingsUiTest::typedValuesRunTheRules()
{
    Fixture f;
    SettingsPanel panel(*f.s);
    panel.show();
    auto *ta = panel.findChild<QLineEdit *>("Text_T_A");
    ta->selectAll();
    QTest::keyClicks(ta, "99999");
    // 99999 is above the upper limit, so both the model and the widget show 65535.
    QCOMPARE(f.main.text("Text_T_A"), QString("65535"));
    QCOMPARE(ta->text(), QString("65535"));

    auto *velo = panel.findChild<QCheckBox *>("Check_Velo");
    auto *knots = panel.findChild<QLineEdit *>("Text_Knots");
    // Text_Knots is disabled until Check_Velo is checked. The click turns the check value to 1 and
    // enables the field.
    QVERIFY(!knots->isEnabled());
    velo->click();
    QCOMPARE(f.main.value("Check_Velo"), 1);
    QVERIFY(knots->isEnabled());

    // Values the program puts in reach the widgets.
    f.main.setText("Text_T_B", "1234");
    QCOMPARE(panel.findChild<QLineEdit *>("Text_T_B")->text(), QString("1234"));
    panel.findChild<QRadioButton *>("Opt_keepa(1)")->click();
    QCOMPARE(f.main.selected("Opt_keepa"), 1);
    // Option1 keeps its selection of 1, so clicking in the Opt_keepa group leaves other radio
    // groups alone.
    QCOMPARE(f.main.selected("Option1"), 1); // other groups untouched
}

// Each row types a mix of characters, and only the digits are kept. For example, "1a-2.5" keeps 1,
// 2 and 5 and gives "125". "-42e" gives "42", and "1.5" gives "15".
void SettingsUiTest::keyFilter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("timeout") << "Text_Timeout" << "1a-2.5" << "125";
    QTest::newRow("delay") << "Text_Delay" << "x7" << "7";
    QTest::newRow("serial") << "Text_Ser" << "-42e" << "42";
    QTest::newRow("T_A") << "Text_T_A" << "1.5" << "15";
}

void SettingsUiTest::keyFilter()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    Fixture f;
    QWidget window;
    // Text_Ser lies outside the panel. It is built and bound by hand, so the filter is tested on a
    // bound widget that is not the panel's own.
    auto *ser = new QLineEdit(&window); // the identity box of the main window
    ser->setObjectName("Text_Ser");
    // A disabled line edit takes no key input, so the control is enabled in the model first.
    f.main.setEnabled("Text_Ser", true); // as with a logger connected
    ModelBinder::bindWidget(ser, f.main);
    auto *panel = new SettingsPanel(*f.s, &window);
    // The window owns the panel as its parent. Q_UNUSED only silences the unused-variable warning.
    Q_UNUSED(panel);
    window.show();
    // findChild searches recursively, so it finds both the hand-made Text_Ser and the panel's
    // edits.
    auto *edit = window.findChild<QLineEdit *>(name);
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), result);
    // Backspace is not filtered, so it removes the last kept digit. For "125" this leaves "12".
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), result.left(result.size() - 1));
}

void SettingsUiTest::gridClicks()
{
    Fixture f;
    SettingsPanel panel(*f.s);
    panel.show();
    // The cell is disabled until Check_Schedul is checked.
    auto *cell = panel.findChild<QPushButton *>("Command1(13)");
    QVERIFY(!cell->isEnabled());
    panel.findChild<QCheckBox *>("Check_Schedul")->click();
    QVERIFY(cell->isEnabled());
    QTest::mouseClick(cell, Qt::LeftButton);
    QCOMPARE(cell->text(), QString("B"));
    QCOMPARE(f.main.text("Command1(13)"), QString("B"));
    // After Command2(1) is clicked, Command1(13) is still "B" and Command1(7) also shows "B". The
    // test checks only these two cells.
    QTest::mouseClick(panel.findChild<QPushButton *>("Command2(1)"), Qt::LeftButton);
    QCOMPARE(f.main.text("Command2(1)"), QString("B"));
    QCOMPARE(cell->text(), QString("B"));
    QCOMPARE(panel.findChild<QPushButton *>("Command1(7)")->text(), QString("B"));
}

void SettingsUiTest::slotFramesFollowTheirButtons()
{
    Fixture f;
    SettingsPanel panel(*f.s);
    panel.show();
    // The radio buttons' parent is the frame. It hides when both of its buttons are hidden and
    // shows again as soon as either one is visible.
    auto *frame = panel.findChild<QRadioButton *>("Option1(0)")->parentWidget();
    QVERIFY(frame->isVisible());
    f.main.setVisible("Option1(0)", false);
    f.main.setVisible("Option1(1)", false);
    QVERIFY(!frame->isVisible());
    f.main.setVisible("Option1(1)", true);
    QVERIFY(frame->isVisible());
}

void SettingsUiTest::advancedDialog()
{
    Fixture f;
    FormConfig dialog(*f.s, f.prompts, f.enabler());
    // The expected numbers fit a factor of 51. 200/51 ≈ 3.92 appears in Text2. On closing, 3.6×51
    // = 183.6 goes to U1, 3.4×51 = 173.4 to U2, and 3.2×51 = 163.2 to U3, which holds it as 163.
    f.s->U1 = 200;
    dialog.But_Advance_Click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QString("Advanced Device Settings"));
    QCOMPARE(f.mainEnabled, QList<bool>{false});
    auto *t2 = dialog.findChild<QLineEdit *>("Text2");
    QCOMPARE(t2->text(), QString("3.92"));
    QCOMPARE(dialog.findChild<QLineEdit *>("Text4")->text(), QString("0"));

    t2->selectAll();
    QTest::keyClicks(t2, "5");
    // 5 is above the field's limit, so it is clamped to 4.
    QCOMPARE(t2->text(), QString("4"));
    t2->selectAll();
    QTest::keyClicks(t2, "3.6");
    dialog.findChild<QLineEdit *>("Text3")->setText("");
    QTest::keyClicks(dialog.findChild<QLineEdit *>("Text3"), "3.4");
    QTest::keyClicks(dialog.findChild<QLineEdit *>("Text4"), ".2"); // "0" + ".2"? cleared below
    dialog.findChild<QLineEdit *>("Text4")->selectAll();
    QTest::keyClicks(dialog.findChild<QLineEdit *>("Text4"), "3.2");

    auto *geo = dialog.findChild<QCheckBox *>("Check_Geo");
    QVERIFY(!dialog.findChild<QLineEdit *>("Geo_Lat1")->isEnabled());
    geo->click();
    QVERIFY(dialog.findChild<QLineEdit *>("Geo_Lat1")->isEnabled());

    QTest::mouseClick(dialog.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Opening disabled the main window once and closing enabled it once. The list sits in
    // parentheses because of the comma in the braces.
    QCOMPARE(f.mainEnabled, (QList<bool>{false, true}));
    QCOMPARE(f.prompts.texts(), QStringList{"Write settings to device to make changes go into effect."});
    QCOMPARE(f.prompts.shown.first().title, QString("Info"));
    QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::Information);
    QVERIFY(qAbs(f.s->U1 - 183.6) < 1e-9);
    QVERIFY(qAbs(f.s->U2 - 173.4) < 1e-9);
    QCOMPARE(f.s->U3, 163);
}

void SettingsUiTest::advancedDialogInvalidThresholds()
{
    Fixture f;
    FormConfig dialog(*f.s, f.prompts, f.enabler());
    dialog.But_Advance_Click();
    // Text2 below Text3 is rejected on closing. U1 is reset to 0, but the text stays until the
    // dialog is opened again.
    f.s->config().setText("Text2", "3.4");
    f.s->config().setText("Text3", "3.6");
    dialog.Command1_Click();
    QCOMPARE(f.prompts.texts().last(),
             QString("Invalid voltage threshold settings detected. Reset to device defaults."));
    QCOMPARE(f.prompts.shown.last().title, QString("Error"));
    QCOMPARE(f.prompts.shown.last().icon, Prompts::Icon::Error);
    QCOMPARE(f.s->U1, 0.0);
    QCOMPARE(f.s->config().text("Text2"), QString("3.4")); // kept until the next opening
    dialog.But_Advance_Click();
    QCOMPARE(f.s->config().text("Text2"), QString("0"));
    QCOMPARE(f.s->config().text("Text3"), QString("0"));
}

void SettingsUiTest::advancedDialogFrameClose()
{
    Fixture f;
    QWidget mainWindow;
    mainWindow.show();
    FormConfig dialog(*f.s, f.prompts, [&](bool on) { mainWindow.setEnabled(on); });
    dialog.But_Advance_Click();
    QVERIFY(!mainWindow.isEnabled());
    QVERIFY(dialog.isEnabled());
    // Either close() succeeds, or the dialog ignores the close event and hides itself. Both count,
    // as long as it ends up hidden.
    QVERIFY(dialog.close() == false || !dialog.isVisible());
    QVERIFY(!dialog.isVisible());
    QVERIFY(mainWindow.isEnabled());
}

void SettingsUiTest::cameraDialog()
{
    Fixture f;
    QWidget mainWindow;
    mainWindow.show();
    FormCamera dialog(*f.s, [&](bool on) { mainWindow.setEnabled(on); });
    QCOMPARE(dialog.windowTitle(), QString("Camera Settings"));
    // Cam_Option1(2) is the default choice before the dialog is opened.
    QVERIFY(dialog.findChild<QRadioButton *>("Cam_Option1(2)")->isChecked());
    dialog.But_camera_Click();
    QVERIFY(dialog.isVisible());
    QVERIFY(!mainWindow.isEnabled());
    auto *count = dialog.findChild<QLineEdit *>("cam_phot_count");
    count->selectAll();
    QTest::keyClicks(count, "75");
    // 75 is above the limit, so the model keeps 60.
    QCOMPARE(f.s->camera().text("cam_phot_count"), QString("60"));
    dialog.findChild<QRadioButton *>("Cam_Option1(0)")->click();
    QCOMPARE(f.s->camera().selected("Cam_Option1"), 0);
    QTest::mouseClick(dialog.findChild<QPushButton *>("But_Cam_Close"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(mainWindow.isEnabled());

    dialog.But_camera_Click();
    dialog.close(); // through the frame
    QVERIFY(!dialog.isVisible());
    QVERIFY(mainWindow.isEnabled());
}

void SettingsUiTest::screenshots()
{
    Fixture f;
    f.main.setText("Text_SW", "3.5");
    // Turned on through the model so that the grid cells are enabled in the picture, as gridClicks
    // shows they are not without it.
    f.main.setValue("Check_Schedul", 1);
    // Clicks every fifth cell from 0 to 165, which is 34 of the 168 cells.
    for (int i = 0; i < 168; i += 5)
        f.s->Command1_Click(i);
    f.s->config().setValue("Check_Vib", 1);
    const QString dir = test::testOutputDir();

    QWidget frame;
    frame.resize(1060, 700);
    auto *panel = new SettingsPanel(*f.s, &frame);
    // The panel is forced to the full budget whatever its sizeHint is, so cut-off widgets show up
    // below.
    panel->setGeometry(0, 0, 1060, 700);
    frame.show();
    QVERIFY(frame.grab().save(dir + "/settings_panel.png"));
    // Nothing may be cut off at the budget size.
    for (QWidget *w : panel->findChildren<QWidget *>()) {
        // Only named, visible widgets are checked.
        if (!w->isVisible() || w->objectName().isEmpty())
            continue;
        // mapTo gives the widget's top-left corner in frame coordinates, so the rectangle is
        // compared in the frame's own space.
        const QRect r(w->mapTo(&frame, QPoint(0, 0)), w->size());
        QVERIFY2(QRect(0, 0, 1060, 700).contains(r), qPrintable(w->objectName()));
        // Text-bearing widgets narrower than their minimumSizeHint would cut their text.
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
    }

    FormConfig config(*f.s, f.prompts, f.enabler());
    config.But_Advance_Click();
    // Waits until the dialog is shown and laid out, so that the grab and the size checks see its
    // real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&config));
    QVERIFY(config.grab().save(dir + "/form_config.png"));
    FormCamera camera(*f.s, f.enabler());
    camera.But_camera_Click();
    QVERIFY(QTest::qWaitForWindowExposed(&camera));
    QVERIFY(camera.grab().save(dir + "/form_camera.png"));
    // The casts give the initializer list one element type. FormConfig* and FormCamera* alone
    // would not deduce a list.
    for (QWidget *top : {static_cast<QWidget *>(&config), static_cast<QWidget *>(&camera)}) {
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            const QSize min = w->minimumSizeHint();
            // On failure, the message names the widget's class and object name, its actual size
            // and the minimum it needs.
            QVERIFY2(w->height() >= min.height() && w->width() >= min.width(),
                     qPrintable(QString("%1 %2 is %3 x %4, needs %5 x %6")
                                    .arg(w->metaObject()->className(), w->objectName())
                                    .arg(w->width()).arg(w->height()).arg(min.width()).arg(min.height())));
        }
    }
    qInfo() << "screenshots in" << dir << "config" << config.size() << "camera" << camera.size();
}

QTEST_MAIN(SettingsUiTest)
#include "tst_settingsui_panel.moc"
