#include "simulator/batteryplanner.h"

#include "simulator/simskeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trovik {

using namespace BatteryModel;

qint64 planTargetSeconds(double days)
{
    if (!(days > 0) || !std::isfinite(days))
        return -1;
    const double seconds = std::ceil(days * 86400.0);
    if (seconds > double(std::numeric_limits<qint32>::max()))
        return -1;
    return qint64(seconds);
}

int reachesBound(const SimInputs &in, qint64 target)
{
    // Every run lasts at least one second. Past that, the run reaches the
    // target exactly when the charge after second target - 1 is still above
    // the stop level (the charge only ever falls).
    if (target <= 1)
        return 1;
    const qint64 t = target - 1;
    const long double left = SimSkeleton::chargeAfter(in, SimSkeleton::count(in, t), t)
                             - (long double)BatterySimulation::stopLevelFor(in);
    const long double bound = SimSkeleton::roundingBound(in, t);
    if (left > bound)
        return 1;
    if (left < -bound)
        return -1;
    return 0;
}

namespace {

// The simulation itself, run only as far as the question needs.
bool simulationReaches(const SimInputs &in, qint64 target)
{
    if (target <= 1)
        return true;
    BatterySimulation sim(in);
    sim.runUntil(qint32(target - 1));
    return !sim.finished();
}

// Whether no interval at all can reach the target: a logger that only ever
// slept would not.
bool beyondAnyInterval(const SimInputs &in, qint64 target)
{
    if (target <= 1)
        return false;
    const qint64 t = target - 1;
    SecondCounts sleeping;
    sleeping.sleep = t;
    const long double left = SimSkeleton::chargeAfter(in, sleeping, t)
                             - (long double)BatterySimulation::stopLevelFor(in);
    return left < -(long double)SimSkeleton::roundingBound(in, t);
}

} // namespace

PlanResult planInterval(const PlanRequest &request,
                        const std::function<bool(qint32 interval)> &progress)
{
    PlanResult r;
    r.targetSeconds = request.targetSeconds;
    SimInputs in = request.inputs;
    const qint32 lo = std::max<qint32>(1, request.minInterval);
    const qint32 hi = std::max(lo, request.maxInterval);
    auto finish = [&](qint32 interval, bool found) {
        r.found = found;
        r.interval = interval;
        in.interval_a = interval;
        r.run = simulateToEnd(in);
        ++r.simulations;
        return r;
    };

    if (beyondAnyInterval(in, request.targetSeconds))
        return finish(hi, false);
    // With the scheduler on and no "A" hour in the grid, interval A is never
    // read: every interval runs alike.
    const bool intervalUnused = in.scheduler
                                && std::find(in.grid.begin(), in.grid.end(), 'A') == in.grid.end();
    const qint32 last = intervalUnused ? lo : hi;

    for (qint32 interval = lo; interval <= last; ++interval) {
        if (progress && (interval - lo) % 64 == 0 && !progress(interval)) {
            r.cancelled = true;
            r.interval = interval;
            return r;
        }
        in.interval_a = interval;
        int verdict = reachesBound(in, request.targetSeconds);
        if (verdict == 0) {
            ++r.simulations;
            verdict = simulationReaches(in, request.targetSeconds) ? 1 : -1;
        } else {
            ++r.intervalsBounded;
        }
        if (verdict > 0)
            return finish(interval, true);
    }
    return finish(hi, false);
}

} // namespace trovik
