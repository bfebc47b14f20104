/*
 * Drives the FormEstimate dialog over a ControlModel main form, finding its widgets by object name
 * and working them with QTest mouse and key events. The fixture fills the main form with simulator
 * settings and keeps the last value passed to the enable callback. The checks cover captions and
 * presets, opening and closing without losing inputs, refused capacity, closing by the frame or
 * Escape, and Close clicked from a timer while a run handles events. The last case saves a picture
 * of the dialog in the test output folder.
 */
#include "operations/controlmodel.h"
#include "fakes/scriptedprompts.h"
#include "fakes/simulatorsettings.h"
#include "fakes/testenv.h"
#include "ui/formestimate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtTest>

#include <memory>

using namespace trovik;
using trovik::test::ScriptedPrompts;

namespace {

struct Fixture {
    ControlModel main{QStringLiteral("hauptform")};
    ScriptedPrompts prompts;
    // Holds only the latest value passed to the callback, so it starts out enabled.
    bool mainEnabled = true;
    std::unique_ptr<FormEstimate> dlg;

    Fixture()
    {
        test::defineSimulatorSettings(main);
        dlg = std::make_unique<FormEstimate>(main, prompts, [this](bool on) { mainEnabled = on; });
    }
    // Looks a child up by object name and warns with that name when none matches.
    template <typename W>
    W *w(const QString &name) const
    {
        W *widget = dlg->findChild<W *>(name);
        if (!widget)
            qWarning("no widget %s", qPrintable(name));
        return widget;
    }
    QString label(const char *name) const { return w<QLabel>(QLatin1String(name))->text(); }
    void click(const char *name) { QTest::mouseClick(w<QPushButton>(QLatin1String(name)), Qt::LeftButton); }
};

} // namespace

class TestEstimateDialog : public QObject
{
    Q_OBJECT
private slots:
    // The C locale keeps number text, such as the capacity values, in the form the expected
    // strings use.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void controlsCaptionsAndPresets()
    {
        Fixture f;
        QCOMPARE(f.dlg->objectName(), QStringLiteral("Form_Estimate"));
        QCOMPARE(f.dlg->windowTitle(), QStringLiteral("Battery Simulator"));
        const QList<QPair<QString, QString>> captions = {
            {QStringLiteral("Label1"), QStringLiteral("Capacity (nominal)")},
            {QStringLiteral("Label2"), QStringLiteral("mAh")},
            {QStringLiteral("Label3"), QStringLiteral("seconds")},
            {QStringLiteral("Label_Time"), QStringLiteral("Time:")},
            {QStringLiteral("Label_Capa"), QStringLiteral("Capacity:")},
            {QStringLiteral("Label_pos"), QStringLiteral("Positions:")},
            {QStringLiteral("Label_message"),
             QStringLiteral("Note: Results based on statistical data. No guaranteed performance!")}};
        for (const auto &c : captions)
            QCOMPARE(f.w<QLabel>(c.first)->text(), c.second);
        const QList<QPair<QString, QString>> radios = {
            {QStringLiteral("Option3"), QStringLiteral("Lithium Polymer")},
            {QStringLiteral("Option1(0)"), QStringLiteral("Perfect (open sky all time)")},
            {QStringLiteral("Option1(1)"), QStringLiteral("Good (few obstructions)")},
            {QStringLiteral("Option1(2)"), QStringLiteral("Ok (massive obstructions, dropouts expected)")},
            {QStringLiteral("Option1(3)"), QStringLiteral("Poor (only occasional sat signals)")},
            {QStringLiteral("Option1(4)"), QStringLiteral("Custom TTF:")},
            {QStringLiteral("Option2(0)"), QStringLiteral("Always above freezing temperature")},
            {QStringLiteral("Option2(1)"), QStringLiteral("Occasional below freezing")},
            {QStringLiteral("Option2(2)"), QStringLiteral("Always below freezing temperature")}};
        for (const auto &r : radios)
            QCOMPARE(f.w<QRadioButton>(r.first)->text(), r.second);
        QVERIFY(f.w<QRadioButton>(QStringLiteral("Option3"))->isChecked());
        QVERIFY(f.w<QRadioButton>(QStringLiteral("Option1(0)"))->isChecked());
        QVERIFY(f.w<QRadioButton>(QStringLiteral("Option2(0)"))->isChecked());
        QCOMPARE(f.w<QLineEdit>(QStringLiteral("Text_Capa"))->text(), QStringLiteral("450"));
        QCOMPARE(f.w<QLineEdit>(QStringLiteral("Text_TTF"))->text(), QStringLiteral("10"));
        QCOMPARE(f.w<QCheckBox>(QStringLiteral("Check_Show"))->text(), QStringLiteral("Show realtime (slow)"));
        QVERIFY(!f.w<QCheckBox>(QStringLiteral("Check_Show"))->isChecked());
        QCOMPARE(f.w<QPushButton>(QStringLiteral("Command1"))->text(), QStringLiteral("Start"));
        QCOMPARE(f.w<QPushButton>(QStringLiteral("Command2"))->text(), QStringLiteral("Close"));
        QStringList groups;
        // The titles are compared in the order findChildren returns them.
        for (QGroupBox *g : f.dlg->findChildren<QGroupBox *>())
            groups << g->title();
        QCOMPARE(groups, (QStringList{QStringLiteral("Battery"), QStringLiteral("Reception Condition"),
                                      QStringLiteral("Temperature"), QStringLiteral("Simulation"),
                                      QStringLiteral("Plan")}));
    }

