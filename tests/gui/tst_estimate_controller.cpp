/*
 * Drives EstimateController over two ControlModel forms, one for the main settings and one for the
 * estimate dialog, with ScriptedPrompts collecting messages and a callback recording each change
 * to the main window's enabled state. A slice of 0 ms and an event-pump hook hand control back to
 * the test after each chunk of simulated time. The pump counts its rounds and passes the round
 * number to onPump, so a test can change inputs, press Close or destroy the controller at a chosen
 * point of a run. Label texts are checked against referenceSimulation run on the same SimInputs.
 * readsTheSettingsModel checks how readSimInputs maps control values to those inputs.
 */
#include "operations/controls/mainwindowcontrols.h"
#include "operations/controls/siminputcontrols.h"
#include "operations/controlmodel.h"
#include "operations/settingsmodel.h"
#include "fakes/scriptedprompts.h"
#include "fakes/simulatorsettings.h"
#include "simulator/batterysimulation.h"
#include "operations/controls/estimatecontrols.h"
#include "simulator/referencesimulation.h"
#include "operations/estimatecontroller.h"

#include <QtTest>

#include <algorithm>
#include <memory>

using namespace trovik;
using trovik::test::ScriptedPrompts;

namespace {

struct Fixture {
    ControlModel main{QStringLiteral("hauptform")};
    ControlModel est{QStringLiteral("Form_Estimate")};
    ScriptedPrompts prompts;
    // Each call of the enable callback is appended, so a test sees both order and count. For
    // example, open() must leave exactly {false}.
    QList<bool> mainEnabled;
    // Kept in a unique_ptr so that ownerDestroyedDuringRun can reset it in the middle of a run.
    std::unique_ptr<EstimateController> ctl;
    int pumps = 0;
    std::function<void(int)> onPump;

    Fixture()
    {
        test::defineSimulatorSettings(main);
        defineEstimateControls(est);
        ctl = std::make_unique<EstimateController>(main, est, prompts,
                                                   [this](bool on) { mainEnabled.append(on); });
        // Every chunk handles "events": a deterministic stand-in for wall-time slices.
        ctl->setSliceMs(0);
        // pumps counts event rounds across the whole fixture. onPump is optional and gets the
        // count after it has been incremented, so the first round is 1.
        ctl->setEventPump([this] {
            ++pumps;
            if (onPump)
                onPump(pumps);
        });
    }
    QString time() const { return est.text(QStringLiteral("Label_Time")); }
    QString capa() const { return est.text(QStringLiteral("Label_Capa")); }
    QString pos() const { return est.text(QStringLiteral("Label_pos")); }
    QString message() const { return est.text(QStringLiteral("Label_message")); }
};

// The inputs that a run must disable and then enable again once it ends, whether it was accepted
// or refused.
const QStringList kRunDisabled = {
    QStringLiteral("Command1"), QStringLiteral("Text_Capa"), QStringLiteral("Option1(0)"),
    QStringLiteral("Option1(1)"), QStringLiteral("Option1(2)"), QStringLiteral("Option1(3)"),
    QStringLiteral("Option1(4)"), QStringLiteral("Option2(0)"), QStringLiteral("Option2(1)"),
    QStringLiteral("Option2(2)"), QStringLiteral("Option3")};
// The controls that must stay usable while a run is going: the custom TTF box, the realtime check
// box and Close.
const QStringList kRunEnabled = {QStringLiteral("Text_TTF"), QStringLiteral("Check_Show"),
                                 QStringLiteral("Command2")};

// In these tests, round n comes after n - 1 chunks, so round 3 is at 2 * 32768 = 65536 simulated
// seconds.
constexpr qint32 kChunk = 1 << 15; // seconds run between two event rounds

} // namespace

class TestEstimateController : public QObject
{
    Q_OBJECT
private slots:
    void openClearsResultsAndDisablesMain()
    {
        Fixture f;
        // Returns true for a completed run. When the controller is destroyed during the run it
        // returns false instead.
        QVERIFY(f.ctl->Command1_Click());
        QVERIFY(!f.time().isEmpty());
        // open() after a run clears all three result labels and disables the main window once.
        f.ctl->open();
        QCOMPARE(f.time(), QString());
        QCOMPARE(f.capa(), QString());
        QCOMPARE(f.pos(), QString());
        QCOMPARE(f.mainEnabled, QList<bool>{false});
    }

