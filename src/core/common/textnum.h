#pragma once
#include <QByteArray>
#include <QString>

namespace trovik {

// The number at the start of a text, as this program reads every number
// field: leading blanks skipped, optional sign, digits with "." as the
// decimal point, optional exponent; anything else ends the number. Empty or
// non-numeric text is 0.
double leadingNumber(const QString &text);
// True when the text starts with a number at all (used where a non-number is an error).
bool startsWithNumber(const QString &text);

// A number as the fields show it: plain decimal, no leading blank, no
// exponent for ordinary values, no trailing zeros ("65535", "59", "3.92").
inline QString plainNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // never "-0"
    return QString::number(value, 'g', 15);
}

// A number with the sign position in front: one blank before a non-negative
// number, the minus sign otherwise (" 5", "-3").
inline QString signedNumber(double value)
{
    return value < 0 ? plainNumber(value) : QLatin1Char(' ') + plainNumber(value);
}

// Round half to even, the rounding every whole-number conversion of this
// program uses (settings fields, files, time zones).
qint64 roundHalfEven(double value);

// XOR of the byte values of all characters; the check byte of the logger's protocol.
int xor_crc(const QByteArray &bytes);

// Four upper-case hex digits, the way device addresses travel ("1000", "10A0").
QString hexAddress(int address);

} // namespace trovik
