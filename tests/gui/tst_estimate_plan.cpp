// The battery window's "Plan" part: days to the shortest interval and back,
// and "Apply" into the main window's settings through their field rules.
#include "operations/controlmodel.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "operations/fieldrules.h"
#include "operations/controls/settingscontrols.h"
#include "simulator/batteryplanner.h"
#include "ui/formestimate.h"

#include <QLabel>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace trovik;
using trovik::test::ScriptedPrompts;

namespace {

// Uses the real main settings controls and their field rules, so Apply goes through the same rules
// as typing. The dialog is opened in the constructor and main-window enabling is ignored.
struct Fixture {
    ControlModel main{QStringLiteral("hauptform")};
    ScriptedPrompts prompts;
    std::unique_ptr<FormEstimate> dlg;

    Fixture()
    {
        SettingsControls::defineMain(main);
        FieldRules::installMain(main);
        dlg = std::make_unique<FormEstimate>(main, prompts, [](bool) {});
        dlg->But_Estimate_Click();
    }
    template <typename W>
    W *w(const char *name) const
    {
        return dlg->findChild<W *>(QLatin1String(name));
    }
    void type(const char *box, const QString &text)
    {
        // Delete empties the box first, so text the box refuses entirely, such as "abc", leaves it
        // empty rather than showing the old value.
        QLineEdit *e = w<QLineEdit>(box);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    void click(const char *name) { QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton); }
    QString result() const { return w<QLabel>("Label_Plan")->text(); }
};

// Runs the same planner the dialog uses. It returns 0 when nothing is found, which falls outside
// every lo..hi range since lo is at least 1.
qint32 expectedInterval(double capacity, double days, qint32 lo, qint32 hi)
{
    PlanRequest req;
    req.inputs.nominal_capacity = capacity;
    req.targetSeconds = planTargetSeconds(days);
    req.minInterval = lo;
    req.maxInterval = hi;
    const PlanResult r = planInterval(req);
    return r.found ? r.interval : 0;
}

} // namespace

