#pragma once
#include <QString>

namespace trovik {

// Line settings in the form the program has always used: "9600,N,8,1"
// (baud, parity letter N/E/O/M/S, data bits 5..8, stop bits 1, 1.5 or 2).
struct LineSettings {
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    double stopBits = 1;

    // False (and the defaults untouched in `out`) when the text is malformed.
    static bool parse(const QString &text, LineSettings &out);
    QString toString() const;
    // Line time of one character in microseconds: start, data, parity, stop bits.
    double charMicros() const;
};

} // namespace trovik
