#pragma once
#include "simulator/batterymodel.h"
#include "simulator/siminputs.h"

#include <vector>

namespace trovik {

// The simulation state of one run (reset at every Start).
struct SimState {
    double remaining_capacity = 0;  // mAh
    qint32 sim_seconds = 0;
    qint32 interval_count = 0;      // seconds counted towards the next acquisition
    qint32 since_fix = BatteryModel::kInitialAge; // sleep seconds since the last fix
    bool acquiring = false;
    qint32 acquire_seconds = 0;
    double fix_ttf = 0;             // TTF of the current acquisition, delay included
    qint32 sync_ttf = 0;            // fix_ttf rounded, synchronous mode only
    bool cold_start = false;
    qint32 positions = 0;
    double interval = 0;            // interval in force, seconds
    // Position in the simulated week (scheduler mode).
    int second = 0, minute = 0, hour = 0, day = 0;
    // Last race warning raised since takeWarning().
    RaceWarning warning = RaceWarning::None;
};

// One point of the remaining-capacity curve.
struct CapacitySample {
    qint32 second;
    double capacity;
};

// The battery simulation, one simulated second at a time, in exactly the
// order the model defines, so every run is reproducible to the last bit.
// The caller drives it in chunks (advance) and handles window events between
// chunks; nothing in the per-second loop allocates, calls through a pointer
// or reads a window.
class BatterySimulation
{
public:
    static constexpr int kMaxSamples = 2000;

    explicit BatterySimulation(const SimInputs &inputs);

    // The charge a run starts with (the temperature's share taken) and the
    // level at which it ends (5 % of the nominal capacity).
    static double startCapacity(const SimInputs &inputs);
    static double stopLevelFor(const SimInputs &inputs);
    // TTF + delay of an acquisition that begins `age` sleep seconds after the
    // previous fix, and the whole seconds synchronous mode keeps of it.
    static double fixTtfFor(const SimInputs &inputs, qint32 age);
    static qint32 syncTtfFor(double fixTtf);

    // Runs at most `maxSeconds` simulated seconds; stops early when the run
    // ends. Returns false once the run has ended.
    bool advance(qint32 maxSeconds);
    // Runs seconds until sim_seconds reaches `second` or the run ends.
    void runUntil(qint32 second);

    bool finished() const { return m_finished; }
    const SimState &state() const { return m_s; }
    const SimInputs &inputs() const { return m_in; }
    double stopLevel() const { return m_stop; }

    // Text_TTF may change between chunks; the next acquisition uses the new value.
    void setCustomTtf(double ttf) { m_in.custom_ttf = ttf; }
    // "Close" during a run: the next stop test ends it.
    void zeroCapacity() { m_s.remaining_capacity = 0; }
    // The race warning raised last since the previous call (None if none).
    RaceWarning takeWarning();

    // Remaining capacity over time, at most kMaxSamples evenly spaced points
    // plus the final one; the spacing doubles whenever the buffer fills.
    const std::vector<CapacitySample> &curve() const { return m_curve; }

private:
    template <bool Scheduler>
    void runSeconds(qint32 limit);
    void takeSample();

    SimInputs m_in;
    SimState m_s;
    double m_led = 0;
    double m_stop = 0;
    bool m_finished = false;

    std::vector<CapacitySample> m_curve;
    qint32 m_sampleStride = 1;
    qint32 m_nextSample = 1;
};

// Runs a whole simulation without window events (command-line tool, tests).
struct SimOutcome {
    SimState state;
    RaceWarning lastWarning = RaceWarning::None;
    std::vector<CapacitySample> curve;
};
SimOutcome simulateToEnd(const SimInputs &inputs);

} // namespace trovik
