#pragma once
// Firmware images for the bootloader tests: bytes without structure, and the
// 8-bit sum the bootloader checks them by.
#include <QByteArray>

namespace trovik::test {

inline QByteArray firmwareBytes(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((i * 37 + 11) % 255));
    return b;
}

inline int checksumOf(const QByteArray &bytes)
{
    int sum = 0;
    for (char c : bytes)
        sum = (sum + quint8(c)) & 0xFF;
    return sum;
}

} // namespace trovik::test
