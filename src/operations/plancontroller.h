#pragma once
#include "simulator/batteryplanner.h"

#include <QString>

#include <functional>
#include <memory>

namespace trovik {

class ControlModel;
class Prompts;

// The intervals capture interval A accepts: 1 to 65535 s, 60 to 3600 s while
// "Advanced Syncmode" is ticked (the field rules would clamp anything else).
struct IntervalRange {
    qint32 min = 1;
    qint32 max = 65535;
};
IntervalRange intervalRangeOf(const ControlModel &hauptform);

// Which variant of the settings a plan holds for ("plain", "synchronous",
// "scheduler", "scheduler, synchronous").
QString planModeText(const SimInputs &inputs);
// The result lines of a plan (the battery window's "Plan" part and trovikctl).
QString planResultText(const PlanResult &result, double days, const IntervalRange &range,
                       const SimInputs &inputs);
// The result of a run at a wished interval.
QString intervalResultText(qint32 interval, const SimOutcome &run);

// The "Plan" part of the battery window, on its "Form_Estimate" model: the
// days the logger must run give the shortest capture interval A that lasts
// them ("Find Interval"); an interval gives the days it lasts ("Find Days");
// "Apply" puts the interval into the main window's Text_T_A, where the field
// rules take it as they take a user's change. Reads the battery and reception
// choices of the same window and the settings the main window shows.
class PlanController
{
public:
    PlanController(ControlModel &hauptform, ControlModel &estimate, Prompts &prompts);
    ~PlanController();
    PlanController(const PlanController &) = delete;
    PlanController &operator=(const PlanController &) = delete;

    static void defineControls(ControlModel &estimate);

    // Return false when the owner was destroyed while the search handled
    // events; the caller must then return without touching itself.
    bool But_Plan_Click();
    bool But_PlanDays_Click();
    void But_Apply_Click();
    // "Close" during a search ends it.
    void cancel() { m_cancel = true; }
    bool running() const { return m_running; }
    // The interval "Apply" puts in (0: none yet).
    qint32 interval() const { return m_interval; }
    // The run the last result describes (empty before one, or after a
    // cancelled search), for the window's chart.
    const std::vector<CapacitySample> &lastCurve() const { return m_curve; }
    double lastStopLevel() const { return m_stopLevel; }

    // Handles pending window events; QCoreApplication::processEvents by default.
    void setEventPump(std::function<void()> pump) { m_pump = std::move(pump); }

private:
    bool readInputs(SimInputs &in);
    void setBusy(bool busy);
    void showResult(const QString &text, qint32 interval);

    ControlModel &m_main;
    ControlModel &m_est;
    Prompts &m_prompts;
    std::function<void()> m_pump;
    qint32 m_interval = 0;
    std::vector<CapacitySample> m_curve;
    double m_stopLevel = 0;
    bool m_running = false;
    bool m_cancel = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace trovik
