#include "common/textnum.h"

#include <cmath>
#include <limits>

namespace trovik {

namespace {
// Length of the numeric prefix starting at pos (after blanks), 0 when none.
int numericPrefix(const QString &text, int &start)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) { ++i; ++digits; }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) { ++i; ++digits; }
    }
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        int expDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) { ++j; ++expDigits; }
        if (expDigits > 0)
            i = j;
    }
    return i - start;
}
} // namespace

double leadingNumber(const QString &text)
{
    int start = 0;
    const int len = numericPrefix(text, start);
    if (len == 0)
        return 0.0;
    bool ok = false;
    const double v = text.mid(start, len).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

bool startsWithNumber(const QString &text)
{
    int start = 0;
    return numericPrefix(text, start) > 0;
}

qint64 roundHalfEven(double value)
{
    const double r = std::nearbyint(value); // default rounding mode is to-nearest-even
    // Texts from files and the logger can hold any number ("1e308"); turning
    // one beyond the 64-bit range into an integer is undefined, so it
    // saturates instead (and not-a-number counts as 0).
    if (std::isnan(r))
        return 0;
    if (r >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (r < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

int xor_crc(const QByteArray &bytes)
{
    int crc = 0;
    for (char c : bytes)
        crc ^= static_cast<unsigned char>(c);
    return crc;
}

QString hexAddress(int address)
{
    return QStringLiteral("%1").arg(address & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace trovik
