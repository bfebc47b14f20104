#pragma once
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <limits>

namespace trovik {

// Record layouts of the logger's data memory: 19 data bytes for software below
// "6.0", 23 bytes from "6.0" on.
enum class RecordLayout { Short, Long };

inline constexpr int kShortRecordBytes = 19;
inline constexpr int kLongRecordBytes = 23;
inline constexpr int recordSize(RecordLayout layout)
{
    return layout == RecordLayout::Long ? kLongRecordBytes : kShortRecordBytes;
}

// A fix time that is no date at all (month 0, 31 April, hour 24, ...).
inline constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();

// What one record's bytes mean, as numbers: the one reading of the bytes that
// the export texts and the track are both made from.
struct RecordValues {
    RecordLayout layout = RecordLayout::Short;
    bool status = false; // a device event, not a fix

    // The stamp as recorded (UTC), not checked: month 0 or hour 24 stay as they are.
    int year = 2015;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // Fixes. A coordinate is its degrees and minutes in 1/10000 arc minutes,
    // the unit the logger writes, so the texts keep every digit.
    qint32 latitudeE4Minutes = 0;
    qint32 longitudeE4Minutes = 0;
    bool south = false;
    bool west = false;
    int altitude = 0;   // metres
    int satellites = 0;
    int hdopTenths = 0;
    // Long layout: all of these. Short layout: one of PDOP and speed, one of
    // temperature and time to fix, as the record flags say.
    bool pdopLogged = false;
    int pdopTenths = 0;
    bool speedLogged = false;
    int speedKnots = 0;
    bool temperatureLogged = false;
    int temperature = 0; // degrees C, before the Setup correction
    bool ttfLogged = false;
    int ttf = 0;         // seconds
    bool snrLogged = false;
    int snrAverage = 0;
    int snrMaximum = 0;

    // Device events: the two-letter code and its value byte.
    char code[2] = {0, 0};
    quint8 value = 0;

    double latitude() const { return degrees(latitudeE4Minutes, south); }
    double longitude() const { return degrees(longitudeE4Minutes, west); }
    double speedKmh() const { return speedKnots * 1.852; }

private:
    static double degrees(qint32 e4Minutes, bool negate)
    {
        const double v = double(e4Minutes) / 600000.0;
        return negate ? -v : v;
    }
};

// A short text kept inline, so decoding a record allocates nothing: a download
// of a full logger is a million records.
template <int N>
struct InlineText {
    char chars[N];
    quint8 size = 0;

    void clear() { size = 0; }
    void append(char c)
    {
        if (size < N)
            chars[size++] = c;
    }
    void append(const char *s, int n)
    {
        n = qMin(n, N - size);
        std::memcpy(chars + size, s, size_t(n));
        size = quint8(size + n);
    }
    void append(QByteArrayView v) { append(v.data(), int(v.size())); }
    bool isEmpty() const { return size == 0; }
    QByteArrayView view() const { return QByteArrayView(chars, size); }
    // The texts are ASCII (numbers, dates, fixed messages).
    QString toString() const { return QString::fromLatin1(chars, size); }
};

using FieldText = InlineText<31>;
using MessageText = InlineText<63>;

// One decoded record: its values and the field texts every export format is
// made of. Writers only copy these texts (and, for the byte dump, the raw
// bytes); none of them looks at the record bytes' meaning again.
struct LogRecord {
    RecordLayout layout = RecordLayout::Short;
    bool status = false; // bytes 6..8 = 200, 201, 202: a device event, not a fix
    RecordValues values;

    // The record's data bytes as received; raw[0] is the layout's byte 1.
    quint8 raw[kLongRecordBytes] = {};
    int rawSize = 0;

    // Date and time as shown in CSV and TXT: date form of the options, and for
    // the long layout the time-zone shift.
    FieldText date;
    FieldText time;
    // The record's own UTC date ("2016-03-07") and time, whatever the options
    // say; GPX always writes these.
    FieldText utcDate;
    FieldText utcTime;

    // Position records.
    FieldText latitude;
    FieldText longitude;
    FieldText altitude;
    FieldText satellites;
    FieldText hdop;
    // Long layout: all of these. Short layout: byte 18 is either PDOP or speed
    // and byte 19 either temperature or time to fix, as the two flags say; the
    // other text of each pair stays empty.
    FieldText pdop;
    FieldText temperature;
    FieldText speed;
    FieldText ttf;
    FieldText snrAverage;
    FieldText snrMaximum;
    bool speedLogged = false;       // short layout: byte 18 holds the speed
    bool temperatureLogged = false; // short layout: byte 19 holds the temperature

    // Status records: the event's message (empty for a code the layout does not know).
    MessageText message;

    // The short layout's one column for byte 18 and for byte 19.
    const FieldText &byte18Text() const { return speedLogged ? speed : pdop; }
    const FieldText &byte19Text() const { return temperatureLogged ? temperature : ttf; }
    // GPX writes PDOP whenever the record carries it.
    bool hasPdop() const { return layout == RecordLayout::Long || !speedLogged; }
};

} // namespace trovik
