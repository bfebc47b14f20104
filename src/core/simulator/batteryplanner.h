#pragma once
#include "simulator/batterysimulation.h"

#include <functional>

namespace trovik {

// What a plan asks: the inputs of a simulation (the settings at hand; the
// interval being planned is capture interval A, the main interval, which in
// scheduler mode is the interval of the grid's "A" hours) and the run time
// the logger must reach, over the intervals the interval field accepts.
struct PlanRequest {
    SimInputs inputs;
    qint64 targetSeconds = 0;
    qint32 minInterval = 1;
    qint32 maxInterval = 65535;
};

struct PlanResult {
    bool found = false;     // an interval of the range reaches the target
    bool cancelled = false; // the progress callback asked to stop
    qint32 interval = 0;    // the shortest whole-second interval reaching the target
    // The simulation's run at that interval (at the longest interval of the
    // range when none reaches the target).
    SimOutcome run;
    qint64 targetSeconds = 0;
    int simulations = 0;      // runs of the simulation itself
    int intervalsBounded = 0; // intervals the bound decided without a run

    // Run time beyond the target, in seconds.
    qint64 marginSeconds() const { return qint64(run.state.sim_seconds) - targetSeconds; }
};

// Days as simulated seconds, rounded up to a whole second; -1 when the days
// are no positive number or exceed the longest run the simulation can count.
qint64 planTargetSeconds(double days);

// Finds the shortest whole-second capture interval whose simulated run time
// reaches the target. The run time is not monotone in the interval (a longer
// interval can make every fix a cold start, or add a second to every fix), so
// every interval of the range is decided in order, shortest first: by a bound
// the model guarantees where it settles the question, by the simulation itself
// where it does not. `progress` is called now and then with the interval being
// looked at; returning false stops the search (the result is then cancelled).
PlanResult planInterval(const PlanRequest &request,
                        const std::function<bool(qint32 interval)> &progress = {});

// Whether the simulated run with these inputs lasts `targetSeconds` or more:
// +1 certainly, -1 certainly not, 0 when only the simulation can tell.
int reachesBound(const SimInputs &inputs, qint64 targetSeconds);

} // namespace trovik
