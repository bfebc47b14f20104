/*
 * Attaches and runs the number validator: installFor gives each line edit that NumberBoxes names a
 * form at most one NumberInput, and validate accepts only text that form can hold, trimming
 * surrounding blanks first.
 */
#include "ui/numberinput.h"

#include <QLineEdit>

namespace trovik {

void NumberInput::installFor(QLineEdit *edit)
{
    const NumberBoxes::Form form = NumberBoxes::form(edit->objectName());
    if (form != NumberBoxes::Form::None && !qobject_cast<const NumberInput *>(edit->validator()))
        edit->setValidator(new NumberInput(form, edit));
}

QValidator::State NumberInput::validate(QString &input, int &pos) const
{
    if (NumberBoxes::canHold(input, m_form))
        return Acceptable;
    // Pasted with blanks around it (" 120 "): the number alone.
    const QString trimmed = input.trimmed();
    if (trimmed != input && NumberBoxes::canHold(trimmed, m_form)) {
        // Shifts the cursor left by the blanks removed: "  12" with the cursor at 4 becomes "12"
        // with the cursor at 2.
        const int lead = int(input.indexOf(trimmed.isEmpty() ? QString() : trimmed.left(1)));
        pos = qBound(0, pos - qMax(0, lead), int(trimmed.size()));
        input = trimmed;
        return Acceptable;
    }
    return Invalid;
}

} // namespace trovik
