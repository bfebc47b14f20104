#pragma once
#include "retrieval/exportoptions.h"
#include "retrieval/logrecord.h"

#include <QString>
#include <QtGlobal>

namespace trovik {

// The logger's record decoders: bytes in, values out (RecordValues), and the
// one formatter that makes every export format's field texts from those
// values; no I/O, no state between records. `bytes` are the record's data bytes with the layout's
// byte 1 at bytes[0] (19 for the short layout, 23 for the long one). The
// options are those in force for this very record.

// The values of a record's bytes; the short layout's two flags say what bytes
// 18 and 19 carry. Every decoder below formats these values.
RecordValues read_record_values(RecordLayout layout, const quint8 *bytes, bool temperature_logged,
                                bool speed_logged);

// The stamp alone (bytes 1..5); the other values stay at their defaults.
RecordValues read_record_stamp(const quint8 *bytes);

// UTC seconds since 1970 of a record's stamp, kNoTime when it names no real
// moment (month 0, 31 April, hour 24, ...).
qint64 stampTime(const RecordValues &values);

// The field texts of `record.values`, the same for every text format: dates
// and times as the options say, the position, the values the record carries
// and a device event's message. The layout is the values' own; the time-zone
// shift applies to the long layout only.
void format_record(LogRecord &record, const ExportOptions &options);

// Bytes to values to texts in one call (the raw bytes are kept for the byte
// dump). Software below "6.0". The two flags say what bytes 18 and 19 carry (block A
// byte 11 bits 4 and 3). Times stay UTC: the time-zone option does not apply.
void decode_short_record(const quint8 *bytes, bool temperature_logged, bool speed_logged,
                         const ExportOptions &options, LogRecord &record);

// Software "6.0" and later: all values, and the optional time-zone shift.
void decode_long_record(const quint8 *bytes, const ExportOptions &options, LogRecord &record);

// The one to call when the layout is a run value.
void decode_record(RecordLayout layout, const quint8 *bytes, bool temperature_logged,
                   bool speed_logged, const ExportOptions &options, LogRecord &record);

// 1 for a leap year of the Gregorian calendar, else 0.
int is_leap_year(int year);

// Days of a month (1..12) of year 2000 + yy; any other month counts 30, so a
// damaged month still gives a day count.
int monthLength(int month, int yy);

// True when bytes 6..8 mark a device event instead of a fix.
inline bool isStatusRecord(const quint8 *bytes)
{
    return bytes[5] == 200 && bytes[6] == 201 && bytes[7] == 202;
}

// The other way round, for files read back: the event code and value of a
// status message as the decoders write it ("Battery Voltage =  3.92V" gives
// "BV" and 200); false for a text that is no such message.
bool statusFromMessage(const QString &message, char code[2], quint8 &value);

// Erased memory (every byte 0x00 or 0xFF) is no record at all.
bool isEmptyRecord(const quint8 *bytes, int size);

} // namespace trovik