    void capacityCheck_data()
    {
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<bool>("accepted");
        // The accepted range is 50 to 20000 mAh, both ends included. Values just outside it, empty
        // text and a word are refused.
        QTest::newRow("50") << "50" << true;
        QTest::newRow("20000") << "20000" << true;
        QTest::newRow("49.9") << "49.9" << false;
        QTest::newRow("20000.1") << "20000.1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("word") << "much" << false;
    }
    void capacityCheck()
    {
        QFETCH(QString, capacity);
        QFETCH(bool, accepted);
        Fixture f;
        f.est.setText(QStringLiteral("Text_Capa"), capacity);
        // Returns true even when the capacity is refused.
        QVERIFY(f.ctl->Command1_Click());
        if (accepted) {
            QVERIFY(f.prompts.shown.isEmpty());
            QVERIFY(f.time().startsWith(QStringLiteral("Time: ")));
            QVERIFY(f.capa().startsWith(QStringLiteral("Capacity remaining: ")));
            QVERIFY(!f.ctl->lastCurve().empty());
        } else {
            QCOMPARE(f.prompts.shown.size(), 1);
            QCOMPARE(f.prompts.shown[0].type, ScriptedPrompts::Shown::Message);
            QCOMPARE(f.prompts.shown[0].text, QStringLiteral("Invalid battery capacity value"));
            QCOMPARE(f.prompts.shown[0].title, QString()); // the application's title
            // A refused capacity leaves the in-progress text in the time label and runs no event
            // round, so nothing is simulated.
            QCOMPARE(f.time(), QStringLiteral("Calculation in progress..."));
            QCOMPARE(f.capa(), QString());
            QCOMPARE(f.pos(), QString());
            QCOMPARE(f.pumps, 0); // nothing simulated
        }
        // After either outcome every run-locked control is enabled again.
        for (const QString &name : kRunDisabled)
            QVERIFY2(f.est.enabled(name), qPrintable(name));
    }

    void inputsLockedDuringRun()
    {
        Fixture f;
        bool checked = false;
        // Checks only on the first pump round, while the run is certainly in progress.
        f.onPump = [&](int) {
            if (checked)
                return;
            checked = true;
            for (const QString &name : kRunDisabled)
                QVERIFY2(!f.est.enabled(name), qPrintable(name));
            for (const QString &name : kRunEnabled)
                QVERIFY2(f.est.enabled(name), qPrintable(name));
            QCOMPARE(f.time(), QStringLiteral("Calculation in progress..."));
        };
        QVERIFY(f.ctl->Command1_Click());
        // Shows that at least one event round took place.
        QVERIFY(checked);
        for (const QString &name : kRunDisabled)
            QVERIFY(f.est.enabled(name));
    }

    // The dialog shows exactly what the engine computes for the models' values.
    void resultsFromModels()
    {
        Fixture f;
        f.main.setValue(QStringLiteral("Check_Schedul"), 1);
        f.main.setValue(QStringLiteral("Check_Sync"), 1);
        f.main.setValue(QStringLiteral("Check_LED"), 1);
        f.main.setValue(QStringLiteral("Check_3D"), 0);
        f.main.setText(QStringLiteral("Text_T_A"), QStringLiteral("120"));
        f.main.setText(QStringLiteral("Text_T_B"), QStringLiteral("900s"));
        f.main.setText(QStringLiteral("Text_Delay"), QStringLiteral("3"));
        // Grid cell 7 * h + d: days 0 and 6 are off, hours 0 to 7 use B and the rest use A. For
        // example, h = 8, d = 1 gives cell 57, 'A'.
        for (int h = 0; h < 24; ++h)
            for (int d = 0; d < 7; ++d)
                f.main.setText(ControlModel::item(QStringLiteral("Command1"), 7 * h + d),
                               d == 0 || d == 6 ? QStringLiteral("-")
                                                : h < 8 ? QStringLiteral("B") : QStringLiteral("A"));
        // Option1 index 2 maps to condition 2 and Option2 index 1 maps to temperature 1, as the
        // SimInputs below show.
        f.est.select(QStringLiteral("Option1"), 2);
        f.est.select(QStringLiteral("Option2"), 1);
        f.est.setText(QStringLiteral("Text_Capa"), QStringLiteral("300 mAh"));
        QVERIFY(f.ctl->Command1_Click());

        SimInputs in;
        in.nominal_capacity = 300;
        in.condition = 2;
        in.temperature = 1;
        in.require_3d = false;
        in.led_disabled = true;
        in.scheduler = true;
        in.sync = true;
        in.interval_a = 120;
        in.interval_b = 900;
        in.delay = 3;
        for (int h = 0; h < 24; ++h)
            for (int d = 0; d < 7; ++d)
                in.grid[7 * h + d] = d == 0 || d == 6 ? '-' : h < 8 ? 'B' : 'A';
        const ReferenceRun ref = referenceSimulation(in);
        QCOMPARE(f.time(), simTimeText(ref.state.sim_seconds));
        QCOMPARE(f.capa(), simCapacityText(ref.state.remaining_capacity));
        QCOMPARE(f.pos(), simPositionsText(ref.state.positions));
        QCOMPARE(f.message(), ref.message);
        // The run starts from 93% of the nominal capacity (300 * 0.93 = 279) and stops at level
        // 15.
        QCOMPARE(f.ctl->lastStartCapacity(), 300 * 0.93);
        QCOMPARE(f.ctl->lastStopLevel(), 15.0);
    }

