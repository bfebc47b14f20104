/*
 * Converts line settings between "baud,parity,data,stop" text and a LineSettings value, and
 * computes the line time of one character.
 */
#include "link/linesettings.h"

#include <QStringList>

namespace trovik {

bool LineSettings::parse(const QString &text, LineSettings &out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    LineSettings s;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return false;
    const QString p = parts[1].trimmed().toUpper();
    // Exactly one letter of NEOMS after upper-casing, so "n" passes and "NE" does not.
    if (p.size() != 1 || !QStringLiteral("NEOMS").contains(p))
        return false;
    s.parity = p[0].toLatin1();
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        return false;
    s.stopBits = parts[3].trimmed().toDouble(&ok);
    // 1, 1.5 and 2 are exact in binary, so the parsed text compares equal.
    if (!ok || (s.stopBits != 1 && s.stopBits != 1.5 && s.stopBits != 2))
        return false;
    // out changes only on success.
    out = s;
    return true;
}

QString LineSettings::toString() const
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baud)
        .arg(QLatin1Char(parity))
        .arg(dataBits)
        .arg(stopBits);
}

double LineSettings::charMicros() const
{
    const double bits = 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits;
    // For 9600,N,8,1 the bits are 1+8+0+1 = 10, about 1041.7 us per character.
    return bits * 1e6 / baud;
}

} // namespace trovik
