#pragma once
#include "operations/numberboxes.h"

#include <QValidator>

class QLineEdit;

namespace trovik {

// What a number box lets the user type or paste: only text the box can hold
// (NumberBoxes), blanks around pasted text dropped. Text the program puts in
// (from the logger, a file, the defaults) is not filtered.
class NumberInput : public QValidator
{
    Q_OBJECT
public:
    NumberInput(NumberBoxes::Form form, QObject *parent) : QValidator(parent), m_form(form) {}

    // Gives the box its number validator when its name is in NumberBoxes' table.
    static void installFor(QLineEdit *edit);

    State validate(QString &input, int &pos) const override;

private:
    NumberBoxes::Form m_form;
};

} // namespace trovik
