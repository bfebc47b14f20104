#pragma once
#include <QString>

namespace trovik {

// The text boxes that hold a number, by control name, and what each may hold.
// The windows let only such text be typed or pasted into them; values from
// the logger and from files keep their own rules and are not filtered, so
// the settings file view uses the same table to point out a value that is
// not a number.
class NumberBoxes
{
public:
    enum class Form {
        None,         // not a number box
        Whole,        // digits only
        SignedWhole,  // digits with a sign in front (time zone)
        Decimal,      // digits with one "." (volts, degrees, capacity)
        SignedDecimal // a sign, digits and one "." (temperature correction)
    };

    // The form of a box by its control name (the same in every window).
    static Form form(const QString &control);

    // True when the whole text, blanks around it allowed, is a number of the form.
    static bool isNumber(const QString &text, Form form);
    // True when the text may stand in the box while the user types: a number of
    // the form or the start of one ("", "-", "3."); no blanks.
    static bool canHold(const QString &text, Form form);
    // The pattern of canHold, for validators of the windows.
    static QString typingPattern(Form form);
};

} // namespace trovik
