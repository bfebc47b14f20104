#pragma once
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <cstring>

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

// One decoded record: the field texts every export format is made of. Writers
// only copy these texts (and, for the byte dump, the raw bytes); none of them
// looks at the record bytes' meaning again.
struct LogRecord {
    RecordLayout layout = RecordLayout::Short;
    bool status = false; // bytes 6..8 = 200, 201, 202: a device event, not a fix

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
