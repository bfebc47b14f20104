#pragma once
#include "simulator/batterysimulation.h"

#include <functional>

namespace trovik {

// The battery model written out plainly: one pass per simulated second, every
// step as the model lists it, the grid cell and interval looked up afresh each
// second. Slow on purpose and kept as the yardstick the fast BatterySimulation
// is compared against.
struct ReferenceRun {
    SimState state;            // final state
    QString message;           // Label_message after the run (realtime off)
    std::vector<SimState> trace; // state after each second, when asked for
};

// `eachSecond` runs at the start of every second (where the dialog handles
// window events) and may change the inputs or zero the capacity.
ReferenceRun referenceSimulation(SimInputs inputs,
                                 const std::function<void(SimInputs &, SimState &)> &eachSecond = {},
                                 bool keepTrace = false);

} // namespace trovik
