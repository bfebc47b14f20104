/*
 * Builds a SimInputs from two control models, the main window and the estimate dialog. Three
 * lookups treat a control that a model lacks as empty text, 0.0 or 0. readSimInputs fills the
 * estimate part first through readEstimateInputs, then the switches, intervals and grid from the
 * main window.
 */
#include "operations/controls/siminputcontrols.h"

#include "operations/controlmodel.h"

namespace trovik {

namespace {

QString textOf(const ControlModel &m, const QString &name)
{
    return m.has(name) ? m.text(name) : QString();
}

double numberOf(const ControlModel &m, const QString &name)
{
    return m.has(name) ? m.number(name) : 0.0;
}

int valueOf(const ControlModel &m, const QString &name)
{
    return m.has(name) ? m.value(name) : 0;
}

} // namespace

void readEstimateInputs(const ControlModel &estimate, SimInputs &in)
{
    in.nominal_capacity = numberOf(estimate, QStringLiteral("Text_Capa"));
    const int condition = estimate.selected(QStringLiteral("Option1"));
    // Only selections 1 to 4 pass. Any other, such as 5 or -1, becomes 0.
    in.condition = condition >= 1 && condition <= 4 ? condition : 0;
    in.custom_ttf = numberOf(estimate, QStringLiteral("Text_TTF"));
    const int temperature = estimate.selected(QStringLiteral("Option2"));
    in.temperature = temperature == 1 || temperature == 2 ? temperature : 0;
}

SimInputs readSimInputs(const ControlModel &hauptform, const ControlModel &estimate)
{
    SimInputs in;
    readEstimateInputs(estimate, in);
    in.require_3d = valueOf(hauptform, QStringLiteral("Check_3D")) != 0;
    // Only a value of exactly 1 sets led_disabled and sync, while 3D and the scheduler take any
    // non-zero value: a value of 2 sets those two but not these.
    in.led_disabled = valueOf(hauptform, QStringLiteral("Check_LED")) == 1;
    in.scheduler = valueOf(hauptform, QStringLiteral("Check_Schedul")) != 0;
    in.sync = valueOf(hauptform, QStringLiteral("Check_Sync")) == 1;
    in.interval_a = numberOf(hauptform, QStringLiteral("Text_T_A"));
    in.interval_b = numberOf(hauptform, QStringLiteral("Text_T_B"));
    in.delay = numberOf(hauptform, QStringLiteral("Text_Delay"));
    for (int i = 0; i < 168; ++i) {
        const QString caption = textOf(hauptform, ControlModel::item(QStringLiteral("Command1"), i));
        // Any caption other than exactly "A" or "B", an empty one included, becomes '-'.
        in.grid[i] = caption == QLatin1String("A") ? 'A' : caption == QLatin1String("B") ? 'B' : '-';
    }
    return in;
}

} // namespace trovik
