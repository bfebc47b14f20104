/*
 * Checks the battery simulation engine in two ways: against figures worked out by hand, and
 * against referenceSimulation, the plain per-second loop. stepEngine records a SimState after each
 * second, and acquisitions() reads those states to find where each acquisition starts and where
 * its fix lands. compareStates requires doubles to match bit for bit, not within a tolerance, so
 * any change in how the engine orders its floating-point steps fails the comparison. Other tests
 * cover race warnings, switching between grid cells, cold and warm starts, edits made during a run
 * and the size of the capacity curve.
 */
#include "fakes/testenv.h"
#include "simulator/batterysimulation.h"
#include "simulator/referencesimulation.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

using namespace trovik;

namespace {

// The inputs behind the worked-example tests and the first two hand-derived rows. Fields left
// unset keep their SimInputs defaults. The LED is disabled, so the hand sums for these rows have
// no 0.000065 mAh LED term.
SimInputs workedExample()
{
    SimInputs in;
    in.nominal_capacity = 450;
    in.interval_a = 60;
    in.condition = BatteryModel::Perfect;
    in.require_3d = true;
    in.delay = 0;
    in.led_disabled = true;
    in.sync = false;
    return in;
}

// State after every second, stepping the fast engine one second at a time.
std::vector<SimState> stepEngine(const SimInputs &in, int seconds)
{
    BatterySimulation sim(in);
    std::vector<SimState> states;
    // The loop stops early once the run finishes, so the vector can be shorter than the number of
    // seconds asked for. Entry i holds the state after second i+1.
    for (int s = 1; s <= seconds && !sim.finished(); ++s) {
        sim.runUntil(s);
        states.push_back(sim.state());
    }
    return states;
}

// One acquisition as seen in the stepped states. start, ttf and cold come from the state of its
// first second. end stays -1 until a later increase in positions sets it.
struct Acquisition {
    int start;
    int end; // second the fix completed
    double ttf;
    bool cold;
};

std::vector<Acquisition> acquisitions(const std::vector<SimState> &states)
{
    std::vector<Acquisition> out;
    for (size_t i = 0; i < states.size(); ++i) {
        const SimState &s = states[i];
        // An acquisition starts either on its first acquiring second or, for a fix that lands with
        // no acquiring state before or at it, on the second the positions count rises.
        if (s.acquire_seconds == 1 || (s.acquiring == false && i > 0 && s.positions > states[i - 1].positions
                                       && states[i - 1].acquiring == false))
            out.push_back({s.sim_seconds, -1, s.fix_ttf, s.cold_start});
        // Any rise in positions closes the latest acquisition. In the worked example the cold fix
        // starts at 60 with TTF 30.433 and lands at 90, which is 31 acquiring seconds.
        if (i > 0 && s.positions > states[i - 1].positions && !out.empty())
            out.back().end = s.sim_seconds;
    }
    return out;
}

// Compares the raw bytes of the two doubles, so 0.0 and -0.0 count as different. The tests need
// exact equality here, not closeness.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString engineMessage(const SimOutcome &o)
{
    // Puts a run outcome into the same text form that referenceSimulation returns, so the two runs
    // can be compared as strings.
    return o.lastWarning == RaceWarning::None ? simNoteText() : raceWarningText(o.lastWarning);
}

void compareStates(const SimState &fast, const SimState &ref)
{
    QCOMPARE(fast.sim_seconds, ref.sim_seconds);
    QCOMPARE(fast.positions, ref.positions);
    // Seventeen significant digits are enough to show two different doubles as different text.
    QVERIFY2(sameBits(fast.remaining_capacity, ref.remaining_capacity),
             qPrintable(QStringLiteral("%1 vs %2").arg(fast.remaining_capacity, 0, 'g', 17)
                            .arg(ref.remaining_capacity, 0, 'g', 17)));
    QCOMPARE(fast.interval_count, ref.interval_count);
    QCOMPARE(fast.since_fix, ref.since_fix);
    QCOMPARE(fast.acquiring, ref.acquiring);
    QCOMPARE(fast.acquire_seconds, ref.acquire_seconds);
    QVERIFY(sameBits(fast.fix_ttf, ref.fix_ttf));
    QCOMPARE(fast.sync_ttf, ref.sync_ttf);
    QCOMPARE(fast.cold_start, ref.cold_start);
    QVERIFY(sameBits(fast.interval, ref.interval));
    QCOMPARE(fast.second, ref.second);
    QCOMPARE(fast.minute, ref.minute);
    QCOMPARE(fast.hour, ref.hour);
    QCOMPARE(fast.day, ref.day);
}

// The 168 cells are 24 hours times 7 days, indexed 7 × hour + day. A fixed seed makes the grid
// repeat on every run. Roughly offPercent % of cells are '-', and the rest split between 'A' and
// 'B' by the parity of the draw.
std::array<char, 168> randomGrid(quint32 seed, int offPercent)
{
    QRandomGenerator rng(seed);
    std::array<char, 168> g;
    for (char &c : g) {
        const int r = rng.bounded(100);
        c = r < offPercent ? '-' : (r % 2 ? 'A' : 'B');
    }
    return g;
}

} // namespace

