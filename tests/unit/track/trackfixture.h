/*
 * Builds raw logger records byte by byte so that track tests can feed Track::fromRecords known
 * positions, times and device events. fixRecord and statusRecord each start from a zeroed record
 * of recordSize(layout) bytes, write the five-byte stamp with putStamp and then fill in their own
 * fields. trackOf joins such records into one buffer and decodes it, so every record given to it
 * must use the layout it is passed.
 */
#pragma once
// Records for track tests, written field by field.
#include "retrieval/logrecord.h"
#include "track/track.h"

#include <QByteArray>
#include <QList>

#include <cmath>

namespace trovik::test {

struct Stamp {
    int year = 2016, month = 3, day = 7, hour = 10, minute = 0, second = 0;
};

inline void putStamp(QByteArray &r, const Stamp &s)
{
    // The year counts from 2015 in the high nibble and the month sits in the low one: 2016-03
    // gives 1 << 4 | 3 = 19.
    r[0] = char((s.year - 2015) << 4 | s.month);
    r[1] = char(s.day);
    r[2] = char(s.hour);
    r[3] = char(s.minute);
    r[4] = char(s.second);
}

// Degrees as the logger stores them: degrees, whole minutes, 4 minute decimals.
inline void putAngle(QByteArray &r, int at, double value)
{
    const double a = std::fabs(value);
    const int deg = int(a);
    // For 48.5 this gives 0.5 * 600000 = 300000, stored as 30, 0, 0. The sign is not stored here;
    // it goes into byte 16.
    const long frac = std::lround((a - deg) * 600000.0); // 1/10000 minutes
    r[at] = char(deg);
    r[at + 1] = char(frac / 10000);
    r[at + 2] = char(frac / 100 % 100);
    r[at + 3] = char(frac % 100);
}

inline QByteArray fixRecord(const Stamp &s, double lat, double lon, int altitude = 0, int knots = 0,
                            RecordLayout layout = RecordLayout::Long)
{
    QByteArray r(recordSize(layout), char(0));
    putStamp(r, s);
    putAngle(r, 5, lat);
    putAngle(r, 9, lon);
    // The altitude is halved, offset by 32768 and stored big-endian: 400 gives 32968.
    const int alt = altitude / 2 + 32768;
    r[13] = char(alt >> 8);
    r[14] = char(alt & 0xFF);
    r[15] = 12;
    // Bit 1 marks a southern latitude and bit 0 a western longitude.
    r[16] = char(7 << 2 | (lat < 0 ? 2 : 0) | (lon < 0 ? 1 : 0));
    if (layout == RecordLayout::Long) {
        r[17] = 21;
        r[18] = char(128 + 20);
        r[19] = char(knots);
        r[20] = 30;
        r[21] = 35;
        r[22] = 40;
    } else {
        r[17] = char(knots);
        r[18] = 30;
    }
    return r;
}

inline QByteArray statusRecord(const Stamp &s, const char *code, int value = 0,
                               RecordLayout layout = RecordLayout::Long)
{
    QByteArray r(recordSize(layout), char(0));
    putStamp(r, s);
    r[5] = char(200);
    r[6] = char(201);
    r[7] = char(202);
    // code must hold at least two characters; only the first two are copied.
    r[8] = code[0];
    r[9] = code[1];
    r[10] = char(value);
    return r;
}

inline Track trackOf(const QList<QByteArray> &records, RecordLayout layout = RecordLayout::Long,
                     bool speedLogged = false)
{
    QByteArray all;
    for (const QByteArray &r : records)
        all += r;
    // The record count is the byte total divided by one record's size, so records of another
    // layout would be cut into the wrong pieces.
    return Track::fromRecords(layout, speedLogged, false,
                              reinterpret_cast<const quint8 *>(all.constData()),
                              all.size() / recordSize(layout));
}

} // namespace trovik::test
