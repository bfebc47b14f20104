#include "device/firmwareversion.h"

#include <algorithm>

namespace trovik {

namespace {

// Reads the digits at `at`; -1 when there are none. Stops short of an
// overflow: no logger reports a version with more than a few digits.
int readNumber(QStringView text, qsizetype &at)
{
    int value = -1;
    while (at < text.size() && text[at].isDigit() && text[at].unicode() < 128) {
        const int digit = text[at].unicode() - '0';
        if (value > 99999)
            return -1;
        value = (value < 0 ? 0 : value * 10) + digit;
        ++at;
    }
    return value;
}

} // namespace

FirmwareVersion FirmwareVersion::fromText(const QString &whole)
{
    const QStringView text = QStringView(whole).trimmed();
    qsizetype at = 0;
    const int major = readNumber(text, at);
    if (major < 0)
        return {};
    int minor = 0;
    if (at < text.size() && text[at] == QLatin1Char('.')) {
        ++at;
        minor = std::max(0, readNumber(text, at));
    }
    return {major, minor};
}

FirmwareVersion FirmwareVersion::fromIdentityByte(int value)
{
    value = std::max(0, value);
    if (value < 10)
        return {value, 0};
    return {value / 10, value % 10};
}

QString FirmwareVersion::text() const
{
    return QString::number(m_major) + QLatin1Char('.') + QString::number(m_minor);
}

} // namespace trovik