// Lets SimInputs be used as a QTest data column.
Q_DECLARE_METATYPE(SimInputs)

class TestSimEngine : public QObject
{
    Q_OBJECT
private slots:
    void workedExamplePlain()
    {
        // Plain mode: the second acquisition starts 60 s after the first fix landed (90 + 60 =
        // 150). Its warm TTF of 7.292 takes 8 seconds, so the fix lands at 157.
        const auto acq = acquisitions(stepEngine(workedExample(), 200));
        QVERIFY(acq.size() >= 2);
        QCOMPARE(acq[0].start, 60);
        QVERIFY(qAbs(acq[0].ttf - 30.433) < 0.0005);
        QVERIFY(acq[0].cold);
        QCOMPARE(acq[0].end, 90);
        QCOMPARE(acq[1].start, 150);
        QVERIFY(qAbs(acq[1].ttf - 7.292) < 0.0005);
        QVERIFY(!acq[1].cold);
        QCOMPARE(acq[1].end, 157);
    }

    void workedExampleSync()
    {
        SimInputs in = workedExample();
        in.sync = true;
        // With sync, the second acquisition starts 60 s after the first one started, at 120. The
        // shorter time since the last fix gives a TTF of 6.225, which takes 7 seconds (120 to
        // 126).
        const auto acq = acquisitions(stepEngine(in, 200));
        QVERIFY(acq.size() >= 2);
        QCOMPARE(acq[0].start, 60);
        QCOMPARE(acq[0].end, 90);
        QCOMPARE(acq[1].start, 120);
        QVERIFY(qAbs(acq[1].ttf - 6.225) < 0.0005);
        QCOMPARE(acq[1].end, 126);
    }

