#pragma once
#include "operations/controlmodel.h"
#include "operations/estimatecontroller.h"
#include "operations/plancontroller.h"

#include <QDialog>

#include <functional>
#include <memory>

class QChartView;
class QChart;
class QLineSeries;
class QValueAxis;

namespace trovik {

class Prompts;

// "Battery Simulator": estimates run time and positions for the settings the
// main window shows. Created once and kept; closing only hides it, so its
// inputs keep their values. Its widgets carry the control names of the
// "Form_Estimate" model and are bound to it. Below the results a chart shows
// the remaining capacity over the simulated time of the last run.
class FormEstimate : public QDialog
{
    Q_OBJECT
public:
    FormEstimate(ControlModel &hauptform, Prompts &prompts,
                 std::function<void(bool)> setMainWindowEnabled, QWidget *parent = nullptr);
    ~FormEstimate() override;

    ControlModel &model() { return m_model; }
    EstimateController &controller() { return *m_ctl; }
    PlanController &planner() { return *m_plan; }
    QChartView *chartView() const { return m_chartView; }

    // The main window's "Battery Simulator" button: clear the results,
    // disable the main window and show this dialog (not modal).
    void But_Estimate_Click();

protected:
    // The frame's close button and Escape act as "Close", so the main window
    // is never left disabled.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildUi();
    void Command1_Click();
    void Command2_Click();
    void drawChart();
    // A run's remaining capacity and the level it ends at.
    void drawCurve(const std::vector<CapacitySample> &curve, double stopLevel);
    QWidget *buildPlanBox();
    void planClick(bool (PlanController::*handler)());

    ControlModel m_model;
    std::unique_ptr<EstimateController> m_ctl;
    std::unique_ptr<PlanController> m_plan;
    QChartView *m_chartView = nullptr;
    QChart *m_chart = nullptr;
    QLineSeries *m_capacitySeries = nullptr;
    QLineSeries *m_stopSeries = nullptr;
    QValueAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
};

} // namespace trovik
