// Battery planner: the time a plan takes for a long deployment, how many runs
// of the simulation it needed, and a check that its answer is exact (the
// answer reaches the days, the interval one second shorter does not, and a
// sweep of the simulation over the intervals just below finds none).
#include "simulator/batteryplanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace trovik;

namespace {

bool reaches(SimInputs in, qint32 interval, qint64 target)
{
    in.interval_a = interval;
    return simulateToEnd(in).state.sim_seconds >= target;
}

bool benchPlan(double days, double capacity, int sweep)
{
    SimInputs in;
    in.nominal_capacity = capacity;
    PlanRequest req;
    req.inputs = in;
    req.targetSeconds = planTargetSeconds(days);

    double best = 1e9;
    PlanResult r;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        r = planInterval(req);
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    std::printf("%g days at %g mAh (default settings): ", days, capacity);
    if (!r.found) {
        std::printf("no interval reaches it\n");
        return false;
    }
    std::printf("interval %d s, runs %.3f days (%d s), %d positions\n", r.interval,
                r.run.state.sim_seconds / 86400.0, r.run.state.sim_seconds, r.run.state.positions);
    std::printf("  plan      %8.1f ms (target 2000 ms), %d simulations run, %d intervals decided by "
                "the bound\n",
                best * 1e3, r.simulations, r.intervalsBounded);

    // The check: the answer reaches, one second shorter does not, and a sweep
    // of the simulation over the intervals below finds no earlier one.
    QElapsedTimer t;
    t.start();
    bool exact = r.run.state.sim_seconds >= req.targetSeconds
                 && !reaches(in, r.interval - 1, req.targetSeconds);
    const qint32 from = std::max(1, r.interval - sweep);
    for (qint32 i = from; exact && i < r.interval; ++i)
        exact = !reaches(in, i, req.targetSeconds);
    std::printf("  check     %s (simulation sweep over %d..%d: %.1f s)\n", exact ? "exact" : "WRONG",
                from, r.interval, t.nsecsElapsed() / 1e9);
    return exact;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int sweep = 50;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--sweep"));
    if (at > 0 && at + 1 < args.size())
        sweep = args.at(at + 1).toInt();
    std::printf("Battery planner: shortest capture interval reaching the days, exact to the second\n\n");
    bool ok = benchPlan(45, 450, sweep);
    std::printf("\n");
    ok = benchPlan(180, 2000, sweep) && ok;
    return ok ? 0 : 1;
}
