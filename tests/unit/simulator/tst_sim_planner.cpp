// The battery planner: its bound counts the simulation's seconds exactly, and
// its answers equal a brute-force sweep of the simulation over the same
// intervals, also where the run time falls as the interval grows.
#include "simulator/batteryplanner.h"
#include "simulator/simskeleton.h"

#include <QtTest>

#include <cmath>

using namespace trovik;

Q_DECLARE_METATYPE(SimInputs)

namespace {

SimInputs capacity(double mAh)
{
    SimInputs in;
    in.nominal_capacity = mAh;
    return in;
}

SimInputs withInterval(SimInputs in, double interval)
{
    in.interval_a = interval;
    return in;
}

// Hours 0..23 of every day: A from `from` to `to` (exclusive), the rest `other`.
SimInputs scheduled(SimInputs in, int from, int to, char other)
{
    in.scheduler = true;
    for (int h = 0; h < 24; ++h)
        for (int d = 0; d < 7; ++d)
            in.grid[size_t(7 * h + d)] = h >= from && h < to ? 'A' : other;
    return in;
}

qint32 runTime(SimInputs in, qint32 interval)
{
    in.interval_a = interval;
    return simulateToEnd(in).state.sim_seconds;
}

// The yardstick: every interval of the range in turn, by the simulation alone.
qint32 sweep(const SimInputs &in, qint64 target, qint32 lo, qint32 hi)
{
    for (qint32 i = lo; i <= hi; ++i)
        if (runTime(in, i) >= target)
            return i;
    return 0;
}

} // namespace

class TestSimPlanner : public QObject
{
    Q_OBJECT
private slots:
    // The bound's counts against the simulation itself, second by second at
    // chosen points: same positions, same charge up to the rounding bound.
    void skeletonCountsTheSimulation_data()
    {
        QTest::addColumn<SimInputs>("in");
        SimInputs a = capacity(100);
        QTest::newRow("plain 60 s") << withInterval(a, 60);
        QTest::newRow("plain 7202 s: every fix cold") << withInterval(a, 7202);
        QTest::newRow("plain 1 s") << withInterval(a, 1);
        QTest::newRow("interval 0: acquiring all the time") << withInterval(a, 0);
        QTest::newRow("negative interval") << withInterval(a, -3);
        QTest::newRow("fractional interval") << withInterval(a, 90.5);
        SimInputs b = withInterval(capacity(80), 300);
        b.sync = true;
        b.condition = BatteryModel::Poor;
        b.delay = 3;
        b.require_3d = false;
        b.temperature = 2;
        b.led_disabled = true;
        QTest::newRow("sync, poor, delay, no 3D, cold, LED off") << b;
        SimInputs c = withInterval(capacity(60), 60);
        c.sync = true;
        c.condition = BatteryModel::Custom;
        c.custom_ttf = 70;
        QTest::newRow("sync race: TTF above the interval") << c;
        c.sync = false;
        c.custom_ttf = -5;
        QTest::newRow("negative custom TTF") << c;
        c.custom_ttf = 0.5;
        c.interval_a = 7;
        QTest::newRow("fractional custom TTF") << c;
        SimInputs d = scheduled(withInterval(capacity(120), 60), 8, 18, '-');
        d.condition = BatteryModel::Good;
        QTest::newRow("grid: A by day, off at night (cold mornings)") << d;
        SimInputs e = scheduled(withInterval(capacity(120), 120), 6, 20, 'B');
        e.interval_b = 1800;
        e.sync = true;
        e.delay = 2;
        QTest::newRow("grid: A and B, sync") << e;
        // Long acquisitions cross into a B hour whose interval is longer: they
        // are dropped there and their seconds carry into the next one.
        SimInputs f = withInterval(capacity(150), 60);
        f.scheduler = true;
        for (int i = 0; i < 168; ++i)
            f.grid[size_t(i)] = (i / 7) % 2 ? 'B' : ((i / 7) % 5 == 0 ? '-' : 'A');
        f.interval_b = 3000;
        f.condition = BatteryModel::Custom;
        f.custom_ttf = 400;
        QTest::newRow("grid: dropped acquisitions") << f;
        SimInputs g = scheduled(withInterval(capacity(100), 900), 0, 24, 'A');
        QTest::newRow("grid: all A") << g;
        g.interval_b = 900;
        for (int i = 0; i < 168; i += 3)
            g.grid[size_t(i)] = 'B';
        QTest::newRow("grid: A and B at the same interval") << g;
        SimInputs h = scheduled(withInterval(capacity(50), 60), 0, 0, '-');
        QTest::newRow("grid: all off") << h;
    }
    void skeletonCountsTheSimulation()
    {
        QFETCH(SimInputs, in);
        const qint32 end = simulateToEnd(in).state.sim_seconds;
        BatterySimulation sim(in);
        const qint64 marks[] = {1, 59, 3599, 3600, 7201, 604799, 604800, 2 * 604800 + 17,
                                end / 3, end - 1, end};
        for (qint64 t : marks) {
            if (t < 1 || t > end || t < sim.state().sim_seconds)
                continue;
            sim.runUntil(qint32(t));
            QCOMPARE(sim.state().sim_seconds, qint32(t));
            const SecondCounts n = SimSkeleton::count(in, t);
            QCOMPARE(n.total(), t);
            QCOMPARE(n.positions, qint64(sim.state().positions));
            const long double charge = SimSkeleton::chargeAfter(in, n, t);
            const long double off = std::fabs((double)(charge - (long double)sim.state().remaining_capacity));
            QVERIFY2(off <= SimSkeleton::roundingBound(in, t),
                     qPrintable(QStringLiteral("second %1: %2 mAh apart").arg(t).arg(double(off))));
        }
    }

