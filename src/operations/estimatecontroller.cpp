#include "operations/estimatecontroller.h"
#include "operations/controls/siminputcontrols.h"

#include "operations/controlmodel.h"
#include "operations/prompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace trovik {

namespace {
// Simulated seconds between two looks at the clock: well under a millisecond.
constexpr qint32 kChunkSeconds = 1 << 15;

const QString kTextCapa = QStringLiteral("Text_Capa");
const QString kLabelTime = QStringLiteral("Label_Time");
const QString kLabelCapa = QStringLiteral("Label_Capa");
const QString kLabelPos = QStringLiteral("Label_pos");
const QString kLabelMessage = QStringLiteral("Label_message");
const QString kCheckShow = QStringLiteral("Check_Show");
} // namespace

EstimateController::EstimateController(ControlModel &hauptform, ControlModel &estimate,
                                       Prompts &prompts, std::function<void(bool)> setMainWindowEnabled)
    : m_main(hauptform), m_est(estimate), m_prompts(prompts),
      m_setMainEnabled(std::move(setMainWindowEnabled))
{
}

EstimateController::~EstimateController()
{
    // A run still on the stack below us must not touch this object again.
    *m_alive = false;
}

void EstimateController::open()
{
    m_est.setText(kLabelTime, QString());
    m_est.setText(kLabelCapa, QString());
    m_est.setText(kLabelPos, QString());
    if (m_setMainEnabled)
        m_setMainEnabled(false);
}

void EstimateController::setInputsEnabled(bool on)
{
    m_est.setEnabled(QStringLiteral("Command1"), on);
    m_est.setEnabled(kTextCapa, on);
    for (int i = 0; i < 5; ++i)
        m_est.setEnabled(ControlModel::item(QStringLiteral("Option1"), i), on);
    for (int i = 0; i < 3; ++i)
        m_est.setEnabled(ControlModel::item(QStringLiteral("Option2"), i), on);
    m_est.setEnabled(QStringLiteral("Option3"), on);
}

void EstimateController::writeResults(const SimState &s)
{
    m_est.setText(kLabelTime, simTimeText(s.sim_seconds));
    m_est.setText(kLabelCapa, simCapacityText(s.remaining_capacity));
    m_est.setText(kLabelPos, simPositionsText(s.positions));
}

// What the labels hold after the seconds run since the last slice: a race
// warning raised in any of them, and in realtime mode the results and the
// TTF of the last one, which replace the warning as they did every second.
void EstimateController::publish(BatterySimulation &sim)
{
    const RaceWarning w = sim.takeWarning();
    if (w != RaceWarning::None)
        m_est.setText(kLabelMessage, raceWarningText(w));
    if (m_est.checked(kCheckShow)) {
        const SimState &s = sim.state();
        writeResults(s);
        m_est.setText(kLabelMessage, simTtfText(s.fix_ttf, s.cold_start));
    }
}

bool EstimateController::Command1_Click()
{
    if (m_sim)
        return true;
    setInputsEnabled(false);
    m_est.setText(kLabelTime, QStringLiteral("Calculation in progress..."));
    m_est.setText(kLabelCapa, QString());
    m_est.setText(kLabelPos, QString());
    m_est.setText(kLabelMessage, simNoteText());

    const double nominal = m_est.number(kTextCapa);
    if (!capacityAccepted(nominal)) {
        m_curve.clear();
        m_prompts.message(QStringLiteral("Invalid battery capacity value"));
        setInputsEnabled(true);
        return true;
    }

    BatterySimulation sim(readSimInputs(m_main, m_est));
    m_sim = &sim;
    const std::shared_ptr<bool> alive = m_alive;
    QElapsedTimer clock;
    clock.start();
    // The first events wait one slice too: a run shorter than that never
    // stops to repaint the dialog.
    qint64 lastEvents = 0;
    while (true) {
        if (clock.elapsed() - lastEvents >= m_sliceMs) {
            publish(sim);
            if (m_pump) {
                const std::function<void()> pump = m_pump; // outlives us if we are destroyed
                pump();
            } else {
                QCoreApplication::processEvents();
            }
            if (!*alive)
                return false;
            lastEvents = clock.elapsed();
            // Text_TTF stays editable during a run; every new acquisition reads it.
            sim.setCustomTtf(m_est.number(QStringLiteral("Text_TTF")));
        }
        if (!sim.advance(kChunkSeconds))
            break;
    }
    publish(sim);
    if (!m_est.checked(kCheckShow))
        writeResults(sim.state());
    m_curve = sim.curve();
    m_stopLevel = sim.stopLevel();
    m_sim = nullptr;
    setInputsEnabled(true);
    return true;
}

void EstimateController::Command2_Click()
{
    if (m_sim)
        m_sim->zeroCapacity();
    m_est.setText(kLabelMessage, simNoteText());
    if (m_setMainEnabled)
        m_setMainEnabled(true);
}

} // namespace trovik