    // Figures worked out on paper from the drains, not from either loop.
    void handDerived_data()
    {
        QTest::addColumn<SimInputs>("in");
        // A nonzero value runs BatterySimulation to that second and expects the run to be
        // unfinished. Zero runs to the end and also checks the reference loop and the end message.
        QTest::addColumn<int>("until"); // 0 = to the end of the run
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("positions");
        QTest::addColumn<double>("capacity");
        QTest::addColumn<QString>("message");
        const QString note = simNoteText();
        // 59 s asleep, 31 s cold, 59 s asleep, 8 s warm.
        QTest::newRow("worked example, second 157")
            << workedExample() << 157 << 157 << 2
            << 450 - 118 * 0.00002 - 31 * 0.0097 - 8 * 0.0058 << note;
        // Sync: 59 s asleep, 31 s cold, 29 s asleep, 7 s warm.
        SimInputs sync = workedExample();
        sync.sync = true;
        // 59 + 31 + 29 + 7 = 126 seconds, of which 59 + 29 = 88 are asleep.
        QTest::newRow("worked example sync, second 126")
            << sync << 126 << 126 << 2 << 450 - 88 * 0.00002 - 31 * 0.0097 - 7 * 0.0058 << note;
        // Custom TTF 10: 59 s asleep + 10 s cold, then 800 cycles of 59 s
        // asleep + 10 s warm leave 2.55782 mAh; the next cycle ends at 2.49864
        // in its last acquisition second, which still counts its fix.
        SimInputs ten;
        ten.nominal_capacity = 50;
        ten.condition = BatteryModel::Custom;
        ten.custom_ttf = 10;
        ten.led_disabled = true;
        // The first cycle, 800 full cycles and the last cycle are 69 seconds each, with one fix
        // per cycle, giving 802 positions.
        QTest::newRow("custom TTF 10, to the end")
            << ten << 0 << 69 + 800 * 69 + 69 << 802 << 2.49864 << note;
        // Interval 0: one cold fix of 31 s (TTF 30.422), then a 0 s warm fix
        // every second, 0.0058 + 0.000065 mAh each; 8048 of them reach 2.5.
        SimInputs always;
        always.nominal_capacity = 50;
        always.interval_a = 0;
        // The plain race warning is expected here: the raceWarning rows show that interval 0 warns
        // from second 1 even without sync.
        QTest::newRow("interval 0, to the end")
            << always << 0 << 31 + 8048 << 1 + 8048 << 2.495765
            << raceWarningText(RaceWarning::Plain);
        // A TTF below zero still takes one second: 29 s asleep + 1 s per fix.
        SimInputs negative;
        negative.nominal_capacity = 50;
        negative.condition = BatteryModel::Custom;
        negative.custom_ttf = -5;
        negative.interval_a = 30;
        negative.led_disabled = true;
        // Each cycle is 29 seconds asleep plus one fix second, or 30 seconds. The first cycle plus
        // 7444 more gives 7445 positions.
        QTest::newRow("custom TTF -5, to the end")
            << negative << 0 << 30 + 7444 * 30 << 7445 << 2.4970 << note;
    }
    void handDerived()
    {
        QFETCH(SimInputs, in);
        QFETCH(int, until);
        QFETCH(int, seconds);
        QFETCH(int, positions);
        QFETCH(double, capacity);
        QFETCH(QString, message);
        SimState s;
        // The 1e-9 tolerance allows for the hand-written sum rounding differently from the
        // engine's sequence of subtractions.
        if (until) {
            BatterySimulation sim(in);
            sim.runUntil(until);
            QVERIFY(!sim.finished());
            s = sim.state();
        } else {
            const SimOutcome o = simulateToEnd(in);
            s = o.state;
            QCOMPARE(engineMessage(o), message);
            const ReferenceRun ref = referenceSimulation(in);
            QCOMPARE(ref.state.sim_seconds, seconds);
            QCOMPARE(ref.state.positions, positions);
            QCOMPARE(ref.message, message);
        }
        QCOMPARE(s.sim_seconds, seconds);
        QCOMPARE(s.positions, positions);
        QVERIFY2(qAbs(s.remaining_capacity - capacity) < 1e-9,
                 qPrintable(QString::number(s.remaining_capacity, 'g', 17)));
    }

    // With temperature 2, the curve starts at 800 mAh of the 1000 nominal. The run must stop on
    // the first second that brings capacity to 5 % of nominal (50 mAh) or below, which is why the
    // second before is checked to be still above 50.
    void freezingStopsAtFivePercentOfNominal()
    {
        SimInputs in;
        in.nominal_capacity = 1000;
        in.temperature = 2;
        const SimOutcome o = simulateToEnd(in);
        QCOMPARE(o.curve.front().capacity, 800.0);
        QVERIFY(o.state.remaining_capacity <= 50.0);
        BatterySimulation before(in);
        before.runUntil(o.state.sim_seconds - 1);
        QVERIFY(!before.finished());
        QVERIFY(before.state().remaining_capacity > 50.0);
        QCOMPARE(simCapacityText(o.state.remaining_capacity), QStringLiteral("Capacity remaining:  50 mAh"));
    }