    void openStartAndKeepValues()
    {
        Fixture f;
        // Opens the dialog without making it modal and disables the main window.
        f.dlg->But_Estimate_Click();
        QVERIFY(f.dlg->isVisible());
        QVERIFY(!f.dlg->isModal());
        QVERIFY(!f.mainEnabled);
        QCOMPARE(f.label("Label_Time"), QString());
        // Choices made in the widgets reach the run.
        QTest::mouseClick(f.w<QRadioButton>(QStringLiteral("Option2(2)")), Qt::LeftButton);
        QLineEdit *capa = f.w<QLineEdit>(QStringLiteral("Text_Capa"));
        // selectAll makes the typed text replace the preset 450.
        capa->selectAll();
        QTest::keyClicks(capa, QStringLiteral("1000"));
        f.click("Command1");
        QCOMPARE(f.label("Label_Capa"), QStringLiteral("Capacity remaining:  50 mAh"));
        QVERIFY(f.label("Label_Time").startsWith(QStringLiteral("Time: ")));
        QVERIFY(f.label("Label_pos").startsWith(QStringLiteral("Positions:  ")));
        auto *series = qobject_cast<QLineSeries *>(f.dlg->chartView()->chart()->series().first());
        QVERIFY(series->count() > 100);
        // The chart keeps at most 2001 points and more than 100 for this run.
        QVERIFY(series->count() <= 2001);
        // The curve starts at 800 mAh, below the 1000 typed, with the always-freezing choice.
        QCOMPARE(series->at(0).y(), 800.0);

        f.click("Command2");
        QVERIFY(!f.dlg->isVisible());
        QVERIFY(f.mainEnabled);
        // Reopened: results cleared, inputs as left.
        f.dlg->But_Estimate_Click();
        QCOMPARE(f.label("Label_Capa"), QString());
        QCOMPARE(capa->text(), QStringLiteral("1000"));
        QVERIFY(f.w<QRadioButton>(QStringLiteral("Option2(2)"))->isChecked());
    }

    void invalidCapacityMessage()
    {
        Fixture f;
        f.dlg->But_Estimate_Click();
        f.dlg->model().setText(QStringLiteral("Text_Capa"), QStringLiteral("49.9"));
        f.click("Command1");
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Invalid battery capacity value")});
        QCOMPARE(f.label("Label_Time"), QStringLiteral("Calculation in progress..."));
        // After a refusal the Start button and the capacity box are usable again.
        QVERIFY(f.w<QPushButton>(QStringLiteral("Command1"))->isEnabled());
        QVERIFY(f.w<QLineEdit>(QStringLiteral("Text_Capa"))->isEnabled());
    }