    // Sync mode, custom TTF 70, interval 60: the warning stays with realtime
    // off; with realtime on the TTF text replaces it; the other labels agree.
    void raceWarningAndRealtime_data()
    {
        QTest::addColumn<bool>("realtime");
        QTest::newRow("realtime off") << false;
        QTest::newRow("realtime on") << true;
    }
    void raceWarningAndRealtime()
    {
        QFETCH(bool, realtime);
        Fixture f;
        f.main.setValue(QStringLiteral("Check_Sync"), 1);
        f.est.select(QStringLiteral("Option1"), 4);
        f.est.setText(QStringLiteral("Text_TTF"), QStringLiteral("70"));
        f.est.setValue(QStringLiteral("Check_Show"), realtime ? 1 : 0);
        QStringList seen;
        f.onPump = [&](int) { seen << f.message(); };
        QVERIFY(f.ctl->Command1_Click());
        const QString warning = QStringLiteral(
            "Warning! Sync Mode causing interval race condition, increase interval time!");
        // With realtime on, the TTF text takes the message label in place of the warning.
        QCOMPARE(f.message(), realtime ? QStringLiteral("TTF:  70s") : warning);
        // Shown during the run as well, not only at the end.
        QVERIFY(seen.size() > 1);
        // Index 1 is the second round, after the first chunk has run.
        QCOMPARE(seen.at(1), realtime ? QStringLiteral("TTF:  70s") : warning);

        SimInputs in;
        in.sync = true;
        in.condition = 4;
        in.custom_ttf = 70;
        const ReferenceRun ref = referenceSimulation(in);
        QCOMPARE(f.time(), simTimeText(ref.state.sim_seconds));
        QCOMPARE(f.capa(), simCapacityText(ref.state.remaining_capacity));
        QCOMPARE(f.pos(), simPositionsText(ref.state.positions));
    }

    void noWarningWithoutSync()
    {
        Fixture f;
        f.est.select(QStringLiteral("Option1"), 4);
        f.est.setText(QStringLiteral("Text_TTF"), QStringLiteral("70"));
        QVERIFY(f.ctl->Command1_Click());
        // Without sync the note text stays. Interval A of 0 with 50 mAh still raises a warning.
        QCOMPARE(f.message(), simNoteText());
        f.main.setText(QStringLiteral("Text_T_A"), QStringLiteral("0"));
        f.est.setText(QStringLiteral("Text_Capa"), QStringLiteral("50"));
        QVERIFY(f.ctl->Command1_Click());
        QVERIFY(f.message().startsWith(QStringLiteral("Warning!")));
    }

    // Text_TTF edited while a run handles events: later acquisitions use it.
    void customTtfReadDuringRun()
    {
        Fixture f;
        f.est.select(QStringLiteral("Option1"), 4);
        // Round 3 comes at 2 * kChunk simulated seconds, the same point where the reference run
        // switches custom_ttf.
        f.onPump = [&](int n) {
            if (n == 3)
                f.est.setText(QStringLiteral("Text_TTF"), QStringLiteral("25"));
        };
        QVERIFY(f.ctl->Command1_Click());
        SimInputs in;
        in.condition = 4;
        // 10 is the Text_TTF preset, which is in force until the edit.
        in.custom_ttf = 10;
        const ReferenceRun ref = referenceSimulation(in, [](SimInputs &i, SimState &s) {
            if (s.sim_seconds == 2 * kChunk)
                i.custom_ttf = 25;
        });
        QCOMPARE(f.time(), simTimeText(ref.state.sim_seconds));
        QCOMPARE(f.capa(), simCapacityText(ref.state.remaining_capacity));
        QCOMPARE(f.pos(), simPositionsText(ref.state.positions));
        QCOMPARE(ref.state.fix_ttf, 25.0);
    }

