/*
 * Defines the main-window controls that the battery simulator reads, each with a fixed default:
 * four checkboxes, three text fields, and a row of buttons built by index.
 */
#include "fakes/simulatorsettings.h"

namespace trovik::test {

void defineSimulatorSettings(ControlModel &m)
{
    using K = ControlModel::Kind;
    m.define(QStringLiteral("Check_3D"), K::Check, QStringLiteral("3D Lock required"), 1);
    m.define(QStringLiteral("Check_LED"), K::Check, QStringLiteral("LED lights disabled"), 0);
    m.define(QStringLiteral("Check_Schedul"), K::Check, QStringLiteral("Enable Scheduler"), 0);
    m.define(QStringLiteral("Check_Sync"), K::Check, QStringLiteral("Synchronous Mode"), 0);
    m.define(QStringLiteral("Text_T_A"), K::Text, QStringLiteral("60"));
    m.define(QStringLiteral("Text_T_B"), K::Text, QStringLiteral("300"));
    m.define(QStringLiteral("Text_Delay"), K::Text, QStringLiteral("0"));
    // Defines 168 buttons, named from "Command1" with indexes 0 to 167 through ControlModel::item,
    // each starting with the text "A".
    for (int i = 0; i < 168; ++i)
        m.define(ControlModel::item(QStringLiteral("Command1"), i), K::Button, QStringLiteral("A"));
}

} // namespace trovik::test