    void idleGridOnlySleeps()
    {
        SimInputs in;
        in.scheduler = true;
        in.grid.fill('-');
        const SimOutcome o = simulateToEnd(in);
        QCOMPARE(o.state.positions, 0);
        QCOMPARE(o.state.interval_count, 0);
        // With no fixes at all, since_fix grows by exactly one each second from kInitialAge.
        QCOMPARE(o.state.since_fix, BatteryModel::kInitialAge + o.state.sim_seconds);
        // Each second: the LED drain, then the sleep drain.
        double rc = 450;
        qint32 seconds = 0;
        // Replays the engine's drains in the engine's order, as two separate subtractions rather
        // than one sum, so the result can match bit for bit. The loop stops at 22.5 mAh, which is
        // 5 % of 450.
        do {
            rc = rc - 0.000065;
            rc = rc - 0.00002;
            ++seconds;
        } while (rc > 22.5);
        QCOMPARE(o.state.sim_seconds, seconds);
        QVERIFY(sameBits(o.state.remaining_capacity, rc));
        QCOMPARE(o.lastWarning, RaceWarning::None);
    }

    void cellChangeAToB()
    {
        SimInputs in;
        in.scheduler = true;
        in.grid.fill('-');
        // Cell 0 is A and cell 7 is B, so hour 0 uses interval 300 and hour 1 uses interval 60.
        // Every other hour is off.
        in.grid[0] = 'A'; // hour 0, Sunday
        in.grid[7] = 'B'; // hour 1, Sunday
        in.interval_a = 300;
        in.interval_b = 60;
        in.sync = true;
        in.condition = BatteryModel::Custom;
        in.custom_ttf = 100;
        BatterySimulation sim(in);
        sim.runUntil(3599);
        QCOMPARE(sim.state().hour, 0);
        QCOMPARE(sim.state().interval, 300.0);
        // The rounded TTF (100) is below interval A: no race in hour 0.
        QCOMPARE(sim.takeWarning(), RaceWarning::None);
        sim.runUntil(3600);
        QCOMPARE(sim.state().hour, 1);
        QCOMPARE(sim.state().interval, 60.0);
        // In hour 1 the TTF of 100 exceeds B's interval of 60 under sync, so warning B is raised.
        // The later None shows that each takeWarning call reports only what was raised since the
        // previous call.
        QCOMPARE(sim.takeWarning(), RaceWarning::B);
        // Hour 2 is "-": the interval stays, no race test.
        sim.runUntil(7200);
        // This B was raised again during the rest of hour 1, before second 7200.
        QCOMPARE(sim.takeWarning(), RaceWarning::B);
        sim.runUntil(7300);
        QCOMPARE(sim.state().interval, 60.0);
        QCOMPARE(sim.takeWarning(), RaceWarning::None);
    }

