#pragma once
#include <QByteArray>
#include <QVector>

namespace trovik::emu {

// One character as a receiving UART decodes it.
struct UartChar {
    quint8 byte = 0;
    bool framingError = false; // stop bit read as 0
};

// What a UART at `rxBaud` makes of one 8N1 frame sent at `txBaud` on an
// otherwise idle line: the byte itself when the rates match, otherwise the
// garbage a real receiver samples (possibly nothing, possibly several chars).
QVector<UartChar> decodeFrame(quint8 byte, int txBaud, int rxBaud);

// Microseconds one 8N1 character (10 bits) occupies on the line.
inline double charMicros(int baud) { return 10.0 * 1e6 / baud; }

} // namespace trovik::emu
