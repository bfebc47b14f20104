/*
 * Builds the battery simulator dialog, a chart of remaining capacity, and a plan box, all over a
 * control model of its own named "Form_Estimate". The estimate and plan controls are defined on
 * that model before the two controllers are made over it and the main form's model, and before the
 * widgets are built and bound. EstimateController opens and closes the dialog and runs the
 * simulation; PlanController handles the plan buttons and applying. Each controller keeps a last
 * curve of capacity samples and a stop level, and drawCurve puts either one on the chart, scaling
 * its axes to hours or days.
 */
#include "ui/formestimate.h"
#include "ui/namedwidget.h"

#include "operations/controls/estimatecontrols.h"
#include "ui/modelbinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QCursor>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QToolTip>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

namespace trovik {


FormEstimate::FormEstimate(ControlModel &hauptform, Prompts &prompts,
                           std::function<void(bool)> setMainWindowEnabled, QWidget *parent)
    : QDialog(parent), m_model(QStringLiteral("Form_Estimate"))
{
    setObjectName(QStringLiteral("Form_Estimate"));
    setWindowTitle(QStringLiteral("Battery Simulator"));
    // The dialog is not modal; disabling the main window is left to the callback handed to
    // EstimateController.
    setModal(false);
    defineEstimateControls(m_model);
    PlanController::defineControls(m_model);
    m_ctl = std::make_unique<EstimateController>(hauptform, m_model, prompts,
                                                 std::move(setMainWindowEnabled));
    m_plan = std::make_unique<PlanController>(hauptform, m_model, prompts);
    buildUi();
    ModelBinder::bind(this, m_model);
    // Before any run the estimate curve is empty, so this leaves the series empty and the axis
    // labels transparent.
    drawChart();
}

FormEstimate::~FormEstimate() = default;

void FormEstimate::buildUi()
{
    // Widgets are made without a parent; the layouts hand them to their group box or to the dialog
    // once the tree is set on the dialog.
    auto *battery = new QGroupBox(QStringLiteral("Battery"));
    auto *bl = new QGridLayout(battery);
    bl->addWidget(named<QLabel>(nullptr, QStringLiteral("Label1")), 0, 0);
    auto *capa = named<QLineEdit>(nullptr, QStringLiteral("Text_Capa"));
    capa->setMaximumWidth(90);
    bl->addWidget(capa, 0, 1);
    bl->addWidget(named<QLabel>(nullptr, QStringLiteral("Label2")), 0, 2);
    bl->addWidget(named<QRadioButton>(nullptr, QStringLiteral("Option3")), 1, 0, 1, 3);
    bl->setColumnStretch(3, 1);

    auto *reception = new QGroupBox(QStringLiteral("Reception Condition"));
    auto *rl = new QGridLayout(reception);
    // Option1 has five items: items 0 to 3 take full rows, and item 4 shares row 4 with the
    // time-to-fix field and its label.
    for (int i = 0; i < 4; ++i)
        rl->addWidget(named<QRadioButton>(nullptr, ControlModel::item(QStringLiteral("Option1"), i)), i, 0, 1, 3);
    rl->addWidget(named<QRadioButton>(nullptr, ControlModel::item(QStringLiteral("Option1"), 4)), 4, 0);
    auto *ttf = named<QLineEdit>(nullptr, QStringLiteral("Text_TTF"));
    ttf->setMaximumWidth(70);
    rl->addWidget(ttf, 4, 1);
    rl->addWidget(named<QLabel>(nullptr, QStringLiteral("Label3")), 4, 2);
    rl->setColumnStretch(3, 1);

    auto *temperature = new QGroupBox(QStringLiteral("Temperature"));
    auto *tl = new QVBoxLayout(temperature);
    for (int i = 0; i < 3; ++i)
        tl->addWidget(named<QRadioButton>(nullptr, ControlModel::item(QStringLiteral("Option2"), i)));

    auto *simulation = new QGroupBox(QStringLiteral("Simulation"));
    auto *sl = new QVBoxLayout(simulation);
    sl->addWidget(named<QCheckBox>(nullptr, QStringLiteral("Check_Show")));
    for (const char *name : {"Label_Time", "Label_Capa", "Label_pos"})
        sl->addWidget(named<QLabel>(nullptr, QLatin1String(name)));
    auto *message = named<QLabel>(nullptr, QStringLiteral("Label_message"));
    message->setWordWrap(true);
    sl->addWidget(message);

    auto *start = named<QPushButton>(nullptr, QStringLiteral("Command1"));
    auto *close = named<QPushButton>(nullptr, QStringLiteral("Command2"));
    connect(start, &QPushButton::clicked, this, &FormEstimate::Command1_Click);
    connect(close, &QPushButton::clicked, this, &FormEstimate::Command2_Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start);
    buttons->addWidget(close);

    auto *left = new QVBoxLayout;
    left->addWidget(battery);
    left->addWidget(reception);
    left->addWidget(temperature);
    left->addWidget(simulation);
    left->addStretch(1);
    left->addLayout(buttons);

    // Two series share the axes: the capacity curve and a flat stop line drawn red and dashed.
    m_capacitySeries = new QLineSeries;
    m_capacitySeries->setName(QStringLiteral("Remaining capacity"));
    m_stopSeries = new QLineSeries;
    m_stopSeries->setName(QStringLiteral("End of run (5 % of nominal)"));
    m_chart = new QChart;
    m_chart->setTitle(QStringLiteral("Remaining capacity over simulated time"));
    m_chart->addSeries(m_capacitySeries);
    m_chart->addSeries(m_stopSeries);
    QPen stopPen(Qt::red);
    stopPen.setStyle(Qt::DashLine);
    m_stopSeries->setPen(stopPen);
    m_axisX = new QValueAxis;
    m_axisX->setTitleText(QStringLiteral("Days"));
    // "%g" shows fractional hours or days without trailing zeros.
    m_axisX->setLabelFormat(QStringLiteral("%g"));
    m_axisY = new QValueAxis;
    m_axisY->setTitleText(QStringLiteral("mAh"));
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    for (QLineSeries *s : {m_capacitySeries, m_stopSeries}) {
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chartView = new QChartView(m_chart);
    m_chartView->setObjectName(QStringLiteral("Chart_Capacity"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(420, 300);
    m_chartView->setToolTip(QStringLiteral("Remaining battery capacity over the simulated run; the dashed line is "
                                           "the level at which the run ends. Point at the curve to read a value."));
    // A point of the curve says its values where the pointer is.
    connect(m_capacitySeries, &QLineSeries::hovered, this, [this](const QPointF &p, bool on) {
        // A point at (1.5, 820.4) with the axis titled "Days" reads "1.50 days: 820 mAh", since y
        // is shown with no decimals.
        if (on)
            QToolTip::showText(QCursor::pos(), QStringLiteral("%1 %2: %3 mAh")
                                                   .arg(p.x(), 0, 'f', 2)
                                                   .arg(m_axisX->titleText().toLower())
                                                   .arg(p.y(), 0, 'f', 0),
                               m_chartView);
        else
            QToolTip::hideText();
    });

    auto *right = new QVBoxLayout;
    right->addWidget(m_chartView, 1);
    right->addWidget(buildPlanBox());

    auto *top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);
}

QWidget *FormEstimate::buildPlanBox()
{
    auto *plan = new QGroupBox(QStringLiteral("Plan"));
    auto *pl = new QGridLayout(plan);
    pl->addWidget(named<QLabel>(nullptr, QStringLiteral("Label_PlanDays")), 0, 0);
    auto *days = named<QLineEdit>(nullptr, QStringLiteral("Text_PlanDays"));
    days->setMaximumWidth(90);
    // Days as a number (a fraction allowed), nothing else.
    auto *daysValidator = new QDoubleValidator(0, 24855, 3, days);
    daysValidator->setNotation(QDoubleValidator::StandardNotation);
    daysValidator->setLocale(QLocale::c());
    days->setValidator(daysValidator);
    pl->addWidget(days, 0, 1);
    auto *find = named<QPushButton>(nullptr, QStringLiteral("But_Plan"));
    pl->addWidget(find, 0, 2);
    pl->addWidget(named<QLabel>(nullptr, QStringLiteral("Label_PlanInterval")), 1, 0);
    auto *interval = named<QLineEdit>(nullptr, QStringLiteral("Text_PlanInterval"));
    interval->setMaximumWidth(90);
    // The interval takes whole numbers from 0 to 65535 only.
    interval->setValidator(new QIntValidator(0, 65535, interval));
    pl->addWidget(interval, 1, 1);
    auto *findDays = named<QPushButton>(nullptr, QStringLiteral("But_PlanDays"));
    pl->addWidget(findDays, 1, 2);
    auto *result = named<QLabel>(nullptr, QStringLiteral("Label_Plan"));
    result->setWordWrap(true);
    // Room for the longest result from the start: the chart above keeps its
    // size whatever the result says.
    result->setFixedHeight(result->fontMetrics().lineSpacing() * 7);
    result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pl->addWidget(result, 2, 0, 1, 3);
    auto *apply = named<QPushButton>(nullptr, QStringLiteral("But_Apply"));
    pl->addWidget(apply, 3, 2);
    pl->setColumnStretch(3, 1);
    // Both search buttons go through planClick for its guard, wait cursor and redraw; Apply calls
    // the controller directly.
    connect(find, &QPushButton::clicked, this, [this] { planClick(&PlanController::But_Plan_Click); });
    connect(findDays, &QPushButton::clicked, this,
            [this] { planClick(&PlanController::But_PlanDays_Click); });
    connect(apply, &QPushButton::clicked, this, [this] { m_plan->But_Apply_Click(); });
    return plan;
}

// The member-function pointer lets both search buttons share one guard, cursor handling and chart
// update.
void FormEstimate::planClick(bool (PlanController::*handler)())
{
    // One thing at a time: a simulation run handles window events too.
    if (m_ctl->running())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor is restored before alive is checked, so it is put back even when the handler
    // reports the dialog destroyed.
    const bool alive = ((*m_plan).*handler)();
    QApplication::restoreOverrideCursor();
    if (!alive)
        return; // destroyed during the search
    // The chart shows the run the result speaks of.
    if (!m_plan->lastCurve().empty())
        drawCurve(m_plan->lastCurve(), m_plan->lastStopLevel());
}

void FormEstimate::But_Estimate_Click()
{
    m_ctl->open();
    show();
    raise();
    activateWindow();
}

void FormEstimate::Command1_Click()
{
    // On false, the handler returns without touching any member.
    if (!m_ctl->Command1_Click())
        return; // destroyed during the run
    drawChart();
}

void FormEstimate::Command2_Click()
{
    // Any plan search is cancelled before the estimate controller handles the close, and only then
    // is the window hidden.
    m_plan->cancel();
    m_ctl->Command2_Click();
    hide();
}

void FormEstimate::closeEvent(QCloseEvent *event)
{
    // Not QDialog::closeEvent: it would run the "Close" handler a second time via reject().
    Command2_Click();
    // Accepting lets the close go ahead after Command2_Click has hidden the window.
    event->accept();
}

// Escape and other rejects take the same "Close" path instead of QDialog's own hiding.
void FormEstimate::reject()
{
    Command2_Click();
}

void FormEstimate::drawChart()
{
    drawCurve(m_ctl->lastCurve(), m_ctl->lastStopLevel());
}

void FormEstimate::drawCurve(const std::vector<CapacitySample> &curve, double stop)
{
    // Before a run the axes have no scale to show: their labels ("0, 0, 1,
    // 1") are drawn in no colour. Hidden labels would give their room away
    // and leave the axis titles cut to "...".
    for (QValueAxis *axis : {m_axisX, m_axisY})
        axis->setLabelsBrush(curve.empty() ? QBrush(Qt::transparent) : palette().brush(QPalette::WindowText));
    if (curve.empty()) {
        m_capacitySeries->clear();
        m_stopSeries->clear();
        return;
    }
    // For example, a last sample at 172800 s is within 259200 s, so the axis is in hours and ends
    // at 48. A last sample at 432000 s gives days and ends at 5.
    const double lastSecond = curve.back().second;
    // Hours for runs up to three days, days beyond.
    const bool hours = lastSecond <= 3 * 86400.0;
    const double unit = hours ? 3600.0 : 86400.0;
    QList<QPointF> points;
    points.reserve(static_cast<int>(curve.size()));
    for (const CapacitySample &p : curve)
        points.append(QPointF(p.second / unit, p.capacity));
    m_capacitySeries->replace(points);
    // The 1e-6 floor keeps the x range non-empty when the last sample is at second 0.
    const double end = qMax(lastSecond / unit, 1e-6);
    // The stop line is two points at height stop, from 0 to the end of the run.
    m_stopSeries->replace(QList<QPointF>{QPointF(0, stop), QPointF(end, stop)});
    m_axisX->setTitleText(hours ? QStringLiteral("Hours") : QStringLiteral("Days"));
    m_axisX->setRange(0, end);
    m_axisX->applyNiceNumbers();
    // The y axis runs from 0 to 5 % above the larger of the first sample's capacity and the stop
    // level. For example, 2000 mAh and 100 give 2100 before the nice numbers round it.
    m_axisY->setRange(0, qMax(curve.front().capacity, stop) * 1.05);
    m_axisY->applyNiceNumbers();
}

} // namespace trovik
