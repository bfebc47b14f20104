#pragma once
#include <QString>

namespace trovik {

// A number as the settings fields show it: plain decimal, no leading blank, no
// exponent and no trailing zeros ("65535", "59", "3.92").
inline QString plainNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // never "-0"
    return QString::number(value, 'g', 15);
}

} // namespace trovik