    // "Close" during a run: the main window comes back at once, the run ends
    // one simulated second later and its results land in the (hidden) labels.
    void closeDuringRun()
    {
        Fixture f;
        // The largest accepted capacity makes the run last well past three rounds.
        f.est.setText(QStringLiteral("Text_Capa"), QStringLiteral("20000"));
        f.main.setValue(QStringLiteral("Check_Sync"), 1);
        f.est.select(QStringLiteral("Option1"), 4);
        f.est.setText(QStringLiteral("Text_TTF"), QStringLiteral("70"));
        bool enabledRightAway = false;
        f.onPump = [&](int n) {
            if (n == 3) {
                // Close in round 3 must re-enable the main window before the run ends and reset
                // the message to the note.
                f.ctl->Command2_Click();
                enabledRightAway = f.mainEnabled == QList<bool>{true};
                QCOMPARE(f.message(), simNoteText());
            }
        };
        QVERIFY(f.ctl->Command1_Click());
        QVERIFY(enabledRightAway);
        // No round follows the close.
        QCOMPARE(f.pumps, 3);
        QVERIFY(!f.ctl->running());
        // Two chunks before the close, then one more second.
        QCOMPARE(f.time(), simTimeText(2 * kChunk + 1));
        QCOMPARE(f.capa(), QStringLiteral("Capacity remaining:  0 mAh"));
        // The race (rounded TTF 70 s, interval 60 s) is raised again in that last second.
        QVERIFY(f.message().startsWith(QStringLiteral("Warning!")));
        QVERIFY(f.est.enabled(QStringLiteral("Command1")));
    }

    // The names the simulator reads are the settings model's own.
    void readsTheSettingsModel()
    {
        // Uses the real main window controls and SettingsModel defaults rather than the simulator
        // settings fixture.
        ControlModel main(QStringLiteral("hauptform"));
        defineMainWindowControls(main);
        SettingsModel settings(main);
        settings.load_defaults(false, QDate(2024, 3, 1));
        ControlModel est(QStringLiteral("Form_Estimate"));
        defineEstimateControls(est);
        // The main window's button that opens the simulator.
        QCOMPARE(main.text(QStringLiteral("But_Estimate")), QStringLiteral("Battery Simulator"));
        QCOMPARE(main.control(QStringLiteral("But_Estimate")).tooltip,
                 QStringLiteral("Simulated battery usage based on current settings"));
        SimInputs in = readSimInputs(main, est);
        QCOMPARE(in.nominal_capacity, 450.0);
        QCOMPARE(in.condition, 0);
        QCOMPARE(in.custom_ttf, 10.0);
        QCOMPARE(in.temperature, 0);
        QVERIFY(in.require_3d);
        QVERIFY(!in.led_disabled);
        QVERIFY(!in.scheduler);
        QVERIFY(!in.sync);
        QCOMPARE(in.interval_a, 60.0);
        QCOMPARE(in.interval_b, 300.0);
        QCOMPARE(in.delay, 0.0);
        // With defaults, all 24 * 7 = 168 grid cells are A.
        QCOMPARE(std::count(in.grid.begin(), in.grid.end(), 'A'), 168);

        main.setValue(QStringLiteral("Check_Schedul"), 1);
        main.setValue(QStringLiteral("Check_Sync"), 1);
        main.setValue(QStringLiteral("Check_LED"), 1);
        main.setValue(QStringLiteral("Check_3D"), 0);
        main.setText(QStringLiteral("Text_T_B"), QStringLiteral("99999")); // clamped by its rule
        main.setText(QStringLiteral("Text_Delay"), QStringLiteral("7"));
        // Each click cycles one cell: cell 13 ends on B, cell 20 (clicked twice) ends on '-', and
        // cell 0 keeps A.
        settings.Command1_Click(13); // A -> B
        settings.Command1_Click(20);
        settings.Command1_Click(20); // A -> B -> -
        in = readSimInputs(main, est);
        QVERIFY(in.scheduler && in.sync && in.led_disabled && !in.require_3d);
        QCOMPARE(in.interval_b, 65535.0);
        QCOMPARE(in.delay, 7.0);
        QCOMPARE(in.grid[13], 'B');
        QCOMPARE(in.grid[20], '-');
        QCOMPARE(in.grid[0], 'A');
    }

    void ownerDestroyedDuringRun()
    {
        // Only ctl is destroyed. The Fixture lives on, so est and raw stay valid after the reset.
        auto f = std::make_unique<Fixture>();
        f->est.setText(QStringLiteral("Text_Capa"), QStringLiteral("20000"));
        ControlModel *est = &f->est;
        Fixture *raw = f.get();
        raw->onPump = [&](int n) {
            // Round 2 destroys the controller from inside its own run.
            if (n == 2)
                raw->ctl.reset();
        };
        // The pointer is taken before the run because raw->ctl is empty once it has been reset.
        EstimateController *ctl = raw->ctl.get();
        // The run reports false and leaves the in-progress text behind.
        QVERIFY(!ctl->Command1_Click());
        QCOMPARE(est->text(QStringLiteral("Label_Time")), QStringLiteral("Calculation in progress..."));
    }
};

QTEST_GUILESS_MAIN(TestEstimateController)
#include "tst_estimate_controller.moc"
