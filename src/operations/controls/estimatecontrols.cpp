/*
 * Fills the battery simulator's model with its labels, inputs and buttons and their start-up
 * presets, in the order the model will later list them. "Option3" is defined as a single option
 * item rather than through defineOptions, so it has no item count and selected("Option3") reports
 * -1 even though its value is 1.
 */
#include "operations/controls/estimatecontrols.h"

#include "operations/controlmodel.h"
#include "simulator/batterymodel.h"

namespace trovik {

void defineEstimateControls(ControlModel &m)
{
    using K = ControlModel::Kind;
    m.define(QStringLiteral("Label1"), K::Label, QStringLiteral("Capacity (nominal)"));
    m.define(QStringLiteral("Text_Capa"), K::Text, QStringLiteral("450"));
    m.define(QStringLiteral("Label2"), K::Label, QStringLiteral("mAh"));
    m.define(QStringLiteral("Option3"), K::Option, QStringLiteral("Lithium Polymer"), 1);

    // Index 4, "Custom TTF:", is the choice that goes with the "Text_TTF" seconds field defined
    // next; item 0 starts selected.
    m.defineOptions(QStringLiteral("Option1"),
                    {QStringLiteral("Perfect (open sky all time)"),
                     QStringLiteral("Good (few obstructions)"),
                     QStringLiteral("Ok (massive obstructions, dropouts expected)"),
                     QStringLiteral("Poor (only occasional sat signals)"),
                     QStringLiteral("Custom TTF:")},
                    0);
    m.define(QStringLiteral("Text_TTF"), K::Text, QStringLiteral("10"));
    m.define(QStringLiteral("Label3"), K::Label, QStringLiteral("seconds"));

    m.defineOptions(QStringLiteral("Option2"),
                    {QStringLiteral("Always above freezing temperature"),
                     QStringLiteral("Occasional below freezing"),
                     QStringLiteral("Always below freezing temperature")},
                    0);

    m.define(QStringLiteral("Check_Show"), K::Check, QStringLiteral("Show realtime (slow)"), 0);
    m.define(QStringLiteral("Label_Time"), K::Label, QStringLiteral("Time:"));
    m.define(QStringLiteral("Label_Capa"), K::Label, QStringLiteral("Capacity:"));
    m.define(QStringLiteral("Label_pos"), K::Label, QStringLiteral("Positions:"));
    // The note label takes its caption from simNoteText() of the battery model rather than from a
    // literal.
    m.define(QStringLiteral("Label_message"), K::Label, simNoteText());
    m.define(QStringLiteral("Command1"), K::Button, QStringLiteral("Start"));
    m.define(QStringLiteral("Command2"), K::Button, QStringLiteral("Close"));
}

} // namespace trovik