    void raceWarning_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("firstWarningSecond"); // 0 = never
        // The first row warns at second 61, once the interval has run out while the 70 s
        // acquisition is still going. Without sync, a TTF above the interval raises nothing. An
        // interval of zero or below warns at second 1 in either mode.
        QTest::newRow("sync, TTF 70 over 60") << true << 60.0 << 61;
        QTest::newRow("sync, TTF 70 under 120") << true << 120.0 << 0;
        QTest::newRow("no sync, TTF 70 over 60") << false << 60.0 << 0;
        QTest::newRow("no sync, interval 0") << false << 0.0 << 1;
        QTest::newRow("no sync, interval -5") << false << -5.0 << 1;
    }
    void raceWarning()
    {
        QFETCH(bool, sync);
        QFETCH(double, interval);
        QFETCH(int, firstWarningSecond);
        SimInputs in;
        in.sync = sync;
        in.interval_a = interval;
        in.condition = BatteryModel::Custom;
        in.custom_ttf = 70;
        BatterySimulation sim(in);
        int first = 0;
        // Steps one second at a time until the first plain warning, looking no further than second
        // 1000.
        for (int s = 1; s <= 1000 && !first; ++s) {
            sim.runUntil(s);
            if (sim.takeWarning() == RaceWarning::Plain)
                first = s;
        }
        QCOMPARE(first, firstWarningSecond);
        const SimOutcome o = simulateToEnd(in);
        // A full run must end with the same verdict: a plain warning exactly when the stepped run
        // saw one.
        QCOMPARE(o.lastWarning, firstWarningSecond ? RaceWarning::Plain : RaceWarning::None);
    }

    void firstFixColdLaterOnlyAfterLongSleep()
    {
        SimInputs in;
        in.scheduler = true;
        in.grid.fill('-');
        in.grid[0] = 'A';   // Sunday 00:00
        in.grid[7] = 'A';   // Sunday 01:00
        // Idle hours 2 and 3 lie between hour 1 and hour 4, so the fix at 04:00 follows more than
        // 7200 s asleep. Only the first fix and one fix at 4 h or later may be cold.
        in.grid[28] = 'A';  // Sunday 04:00, after two idle hours (> 7200 s asleep)
        in.interval_a = 600;
        const auto acq = acquisitions(stepEngine(in, 5 * 3600));
        QVERIFY(acq.size() >= 7);
        QVERIFY(acq.front().cold);
        int coldCount = 0;
        for (const Acquisition &a : acq) {
            if (a.cold) {
                ++coldCount;
                QVERIFY(a.start == acq.front().start || a.start >= 4 * 3600);
            }
        }
        QCOMPARE(coldCount, 2);
    }

    // The fast loop against the plain per-second loop: identical to the bit.
    void sameAsReference_data()
    {
        QTest::addColumn<SimInputs>("in");
        SimInputs plain;
        QTest::newRow("plain defaults") << plain;
        SimInputs hourly;
        hourly.interval_a = 3600;
        hourly.condition = BatteryModel::Poor;
        hourly.require_3d = false;
        hourly.delay = 5;
        hourly.nominal_capacity = 120;
        QTest::newRow("hourly, poor, no 3D, delay") << hourly;
        SimInputs sync;
        sync.sync = true;
        sync.condition = BatteryModel::Good;
        sync.temperature = 1;
        QTest::newRow("sync, good, occasional frost") << sync;
        SimInputs race = sync;
        race.condition = BatteryModel::Custom;
        race.custom_ttf = 70;
        race.led_disabled = true;
        QTest::newRow("sync race") << race;
        SimInputs sched;
        sched.scheduler = true;
        sched.sync = true;
        sched.interval_a = 120;
        sched.interval_b = 600;
        sched.condition = BatteryModel::Ok;
        // Seeds 7 and 11 give fixed grids that are about 30 % and 80 % off.
        sched.grid = randomGrid(7, 30);
        QTest::newRow("scheduler mixed, sync") << sched;
        SimInputs sparse = sched;
        sparse.sync = false;
        sparse.grid = randomGrid(11, 80);
        sparse.nominal_capacity = 60;
        QTest::newRow("scheduler mostly off") << sparse;
        SimInputs ttf0;
        ttf0.condition = BatteryModel::Custom;
        ttf0.custom_ttf = 0;
        ttf0.interval_a = 30;
        QTest::newRow("custom TTF 0") << ttf0;
        SimInputs half;
        half.condition = BatteryModel::Custom;
        half.custom_ttf = 12.5;
        half.sync = true;
        half.interval_a = 59.5;
        QTest::newRow("fractional interval and TTF") << half;
        SimInputs always;
        always.interval_a = 0;
        always.nominal_capacity = 50;
        QTest::newRow("interval 0") << always;
        SimInputs negative;
        negative.condition = BatteryModel::Custom;
        negative.custom_ttf = -3;
        negative.sync = true;
        negative.interval_a = 10;
        negative.nominal_capacity = 50;
        QTest::newRow("negative custom TTF, sync") << negative;
    }
    void sameAsReference()
    {
        QFETCH(SimInputs, in);
        const ReferenceRun ref = referenceSimulation(in);
        const SimOutcome fast = simulateToEnd(in);
        TROVIK_CHECKED(compareStates(fast.state, ref.state));
        QCOMPARE(engineMessage(fast), ref.message);
        // Only a scheduler grid may leave a run with no fixes.
        QVERIFY(fast.state.positions > 0 || in.scheduler);

        // Chunk boundaries anywhere change nothing.
        BatterySimulation chunked(in);
        // The fixed seed 42 makes the chunk sizes (1 to 5000 s) the same on every run. The loop
        // goes on until advance returns false at the end of the run.
        QRandomGenerator rng(42);
        while (chunked.advance(1 + int(rng.bounded(5000)))) {}
        TROVIK_CHECKED(compareStates(chunked.state(), ref.state));
    }

    // Text_TTF edited and "Close" pressed during a run, at known seconds.
    void changesDuringRun()
    {
        SimInputs in;
        in.condition = BatteryModel::Custom;
        in.custom_ttf = 10;
        in.sync = true;
        // The hook sees the inputs and state at each second, so each edit lands at the same second
        // as the engine calls after runUntil(999) and runUntil(5000).
        const ReferenceRun ref = referenceSimulation(in, [](SimInputs &i, SimState &s) {
            if (s.sim_seconds == 999)
                i.custom_ttf = 25;
            if (s.sim_seconds == 5000)
                s.remaining_capacity = 0;
        });
        BatterySimulation sim(in);
        sim.runUntil(999);
        sim.setCustomTtf(25);
        sim.runUntil(5000);
        QCOMPARE(sim.state().fix_ttf, 25.0);
        sim.zeroCapacity();
        // Once capacity is zeroed, the next advance runs one more second (to 5001) and then
        // reports that the run has finished.
        QVERIFY(!sim.advance(1000));
        QCOMPARE(sim.state().sim_seconds, 5001);
        TROVIK_CHECKED(compareStates(sim.state(), ref.state));
    }

    void curveIsBounded()
    {
        SimInputs in;
        in.interval_a = 3600;
        in.nominal_capacity = 2000;
        BatterySimulation sim(in);
        // Chunks of 2^20 seconds let a long 2000 mAh run reach its end in few calls.
        while (sim.advance(1 << 20)) {}
        const auto &curve = sim.curve();
        // The curve keeps between half of kMaxSamples and kMaxSamples + 1 points, however long the
        // run is.
        QVERIFY(curve.size() <= size_t(BatterySimulation::kMaxSamples) + 1);
        QVERIFY(curve.size() >= size_t(BatterySimulation::kMaxSamples) / 2);
        QCOMPARE(curve.front().second, 0);
        QCOMPARE(curve.front().capacity, 2000.0);
        QCOMPARE(curve.back().second, sim.state().sim_seconds);
        QCOMPARE(curve.back().capacity, sim.state().remaining_capacity);
        const qint32 stride = curve[1].second - curve[0].second;
        // The last gap is left out of the stride check because the final sample sits on the run's
        // last second, whatever the stride.
        for (size_t i = 1; i + 1 < curve.size(); ++i) {
            QCOMPARE(curve[i].second - curve[i - 1].second, stride);
            QVERIFY(curve[i].capacity <= curve[i - 1].capacity);
        }
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSimEngine)
#include "tst_sim_engine.moc"
