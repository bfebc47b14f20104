/*
 * Builds the result texts of battery plans and drives the "Plan" part of the battery window.
 * `PlanController` reads the simulator inputs from the main and estimate models. It then runs
 * either an interval search (`planInterval`) or a single run at a typed interval
 * (`simulateToEnd`), keeps the run's curve and stop level for the chart, and shows the text.
 * `setBusy()` blocks the buttons while work runs. The search pumps window events at each step, so
 * a Close (cancel) or even the controller's destruction can happen in the middle of it; the shared
 * `m_alive` flag is how the search finds out.
 */
#include "operations/plancontroller.h"
#include "operations/controls/siminputcontrols.h"

#include "operations/controlmodel.h"
#include "operations/prompts.h"
#include "common/textnum.h"

#include <QCoreApplication>
#include <QStringList>

namespace trovik {

namespace {
const QString kDays = QStringLiteral("Text_PlanDays");
const QString kInterval = QStringLiteral("Text_PlanInterval");
const QString kResult = QStringLiteral("Label_Plan");
const QString kPlan = QStringLiteral("But_Plan");
const QString kPlanDays = QStringLiteral("But_PlanDays");
const QString kApply = QStringLiteral("But_Apply");

QString daysText(double days)
{
    // Prints up to 10 significant digits with no trailing zeros: 30 prints as "30" and 1.5 as
    // "1.5".
    return QString::number(days, 'g', 10);
}
} // namespace

IntervalRange intervalRangeOf(const ControlModel &hauptform)
{
    const QString advsync = QStringLiteral("Check_Advsync");
    // The `has()` check lets a main model without this check box fall back to the default range.
    if (hauptform.has(advsync) && hauptform.checked(advsync))
        return {60, 3600};
    // Default range: 1 to 65535 s.
    return {};
}

QString planModeText(const SimInputs &in)
{
    if (in.scheduler)
        return in.sync ? QStringLiteral("scheduler, synchronous") : QStringLiteral("scheduler");
    return in.sync ? QStringLiteral("synchronous") : QStringLiteral("plain");
}

QString planResultText(const PlanResult &r, double days, const IntervalRange &range,
                       const SimInputs &in)
{
    const SimState &s = r.run.state;
    QStringList lines;
    // Not found: the text names the range, the days and the mode, and what the run at `r.interval`
    // did reach.
    if (!r.found) {
        lines << QStringLiteral("No interval A from %1 to %2 s lasts %3 days (%4 mode).")
                     .arg(range.min)
                     .arg(range.max)
                     .arg(daysText(days), planModeText(in))
              << QStringLiteral("At %1 s: ").arg(r.interval) + simTimeText(s.sim_seconds);
        return lines.join(QLatin1Char('\n'));
    }
    // The margin is cast to `qint32` before it is shown as days, hours, minutes and seconds.
    lines << QStringLiteral("Shortest interval A: %1 s (%2 mode)").arg(r.interval).arg(planModeText(in))
          << simTimeText(s.sim_seconds) << simPositionsText(s.positions)
          << QStringLiteral("Margin: ") + uptimeToDHMS(qint32(r.marginSeconds()));
    if (r.run.lastWarning != RaceWarning::None)
        lines << raceWarningText(r.run.lastWarning);
    return lines.join(QLatin1Char('\n'));
}

QString intervalResultText(qint32 interval, const SimOutcome &run)
{
    QStringList lines;
    lines << QStringLiteral("Interval A: %1 s").arg(interval) << simTimeText(run.state.sim_seconds)
          << simPositionsText(run.state.positions);
    if (run.lastWarning != RaceWarning::None)
        lines << raceWarningText(run.lastWarning);
    return lines.join(QLatin1Char('\n'));
}

PlanController::PlanController(ControlModel &hauptform, ControlModel &estimate, Prompts &prompts)
    : m_main(hauptform), m_est(estimate), m_prompts(prompts)
{
}

// The flag lives on in the `shared_ptr` copy held by a running search, which reads it after each
// event pump.
PlanController::~PlanController()
{
    *m_alive = false;
}

void PlanController::defineControls(ControlModel &m)
{
    using K = ControlModel::Kind;
    m.define(QStringLiteral("Label_PlanDays"), K::Label, QStringLiteral("Days the logger must run:"));
    m.define(kDays, K::Text, QStringLiteral("30"));
    m.define(kPlan, K::Button, QStringLiteral("Find Interval"), 0,
             QStringLiteral("Shortest capture interval A whose simulated run lasts the days"));
    m.define(QStringLiteral("Label_PlanInterval"), K::Label, QStringLiteral("Or interval A (seconds):"));
    m.define(kInterval, K::Text, QStringLiteral("600"));
    m.define(kPlanDays, K::Button, QStringLiteral("Find Days"), 0,
             QStringLiteral("Simulated run time and positions with this interval"));
    m.define(kResult, K::Label, QString());
    m.define(kApply, K::Button, QStringLiteral("Apply"), 0,
             QStringLiteral("Put the interval into Capture Interval Time A of the main window"));
    // Apply stays disabled until a result gives an interval.
    m.setEnabled(kApply, false);
}

void PlanController::setBusy(bool busy)
{
    m_running = busy;
    m_est.setEnabled(kPlan, !busy);
    m_est.setEnabled(kPlanDays, !busy);
    // After work ends, Apply comes back only if a result already gave an interval.
    m_est.setEnabled(kApply, !busy && m_interval > 0);
    m_est.setEnabled(QStringLiteral("Command1"), !busy);
}

void PlanController::showResult(const QString &text, qint32 interval)
{
    m_interval = interval;
    m_est.setText(kResult, text);
    // Interval 0 (searching, cancelled or not found) keeps Apply disabled and makes
    // `But_Apply_Click()` do nothing.
    m_est.setEnabled(kApply, interval > 0);
}

bool PlanController::readInputs(SimInputs &in)
{
    in = readSimInputs(m_main, m_est);
    // A rejected capacity stops the click before any simulation runs.
    if (!capacityAccepted(in.nominal_capacity)) {
        m_prompts.message(QStringLiteral("Invalid battery capacity value"));
        return false;
    }
    return true;
}

bool PlanController::But_Plan_Click()
{
    // A second click can arrive through the pumped events during a search; it is ignored, and true
    // is returned because the controller still exists.
    if (m_running)
        return true;
    SimInputs in;
    if (!readInputs(in))
        return true;
    const QString daysField = m_est.text(kDays).trimmed();
    const double days = leadingNumber(daysField);
    // A negative target marks days that cannot be planned.
    const qint64 target = planTargetSeconds(days);
    if (target < 0) {
        m_prompts.message(QStringLiteral("Enter the days the logger must run: a number above 0, "
                                         "at most 24855."));
        return true;
    }
    const IntervalRange range = intervalRangeOf(m_main);
    PlanRequest req;
    req.inputs = in;
    req.targetSeconds = target;
    req.minInterval = range.min;
    req.maxInterval = range.max;

    // Clears the old interval first, so Apply cannot use it while the search runs.
    showResult(QStringLiteral("Searching..."), 0);
    setBusy(true);
    // Resets the flag so that a cancel from an earlier search does not stop this one.
    m_cancel = false;
    // This local copy keeps the flag readable even if the pumped events destroy the controller.
    const std::shared_ptr<bool> alive = m_alive;
    bool destroyed = false;
    // The callback's return value tells `planInterval` whether to go on; false ends the search.
    const PlanResult r = planInterval(req, [&](qint32) {
        const std::function<void()> pump = m_pump; // outlives us if we are destroyed
        if (pump)
            pump();
        else
            QCoreApplication::processEvents();
        // If the controller is gone, the `&&` below never reads `m_cancel`.
        destroyed = !*alive;
        return !destroyed && !m_cancel;
    });
    // No member may be touched now; false tells the caller to return at once as well.
    if (destroyed)
        return false;
    setBusy(false);
    // A cancel leaves no result, no interval and an empty chart curve.
    if (r.cancelled) {
        showResult(QString(), 0);
        m_curve.clear();
        return true;
    }
    // The interval found goes into the interval box, so that "Find Days"
    // and the chart speak of the same run.
    if (r.found)
        m_est.setText(kInterval, QString::number(r.interval));
    // The curve and stop level come from the same inputs as the text, so chart and result agree.
    m_curve = r.run.curve;
    m_stopLevel = BatterySimulation::stopLevelFor(in);
    // If no interval was found, Apply gets 0 and stays disabled.
    showResult(planResultText(r, days, range, in), r.found ? r.interval : 0);
    return true;
}

bool PlanController::But_PlanDays_Click()
{
    if (m_running)
        return true;
    SimInputs in;
    if (!readInputs(in))
        return true;
    const IntervalRange range = intervalRangeOf(m_main);
    const QString field = m_est.text(kInterval).trimmed();
    bool ok = false;
    // Only whole-number text converts: "600" is accepted, while "600.5" or an empty box fails.
    const int interval = field.toInt(&ok);
    // For example, with Advanced Syncmode ticked, 30 is rejected because the range is 60 to 3600.
    if (!ok || interval < range.min || interval > range.max) {
        m_prompts.message(QStringLiteral("Enter the interval in whole seconds, %1 to %2.")
                              .arg(range.min)
                              .arg(range.max));
        return true;
    }
    // The run uses the interval typed here, not the main window's Text_T_A.
    in.interval_a = interval;
    setBusy(true);
    const SimOutcome run = simulateToEnd(in);
    setBusy(false);
    m_curve = run.curve;
    m_stopLevel = BatterySimulation::stopLevelFor(in);
    showResult(intervalResultText(interval, run), interval);
    return true;
}

void PlanController::But_Apply_Click()
{
    if (m_interval <= 0 || m_running)
        return;
    // As a user's change: the field's rules run on it.
    m_main.setText(QStringLiteral("Text_T_A"), QString::number(m_interval));
    // Text_T_A is read back after its rules have run, so the note shows the value the field kept.
    m_est.setText(kResult, m_est.text(kResult) + QStringLiteral("\nCapture Interval Time A is now %1 s.")
                                                      .arg(m_main.text(QStringLiteral("Text_T_A"))));
}

} // namespace trovik