    // Frame button and Escape: never leave the main window disabled.
    void frameCloseAndEscape()
    {
        Fixture f;
        f.dlg->But_Estimate_Click();
        QVERIFY(!f.mainEnabled);
        // Closing by the window frame takes the same way back and re-enables the main window.
        f.dlg->close();
        QVERIFY(!f.dlg->isVisible());
        QVERIFY(f.mainEnabled);
        f.dlg->But_Estimate_Click();
        QVERIFY(!f.mainEnabled);
        QTest::keyClick(f.dlg.get(), Qt::Key_Escape);
        QVERIFY(!f.dlg->isVisible());
        QVERIFY(f.mainEnabled);
    }

    // A real click on "Close" while a long run handles its events.
    void closeClickDuringRun()
    {
        Fixture f;
        f.dlg->model().setText(QStringLiteral("Text_Capa"), QStringLiteral("20000"));
        f.main.setValue(QStringLiteral("Check_Schedul"), 1);
        // Scheduler on with all 168 cells off.
        for (int i = 0; i < 168; ++i)
            f.main.setText(ControlModel::item(QStringLiteral("Command1"), i), QStringLiteral("-"));
        f.dlg->But_Estimate_Click();
        bool hiddenAtOnce = false;
        bool mainAtOnce = false;
        // Fires only because the run handles events. The dialog is the context object of the
        // single shot.
        QTimer::singleShot(30, f.dlg.get(), [&] {
            QVERIFY(f.dlg->controller().running());
            f.click("Command2");
            hiddenAtOnce = !f.dlg->isVisible();
            mainAtOnce = f.mainEnabled;
        });
        QElapsedTimer clock;
        clock.start();
        f.click("Command1"); // returns when the run has ended
        QVERIFY(hiddenAtOnce);
        QVERIFY(mainAtOnce);
        QVERIFY(!f.dlg->controller().running());
        // An all-off grid on 20000 mAh lasts about 7 years; this run was cut short.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(f.label("Label_Capa"), QStringLiteral("Capacity remaining:  0 mAh"));
        QVERIFY(f.w<QPushButton>(QStringLiteral("Command1"))->isEnabled());
    }

    // Not pass/fail: a picture of the dialog after a weekday-only schedule,
    // for review.
    void screenshot()
    {
        Fixture f;
        f.main.setValue(QStringLiteral("Check_Schedul"), 1);
        f.main.setText(QStringLiteral("Text_T_A"), QStringLiteral("120"));
        f.main.setText(QStringLiteral("Text_T_B"), QStringLiteral("900"));
        for (int h = 0; h < 24; ++h)
            for (int d = 0; d < 7; ++d)
                f.main.setText(ControlModel::item(QStringLiteral("Command1"), 7 * h + d),
                               d == 0 || d == 6 ? QStringLiteral("-")
                                                : (h >= 7 && h < 19) ? QStringLiteral("A") : QStringLiteral("B"));
        f.dlg->model().setText(QStringLiteral("Text_Capa"), QStringLiteral("1200"));
        f.dlg->model().select(QStringLiteral("Option1"), 1);
        f.dlg->But_Estimate_Click();
        // Resized before the run so the chart is laid out at the size of the picture.
        f.dlg->resize(980, 560);
        f.click("Command1");
        // Waits for the window to be shown and then 50 ms more so it is painted before grab().
        QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
        QTest::qWait(50);
        const QString path = test::testOutputDir() + QStringLiteral("/estimate_dialog.png");
        QVERIFY(f.dlg->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
};

QTEST_MAIN(TestEstimateDialog)
#include "tst_estimate_dialog.moc"