    // (capacity, days, range) -> interval, against a sweep of the simulation.
    void planEqualsSweep_data()
    {
        QTest::addColumn<SimInputs>("in");
        QTest::addColumn<double>("days");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::newRow("50 mAh, 1 day") << capacity(50) << 1.0 << 1 << 65535;
        QTest::newRow("50 mAh, 1 hour") << capacity(50) << 1.0 / 24 << 1 << 65535;
        QTest::newRow("450 mAh, 10 days") << capacity(450) << 10.0 << 700 << 900;
        SimInputs s = capacity(50);
        s.sync = true;
        QTest::newRow("50 mAh sync, 1 day") << s << 1.0 << 1 << 65535;
        SimInputs p = capacity(120);
        p.condition = BatteryModel::Poor;
        p.temperature = 1;
        p.led_disabled = true;
        QTest::newRow("120 mAh poor, 2.5 days") << p << 2.5 << 1 << 65535;
        SimInputs g = scheduled(capacity(50), 7, 19, '-');
        QTest::newRow("grid by day, 50 mAh, 2 days") << g << 2.0 << 1 << 65535;
        QTest::newRow("advanced sync range 60..3600, 1 hour") << capacity(50) << 1.0 / 24 << 60 << 3600;
        QTest::newRow("beyond any interval") << capacity(50) << 400.0 << 1 << 65535;
        QTest::newRow("one second") << capacity(50) << 1.0 / 86400 << 1 << 65535;
    }
    void planEqualsSweep()
    {
        QFETCH(SimInputs, in);
        QFETCH(double, days);
        QFETCH(int, lo);
        QFETCH(int, hi);
        PlanRequest req;
        req.inputs = in;
        req.targetSeconds = planTargetSeconds(days);
        req.minInterval = lo;
        req.maxInterval = hi;
        const PlanResult r = planInterval(req);
        QVERIFY(!r.cancelled);
        // A target no interval reaches is settled without a sweep of 65535 runs.
        const qint32 expected = r.found ? sweep(in, req.targetSeconds, lo, r.interval) : 0;
        QCOMPARE(r.found ? r.interval : 0, expected);
        if (!r.found) {
            QVERIFY(runTime(in, hi) < req.targetSeconds);
            return;
        }
        QVERIFY(r.interval >= lo && r.interval <= hi);
        // Put back into the simulation, the answer gives exactly the run reported.
        const SimOutcome again = simulateToEnd(withInterval(in, r.interval));
        QCOMPARE(again.state.sim_seconds, r.run.state.sim_seconds);
        QCOMPARE(again.state.positions, r.run.state.positions);
        QVERIFY(r.run.state.sim_seconds >= req.targetSeconds);
        QCOMPARE(r.marginSeconds(), qint64(r.run.state.sim_seconds) - req.targetSeconds);
        if (r.interval > lo)
            QVERIFY(runTime(in, r.interval - 1) < req.targetSeconds);
    }

    // Past 7201 s every fix is a cold start: the run time falls although the
    // interval grows, so a bisection lands on the wrong side.
    void nonMonotoneStretch()
    {
        const SimInputs big = capacity(450);
        const qint32 at7201 = runTime(big, 7201);
        const qint32 at7210 = runTime(big, 7210);
        QVERIFY2(at7201 > 47 * 86400 && at7210 < 44 * 86400,
                 qPrintable(QStringLiteral("%1 s, %2 s").arg(at7201).arg(at7210)));

        // The same fall at 50 mAh, where a sweep is cheap: a target just
        // below the run at 7201 s is reached below 7202 s and not above it.
        const SimInputs in = capacity(50);
        const qint64 target = runTime(in, 7201) - 600;
        QVERIFY(runTime(in, 7250) < target);
        PlanRequest req;
        req.inputs = in;
        req.targetSeconds = target;
        req.minInterval = 7100;
        req.maxInterval = 7600;
        const PlanResult r = planInterval(req);
        QVERIFY(r.found);
        QCOMPARE(r.interval, sweep(in, target, 7100, 7600));
        QVERIFY(r.interval <= 7201);

        // What a bisection over the same range would answer.
        qint32 a = 7100, b = 7600;
        while (a < b) {
            const qint32 mid = a + (b - a) / 2;
            if (runTime(in, mid) >= target)
                b = mid;
            else
                a = mid + 1;
        }
        QVERIFY(a != r.interval);
    }

    void cancelStops()
    {
        PlanRequest req;
        req.inputs = capacity(450);
        req.targetSeconds = planTargetSeconds(45);
        int calls = 0;
        const PlanResult r = planInterval(req, [&](qint32) { return ++calls < 3; });
        QVERIFY(r.cancelled);
        QVERIFY(!r.found);
        QCOMPARE(calls, 3);
    }

    void targetSeconds_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("one day") << 1.0 << qint64(86400);
        QTest::newRow("half a day") << 0.5 << qint64(43200);
        QTest::newRow("part of a second rounds up") << 1.00000001 << qint64(86401);
        QTest::newRow("zero") << 0.0 << qint64(-1);
        QTest::newRow("negative") << -3.0 << qint64(-1);
        QTest::newRow("not a number") << std::nan("") << qint64(-1);
        QTest::newRow("beyond any run") << 30000.0 << qint64(-1);
    }
    void targetSeconds()
    {
        QFETCH(double, days);
        QFETCH(qint64, seconds);
        QCOMPARE(planTargetSeconds(days), seconds);
    }
};

QTEST_GUILESS_MAIN(TestSimPlanner)
#include "tst_sim_planner.moc"
