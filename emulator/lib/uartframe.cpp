#include "uartframe.h"

#include <cmath>

namespace trovik::emu {

namespace {
// Line level of a single frame at time t (in transmitter bit times): idle
// high, start bit low, eight data bits LSB first, stop bit high.
int level(quint8 byte, double bit)
{
    if (bit < 0 || bit >= 10)
        return 1;
    const int i = static_cast<int>(std::floor(bit));
    if (i == 0)
        return 0;
    if (i <= 8)
        return (byte >> (i - 1)) & 1;
    return 1;
}
} // namespace

QVector<UartChar> decodeFrame(quint8 byte, int txBaud, int rxBaud)
{
    if (txBaud == rxBaud)
        return {UartChar{byte, false}};
    // Everything in transmitter bit times; one receiver bit lasts `r` of them.
    const double r = static_cast<double>(txBaud) / rxBaud;
    QVector<UartChar> out;
    double t = 0;
    while (t < 10) {
        // Next falling edge at or after t (edges sit on transmitter bit boundaries).
        double edge = -1;
        for (int b = static_cast<int>(std::ceil(t)); b < 10; ++b) {
            if (level(byte, b) == 0 && level(byte, b - 1e-9) == 1) {
                edge = b;
                break;
            }
        }
        if (edge < 0)
            break;
        // A start bit must still be low at its middle, else it was a glitch.
        if (level(byte, edge + 0.5 * r) != 0) {
            t = edge + 1;
            continue;
        }
        UartChar c;
        for (int k = 0; k < 8; ++k)
            c.byte |= static_cast<quint8>(level(byte, edge + (1.5 + k) * r) << k);
        c.framingError = level(byte, edge + 9.5 * r) == 0;
        out.append(c);
        t = edge + 9.5 * r;
    }
    return out;
}

} // namespace trovik::emu