class TestEstimatePlan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void planThenApply_data()
    {
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("advsync");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        // Plain mode searches 1 to 65535 s. Advanced sync narrows the search to 60 to 3600 s, and
        // the half-day row needs its lower end.
        QTest::newRow("45 days at 450 mAh") << "450" << "45" << false << 1 << 65535;
        QTest::newRow("advanced sync: 60 s at the least") << "450" << "0.5" << true << 60 << 3600;
        QTest::newRow("advanced sync: 20 days") << "1000" << "20" << true << 60 << 3600;
    }
    void planThenApply()
    {
        QFETCH(QString, capacity);
        QFETCH(QString, days);
        QFETCH(bool, advsync);
        QFETCH(int, lo);
        QFETCH(int, hi);
        Fixture f;
        // Both boxes are ticked, which is what selects the advanced sync bounds.
        if (advsync) {
            f.main.setValue(QStringLiteral("Check_Schedul"), 1);
            f.main.setValue(QStringLiteral("Check_Advsync"), 1);
        }
        // Apply stays off until a plan has produced an interval.
        QVERIFY(!f.w<QPushButton>("But_Apply")->isEnabled());
        f.type("Text_Capa", capacity);
        f.type("Text_PlanDays", days);
        f.click("But_Plan");
        const qint32 interval = expectedInterval(capacity.toDouble(), days.toDouble(), lo, hi);
        QVERIFY(interval >= lo && interval <= hi);
        QVERIFY2(f.result().startsWith(QStringLiteral("Shortest interval A: %1 s (").arg(interval)),
                 qPrintable(f.result()));
        QVERIFY(f.result().contains(QStringLiteral("\nMargin: ")));
        QVERIFY(f.w<QPushButton>("But_Apply")->isEnabled());
        f.click("But_Apply");
        // Apply writes the interval's digits into Text_T_A without any prompt.
        QCOMPARE(f.main.text(QStringLiteral("Text_T_A")), QString::number(interval));
        QVERIFY(f.prompts.shown.isEmpty());
    }

    // Apply is a change like a user's: the field's rules still have their say.
    void applyRunsTheFieldRules()
    {
        Fixture f;
        // With advanced sync still off, 5000 s is used as typed.
        f.type("Text_PlanInterval", QStringLiteral("5000"));
        f.click("But_PlanDays");
        QVERIFY2(f.result().startsWith(QStringLiteral("Interval A: 5000 s\nTime: ")), qPrintable(f.result()));
        // Ticked after the run: the interval rule caps the applied value.
        f.main.setValue(QStringLiteral("Check_Schedul"), 1);
        f.main.setValue(QStringLiteral("Check_Advsync"), 1);
        f.click("But_Apply");
        // Ticked only after the run, the interval rule caps the applied 5000 s to 3600 s, and the
        // result text reports the new value.
        QCOMPARE(f.main.text(QStringLiteral("Text_T_A")), QStringLiteral("3600"));
        QVERIFY(f.result().endsWith(QStringLiteral("Capture Interval Time A is now 3600 s.")));
    }

    void daysOfAnInterval()
    {
        Fixture f;
        f.type("Text_PlanInterval", QStringLiteral("600"));
        f.click("But_PlanDays");
        // Everything but interval A keeps its default, in line with the dialog's presets.
        SimInputs in;
        in.interval_a = 600;
        const SimOutcome o = simulateToEnd(in);
        QCOMPARE(f.result(), QStringLiteral("Interval A: 600 s\n") + simTimeText(o.state.sim_seconds)
                                 + QLatin1Char('\n') + simPositionsText(o.state.positions));
    }

    void refusedInput_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("no days") << "Text_PlanDays" << "" << "But_Plan"
                                 << "Enter the days the logger must run: a number above 0, at most 24855.";
        QTest::newRow("days beyond any run") << "Text_PlanDays" << "99999" << "But_Plan"
                                             << "Enter the days the logger must run: a number above 0, at most 24855.";
        QTest::newRow("interval too long") << "Text_PlanInterval" << "70000" << "But_PlanDays"
                                           << "Enter the interval in whole seconds, 1 to 65535.";
        QTest::newRow("interval a word") << "Text_PlanInterval" << "often" << "But_PlanDays"
                                         << "Enter the interval in whole seconds, 1 to 65535.";
        // 20 mAh is below the accepted minimum of 50.
        QTest::newRow("capacity") << "Text_Capa" << "20" << "But_Plan" << "Invalid battery capacity value";
    }
    void refusedInput()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, message);
        Fixture f;
        f.type(qPrintable(box), text);
        f.click(qPrintable(button));
        QCOMPARE(f.prompts.texts(), QStringList{message});
        QVERIFY(!f.w<QPushButton>("But_Apply")->isEnabled());
        // A refused input leaves Text_T_A at its default of 60.
        QCOMPARE(f.main.text(QStringLiteral("Text_T_A")), QStringLiteral("60"));
    }

    // The interval found goes into the interval box and its run into the
    // chart; the chart keeps its size as result lines come and go.
    void findIntervalShowsItsRun()
    {
        Fixture f;
        QChartView *chart = f.dlg->chartView();
        auto *series = qobject_cast<QLineSeries *>(chart->chart()->series().value(0));
        QVERIFY(series);
        // The series is empty until something has been run.
        QVERIFY(series->points().isEmpty());
        const QSize before = chart->size();
        QVERIFY(f.dlg->grab().save(test::testOutputDir() + QStringLiteral("/estimate-plan-empty.png")));
        f.type("Text_Capa", QStringLiteral("450"));
        f.type("Text_PlanDays", QStringLiteral("45"));
        f.click("But_Plan");
        const qint32 interval = expectedInterval(450, 45, 1, 65535);
        QCOMPARE(f.w<QLineEdit>("Text_PlanInterval")->text(), QString::number(interval));
        SimInputs in;
        in.nominal_capacity = 450;
        in.interval_a = interval;
        const SimOutcome run = simulateToEnd(in);
        QVERIFY(!series->points().isEmpty());
        QCOMPARE(series->points().last().y(), run.curve.back().capacity);
        // The chart's x axis is in days, so x * 86400 gives back the run's last second.
        QCOMPARE(series->points().last().x() * 86400.0, double(run.curve.back().second));
        f.click("But_Apply");
        // Lets the layout settle before the chart size is compared.
        QCoreApplication::processEvents();
        QCOMPARE(chart->size(), before);
        // "Find Days" with that interval says the same run.
        f.click("But_PlanDays");
        QVERIFY2(f.result().startsWith(QStringLiteral("Interval A: %1 s\n").arg(interval)), qPrintable(f.result()));
        QCOMPARE(chart->size(), before);
        // After a run the chart carries a tooltip.
        QVERIFY(!chart->toolTip().isEmpty());
        const QString shot = test::testOutputDir() + QStringLiteral("/estimate-plan.png");
        QVERIFY(f.dlg->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }

    // The number boxes take numbers only.
    void boxesTakeNumbersOnly_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("days, letters") << "Text_PlanDays" << "abc" << "";
        // The days box keeps digits and a point. The interval box keeps digits only, so "60.5"
        // becomes "605".
        QTest::newRow("days, a fraction among letters") << "Text_PlanDays" << "1x2.5d" << "12.5";
        QTest::newRow("interval, letters") << "Text_PlanInterval" << "6o0" << "60";
        QTest::newRow("interval, a fraction") << "Text_PlanInterval" << "60.5" << "605";
    }
    void boxesTakeNumbersOnly()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Fixture f;
        f.type(qPrintable(box), typed);
        QCOMPARE(f.w<QLineEdit>(qPrintable(box))->text(), kept);
    }

    void outOfReach()
    {
        Fixture f;
        f.type("Text_Capa", QStringLiteral("50"));
        f.type("Text_PlanDays", QStringLiteral("400"));
        f.click("But_Plan");
        // 50 mAh cannot last 400 days at any interval in plain mode, so the text says so and Apply
        // stays off.
        QVERIFY2(f.result().startsWith(QStringLiteral("No interval A from 1 to 65535 s lasts 400 days (plain mode).")),
                 qPrintable(f.result()));
        QVERIFY(!f.w<QPushButton>("But_Apply")->isEnabled());
    }
};

QTEST_MAIN(TestEstimatePlan)
#include "tst_estimate_plan.moc"
