#pragma once
#include "simulator/batterysimulation.h"

#include <functional>
#include <memory>
#include <vector>

namespace trovik {

class ControlModel;
class Prompts;

// The battery simulator's handlers on its "Form_Estimate" model: "Start" runs
// a whole simulation inside the click, "Close" ends it. Widget-free: the
// dialog binds its widgets to the model and forwards the clicks.
//
// A run handles window events in wall-time slices rather than every
// simulated second: the results are the same (nothing the simulation reads
// can change except while events are handled), "Close", Check_Show and
// Text_TTF still take effect within one slice, and the realtime labels are
// refreshed once per slice with the same final texts.
class EstimateController
{
public:
    EstimateController(ControlModel &hauptform, ControlModel &estimate, Prompts &prompts,
                       std::function<void(bool)> setMainWindowEnabled);
    ~EstimateController();
    EstimateController(const EstimateController &) = delete;
    EstimateController &operator=(const EstimateController &) = delete;

    // But_Estimate: clear the result labels and disable the main window
    // (the dialog then shows itself, not modal).
    void open();
    // "Start". Returns false when the owner was destroyed while the run
    // handled events; the caller must then return without touching itself.
    bool Command1_Click();
    // "Close": ends a running simulation at its next second, restores the
    // note and enables the main window (the dialog hides itself).
    void Command2_Click();

    bool running() const { return m_sim != nullptr; }
    // The last completed run's curve and stop level (empty after a refused capacity).
    const std::vector<CapacitySample> &lastCurve() const { return m_curve; }
    double lastStopLevel() const { return m_stopLevel; }
    double lastStartCapacity() const { return m_curve.empty() ? 0.0 : m_curve.front().capacity; }

    // Wall time between two rounds of window events during a run.
    void setSliceMs(int ms) { m_sliceMs = ms; }
    // Handles pending window events; QCoreApplication::processEvents by default.
    void setEventPump(std::function<void()> pump) { m_pump = std::move(pump); }

private:
    void setInputsEnabled(bool on);
    void publish(BatterySimulation &sim);
    void writeResults(const SimState &s);

    ControlModel &m_main;
    ControlModel &m_est;
    Prompts &m_prompts;
    std::function<void(bool)> m_setMainEnabled;
    std::function<void()> m_pump;
    BatterySimulation *m_sim = nullptr;
    std::vector<CapacitySample> m_curve;
    double m_stopLevel = 0;
    int m_sliceMs = 20;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace trovik
