#pragma once
#include "simulator/siminputs.h"

#include <QtGlobal>

namespace trovik {

// How a run spends its simulated seconds: every second drains the LED share
// and exactly one of the sleep, warm-acquisition or cold-acquisition shares.
struct SecondCounts {
    qint64 sleep = 0;
    qint64 warm = 0;
    qint64 cold = 0;
    qint64 positions = 0;

    qint64 total() const { return sleep + warm + cold; }
    SecondCounts &operator+=(const SecondCounts &o);
    SecondCounts operator-(const SecondCounts &o) const;
    SecondCounts times(qint64 n) const;
};

// The battery simulation's decisions without its charge. The simulation
// decides when to sleep and when to acquire from whole-second counters, the
// grid and the TTF alone; the charge only ends the run. So the kinds of its
// seconds can be counted a stretch at a time (a sleep, an acquisition, an
// hour of the grid) instead of a second at a time, and once the state at a
// repeating point (the start of an acquisition without the scheduler, the
// start of a week with it) comes round again, whole periods are counted at
// once. A run of months costs a few dozen steps.
class SimSkeleton
{
public:
    // Counts the kinds of the seconds 1..`seconds` of a run with these inputs
    // that nothing stops early.
    static SecondCounts count(const SimInputs &inputs, qint64 seconds);

    // The charge left after second `seconds` of the run, worked out exactly
    // from the counts (the simulation's own constants, without its rounding),
    // and how far the simulation's step-by-step floating-point result can lie
    // from it at most.
    static long double chargeAfter(const SimInputs &inputs, const SecondCounts &counts,
                                   qint64 seconds);
    static double roundingBound(const SimInputs &inputs, qint64 seconds);
};

} // namespace trovik
