/*
 * Turns a record's raw bytes into RecordValues and those values into the text fields every export
 * shares. readValues unpacks the stamp, the position and the layout's optional values;
 * format_record then writes dates, times and field texts into the LogRecord, clearing what the
 * previous record left, because one LogRecord is reused. Number texts are built by hand from a
 * two-digit table. The status message tables serve both ways: putMessage writes the text of an
 * event code, and statusFromMessage reads code and value back from such a text.
 */
#include "retrieval/recorddecoder.h"

#include "common/textnum.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace trovik {

namespace {

// "00" to "99": two digits per step keeps number texts cheap.
struct DigitPairs {
    char pair[200];
    // pair[2*i] and pair[2*i+1] hold the tens and units digit of i, so 7 gives "07" and 42 gives
    // "42".
    constexpr DigitPairs() : pair()
    {
        for (int i = 0; i < 100; ++i) {
            pair[2 * i] = char('0' + i / 10);
            pair[2 * i + 1] = char('0' + i % 10);
        }
    }
};
constexpr DigitPairs kDigits;

// Plain decimal, sign when negative.
template <int N>
void putInt(InlineText<N> &t, qint64 v)
{
    char buf[24];
    int n = 24;
    // Negating through the unsigned type also covers the most negative qint64, which has no
    // positive counterpart.
    quint64 u = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    // Digits are filled from the end of buf two at a time; 24 bytes cover 19 digits and a sign.
    while (u >= 100) {
        n -= 2;
        std::memcpy(buf + n, kDigits.pair + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        n -= 2;
        std::memcpy(buf + n, kDigits.pair + 2 * u, 2);
    } else {
        buf[--n] = char('0' + u);
    }
    if (v < 0)
        buf[--n] = '-';
    t.append(buf + n, 24 - n);
}

// At least two digits ("07"); larger values as they are.
void put2(FieldText &t, int v)
{
    // Values outside 0..99, such as 123 or -1, fall back to putInt with no padding.
    if (v >= 0 && v < 100)
        t.append(kDigits.pair + 2 * v, 2);
    else
        putInt(t, v);
}

// Decimal text of a double: up to 15 significant digits, trailing zeros
// dropped, "." as the point whatever the locale.
void putDouble(FieldText &t, double v)
{
    // Whole numbers below 1e15 go through putInt, so 3.0 prints as "3"; others use 15 significant
    // digits, so 2 × 1.852 prints as "3.704".
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        putInt(t, qint64(v));
        return;
    }
    t.append(QByteArray::number(v, 'g', 15));
}

// Speed texts of all byte values: knots x 1.852 is the same for every record.
struct SpeedTable {
    FieldText text[256];
    SpeedTable()
    {
        // Built once, on the first call of speedTable; format_record copies the entry for a speed
        // byte instead of formatting it again.
        for (int b = 0; b < 256; ++b)
            putDouble(text[b], b * 1.852);
    }
};
const SpeedTable &speedTable()
{
    static const SpeedTable table;
    return table;
}

// Byte / 10 with one decimal: 0 -> "0.0", 123 -> "12.3".
void putTenths(FieldText &t, int b)
{
    // Example: 5 gives 0, then "." and 5, so "0.5".
    putInt(t, b / 10);
    t.append('.');
    t.append(char('0' + b % 10));
}

// Degrees + minutes / 60 from 1/10000 arc minutes, with up to seven decimals.
// In units of 1e-7 degrees the value is
// total * 50 / 3 with total in 1/10000 minutes, so it never sits on a rounding
// tie and whole-number arithmetic gives the exact digits. A whole value keeps
// its point ("48.").
void putCoordinate(FieldText &t, qint64 total, bool negate)
{
    // Adding 1 before dividing by 3 rounds to nearest: remainders 0 and 1 round down, 2 rounds up.
    // Example: 48° 30.5000' is 29105000, and (29105000 × 50 + 1) / 3 is 485083333, written
    // "48.5083333".
    const qint64 q = (total * 50 + 1) / 3;
    // No sign on a zero value, so 0 never prints as "-0.".
    if (negate && q != 0)
        t.append('-');
    putInt(t, q / 10000000);
    t.append('.');
    qint64 frac = q % 10000000;
    if (frac == 0)
        return;
    char digits[7];
    for (int i = 6; i >= 0; --i) {
        digits[i] = char('0' + frac % 10);
        frac /= 10;
    }
    int n = 7;
    // Trailing zeros of the fraction are dropped; frac is non-zero here, so at least one digit
    // stays.
    while (digits[n - 1] == '0')
        --n;
    t.append(digits, n);
}

void putTemperature(FieldText &t, int degrees, double correction)
{
    putDouble(t, double(degrees) + correction);
}

struct Stamp {
    int yy, month, day, hour, minute, second;
};

Stamp stampOf(const RecordValues &v)
{
    // The year is kept as an offset from 2000, matching monthLength and the "20" that putIsoDate
    // writes in front.
    return {v.year - 2000, v.month, v.day, v.hour, v.minute, v.second};
}

// Whole hours added to the stamp, with one carry into day, month and year.
void shiftHours(Stamp &s, int offset)
{
    // With one carry each way the result is valid only while hour plus offset stays within
    // -24..47. Example: 2020-12-31 23h plus 2 gives 01h on 2021-01-01; 2021-03-01 00h minus 1
    // gives 23h on 2021-02-28.
    s.hour += offset;
    if (offset >= 0) {
        if (s.hour > 23) {
            s.hour -= 24;
            s.day += 1;
            if (s.day > monthLength(s.month, s.yy)) {
                s.day = 1;
                s.month += 1;
                if (s.month > 12) {
                    s.month = 1;
                    s.yy += 1;
                }
            }
        }
    } else if (s.hour < 0) {
        s.hour += 24;
        s.day -= 1;
        if (s.day < 1) {
            s.month -= 1;
            if (s.month < 1) {
                s.month = 12;
                s.yy -= 1;
            }
            s.day = monthLength(s.month, s.yy);
        }
    }
}

void putIsoDate(FieldText &t, const Stamp &s)
{
    t.append("20", 2);
    put2(t, s.yy);
    t.append('-');
    put2(t, s.month);
    t.append('-');
    put2(t, s.day);
}

void putTime(FieldText &t, const Stamp &s)
{
    put2(t, s.hour);
    t.append(':');
    put2(t, s.minute);
    t.append(':');
    put2(t, s.second);
}

void putDates(LogRecord &r, const Stamp &utc, const Stamp &shown, bool ymd)
{
    // The UTC fields always take the unshifted stamp; only date and time follow the time-zone
    // shift.
    r.utcDate.clear();
    putIsoDate(r.utcDate, utc);
    r.utcTime.clear();
    putTime(r.utcTime, utc);
    r.date.clear();
    if (ymd) {
        putIsoDate(r.date, shown);
    } else {
        // Without ymd the date reads month/day/year, e.g. 07/14/2020.
        put2(r.date, shown.month);
        r.date.append('/');
        put2(r.date, shown.day);
        r.date.append("/20", 3);
        put2(r.date, shown.yy);
    }
    r.time.clear();
    putTime(r.time, shown);
}

// Status messages by event code. A value is written with the sign position
// of a non-negative number: one blank in front.
enum class Value { None, Volts, Number };
struct StatusText {
    char code[3];
    const char *prefix;
    Value value;
    const char *suffix;
};
const StatusText kShortMessages[] = {
    {"ON", "Switch ON manually", Value::None, ""},
    {"OF", "Switch OFF manually", Value::None, ""},
    {"BL", "Low battery shutdown", Value::None, ""},
    {"BH", "Restart after low battery", Value::None, ""},
    {"BO", "Enter Blackout period", Value::None, ""},
    {"NP", "No position found", Value::None, ""},
    {"GO", "GPS ON", Value::None, ""},
    {"BV", "Battery Voltage = ", Value::Volts, "V"},
    {"VI", "Vibration Counter = ", Value::Number, ""},
};
const StatusText kLongMessages[] = {
    {"ON", "Switch ON manually", Value::None, ""},
    {"OF", "Switch OFF manually", Value::None, ""},
    {"BL", "Low battery shutdown (", Value::Volts, "V)"},
    {"BH", "Restart after low battery (", Value::Volts, "V)"},
    {"BO", "Enter Blackout period", Value::None, ""},
    {"NP", "No position found", Value::None, ""},
    {"GO", "GPS ON", Value::None, ""},
    {"BV", "Battery Voltage = ", Value::Volts, "V"},
    {"VA", "Vibration Counter = ", Value::Number, ""},
    {"PR", "Problem Flag = ", Value::Number, ""},
};

template <size_t N>
bool matchMessage(const QString &message, const StatusText (&table)[N], char code[2], quint8 &value)
{
    // The prefix is trimmed like the text, so "Battery Voltage = " compares as "Battery Voltage
    // =", and the value is whatever lies between prefix and suffix.
    const QString text = message.trimmed();
    for (const StatusText &m : table) {
        const QString prefix = QLatin1String(m.prefix).trimmed();
        const QString suffix = QLatin1String(m.suffix);
        if (m.value == Value::None) {
            if (text != prefix)
                continue;
            value = 0;
        } else {
            if (!text.startsWith(prefix) || !text.endsWith(suffix))
                continue;
            bool ok = false;
            const double v = text.mid(prefix.size(), text.size() - prefix.size() - suffix.size()).trimmed().toDouble(&ok);
            if (!ok)
                continue;
            // A volts value goes back to its byte as v / 5 × 255: 3.92 gives 199.92, rounded to
            // 200; results outside 0..255 are clamped.
            const qint64 b = roundHalfEven(m.value == Value::Volts ? v / 5.0 * 255.0 : v);
            value = quint8(std::clamp<qint64>(b, 0, 255));
        }
        code[0] = m.code[0];
        code[1] = m.code[1];
        return true;
    }
    return false;
}

// byte / 255 x 2.5 x 2 volts, rounded to two decimals (ties to even).
void putVolts(MessageText &t, int b)
{
    // Example: 200 / 255 × 500 is 392.16, so 392 cents and "3.92"; 255 gives 500 cents and just
    // "5".
    const qint64 cents = roundHalfEven(double(b) / 255.0 * 2.5 * 2.0 * 100.0);
    putInt(t, cents / 100);
    const int c = int(cents % 100);
    // A zero second decimal is dropped: 90 cents writes ".9".
    if (c != 0) {
        t.append('.');
        t.append(char('0' + c / 10));
        if (c % 10 != 0)
            t.append(char('0' + c % 10));
    }
}

template <size_t N>
void putMessage(MessageText &t, const StatusText (&table)[N], const RecordValues &v)
{
    t.clear();
    // An event code missing from the table leaves the message empty.
    for (const StatusText &m : table) {
        if (v.code[0] != m.code[0] || v.code[1] != m.code[1])
            continue;
        t.append(m.prefix, int(qstrlen(m.prefix)));
        if (m.value != Value::None) {
            t.append(' ');
            if (m.value == Value::Volts)
                putVolts(t, v.value);
            else
                putInt(t, v.value);
        }
        t.append(m.suffix, int(qstrlen(m.suffix)));
        return;
    }
}

// The position texts, the same in both layouts.
void putPosition(LogRecord &r, const RecordValues &v)
{
    putCoordinate(r.latitude, v.latitudeE4Minutes, v.south);
    putCoordinate(r.longitude, v.longitudeE4Minutes, v.west);
    putInt(r.altitude, v.altitude);
    putInt(r.satellites, v.satellites);
    putTenths(r.hdop, v.hdopTenths);
}

// Degrees and minutes (integer byte, then the last two decimal digits of two
// bytes) in 1/10000 arc minutes.
qint32 e4Minutes(const quint8 *b)
{
    // Example: bytes 48, 30, 50, 0 give 48 × 600000 + 30 × 10000 + 5000 = 29105000, that is 48°
    // 30.5000'.
    return qint32(b[0]) * 600000 + qint32(b[1]) * 10000 + (b[2] % 100) * 100 + (b[3] % 100);
}

void clearValues(LogRecord &r)
{
    // Every optional field is emptied, so format_record fills only what this record carries.
    for (FieldText *t : {&r.latitude, &r.longitude, &r.altitude, &r.satellites, &r.hdop, &r.pdop,
                         &r.temperature, &r.speed, &r.ttf, &r.snrAverage, &r.snrMaximum})
        t->clear();
    r.message.clear();
}

void readStamp(const quint8 *b, RecordValues &v)
{
    // The first byte packs the year offset from 2015 in its high nibble and the month in its low
    // one: 0x57 gives July 2020.
    v.year = 2015 + (b[0] >> 4);
    v.month = b[0] & 0x0F;
    v.day = b[1];
    v.hour = b[2];
    v.minute = b[3];
    v.second = b[4];
}

// Every field is written, so a record decoded into an old value keeps nothing
// of it (a download decodes a million records into one LogRecord).
void readValues(RecordLayout layout, const quint8 *b, bool temperature_logged, bool speed_logged,
                RecordValues &v)
{
    v.layout = layout;
    v.status = isStatusRecord(b);
    readStamp(b, v);
    const bool fix = !v.status;
    const bool isLong = layout == RecordLayout::Long;
    // Event code and value come from bytes 9 to 11 of an event record and are zero for a fix.
    v.code[0] = fix ? 0 : char(b[8]);
    v.code[1] = fix ? 0 : char(b[9]);
    v.value = fix ? 0 : b[10];
    if (!fix) {
        // An event carries no position, so every fix field is reset and nothing stays from the
        // record decoded before into the same values.
        v.latitudeE4Minutes = v.longitudeE4Minutes = 0;
        v.south = v.west = false;
        v.altitude = v.satellites = v.hdopTenths = 0;
        v.pdopLogged = v.speedLogged = v.temperatureLogged = v.ttfLogged = v.snrLogged = false;
        v.pdopTenths = v.speedKnots = v.temperature = v.ttf = v.snrAverage = v.snrMaximum = 0;
        return;
    }
    // The two low bits of byte 17 give the hemispheres: 0 north-east, 1 north-west, 2 south-east,
    // 3 south-west.
    const int hemisphere = b[16] & 0x03;
    v.latitudeE4Minutes = e4Minutes(b + 5);
    v.longitudeE4Minutes = e4Minutes(b + 9);
    v.south = hemisphere >= 2;
    v.west = hemisphere == 1 || hemisphere == 3;
    // Two bytes, high byte first, offset by 32768 and times 2: 0x80 0x32 gives 50, so 100.
    v.altitude = (int(b[13]) * 256 + b[14] - 32768) * 2;
    // The satellite count shares byte 17 with the hemisphere bits, in its upper six bits.
    v.satellites = b[16] >> 2;
    v.hdopTenths = b[15];
    // The short layout's byte 18 is the speed or the PDOP, byte 19 the
    // temperature or the time to fix; the long layout has them all.
    v.speedLogged = isLong || speed_logged;
    v.pdopLogged = isLong || !speed_logged;
    v.temperatureLogged = isLong || temperature_logged;
    v.ttfLogged = isLong || !temperature_logged;
    v.snrLogged = isLong;
    if (isLong) {
        v.pdopTenths = b[17];
        v.temperature = b[18] - 128;
        v.speedKnots = b[19];
        v.ttf = b[20];
        v.snrAverage = b[21];
        v.snrMaximum = b[22];
        return;
    }
    // Values the short layout does not carry are zeroed, so nothing stays from a previous record.
    v.speedKnots = speed_logged ? b[17] : 0;
    v.pdopTenths = speed_logged ? 0 : b[17];
    v.temperature = temperature_logged ? b[18] - 128 : 0;
    v.ttf = temperature_logged ? 0 : b[18];
    v.snrAverage = v.snrMaximum = 0;
}

void begin(LogRecord &r, RecordLayout layout, const quint8 *bytes, bool temperature_logged,
           bool speed_logged)
{
    r.layout = layout;
    // bytes must hold at least recordSize(layout) bytes for this copy.
    r.rawSize = recordSize(layout);
    std::memcpy(r.raw, bytes, size_t(r.rawSize));
    readValues(layout, bytes, temperature_logged, speed_logged, r.values);
    r.status = r.values.status;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int y, int m, int d)
{
    // Counting the year from March puts the leap day at its end; eras are 400-year cycles of
    // 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. Example: 1970-01-01 gives
    // era 4 and doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468;
}

} // namespace

int is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 == year % 400) ? 1 : 0;
}

int monthLength(int month, int yy)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        return 28 + is_leap_year(2000 + yy);
    default:
        return 30;
    }
}

bool isEmptyRecord(const quint8 *bytes, int size)
{
    // A size of 0 counts as empty.
    for (int i = 0; i < size; ++i)
        if (bytes[i] != 0x00 && bytes[i] != 0xFF)
            return false;
    return true;
}

RecordValues read_record_stamp(const quint8 *b)
{
    RecordValues v;
    readStamp(b, v);
    return v;
}

RecordValues read_record_values(RecordLayout layout, const quint8 *b, bool temperature_logged,
                                bool speed_logged)
{
    RecordValues v;
    readValues(layout, b, temperature_logged, speed_logged, v);
    return v;
}

qint64 stampTime(const RecordValues &v)
{
    // The day is checked against monthLength with the year taken as an offset from 2000, so 29
    // February passes only in a year is_leap_year accepts.
    if (v.month < 1 || v.month > 12 || v.day < 1 || v.day > monthLength(v.month, v.year - 2000)
        || v.hour > 23 || v.minute > 59 || v.second > 59)
        return kNoTime;
    return daysFromCivil(v.year, v.month, v.day) * 86400 + v.hour * 3600 + v.minute * 60 + v.second;
}

void format_record(LogRecord &r, const ExportOptions &options)
{
    const RecordValues &v = r.values;
    const bool isLong = v.layout == RecordLayout::Long;
    // The pair flags only mean something for the short layout.
    r.speedLogged = !isLong && v.speedLogged;
    r.temperatureLogged = !isLong && v.temperatureLogged;
    const Stamp utc = stampOf(v);
    Stamp shown = utc;
    // Short-layout times stay UTC: the time-zone option does not apply.
    if (isLong && options.timezoneOn)
        shiftHours(shown, options.timezoneHours);
    putDates(r, utc, shown, options.dateYmd);
    // Cleared after the dates and before anything else, because the same LogRecord is reused from
    // record to record.
    clearValues(r);
    if (r.status) {
        if (isLong)
            putMessage(r.message, kLongMessages, v);
        else
            putMessage(r.message, kShortMessages, v);
        // An event record stops here, leaving every position and value field empty.
        return;
    }
    putPosition(r, v);
    if (v.speedLogged)
        r.speed = speedTable().text[v.speedKnots];
    if (v.pdopLogged)
        putTenths(r.pdop, v.pdopTenths);
    if (v.temperatureLogged)
        putTemperature(r.temperature, v.temperature, options.temperatureCorrection);
    if (v.ttfLogged)
        putInt(r.ttf, v.ttf);
    if (v.snrLogged) {
        putInt(r.snrAverage, v.snrAverage);
        putInt(r.snrMaximum, v.snrMaximum);
    }
}

void decode_short_record(const quint8 *bytes, bool temperature_logged, bool speed_logged,
                         const ExportOptions &options, LogRecord &r)
{
    begin(r, RecordLayout::Short, bytes, temperature_logged, speed_logged);
    format_record(r, options);
}

void decode_long_record(const quint8 *bytes, const ExportOptions &options, LogRecord &r)
{
    // The long layout ignores both flags, so passing false, false changes nothing.
    begin(r, RecordLayout::Long, bytes, false, false);
    format_record(r, options);
}

void decode_record(RecordLayout layout, const quint8 *bytes, bool temperature_logged,
                   bool speed_logged, const ExportOptions &options, LogRecord &record)
{
    if (layout == RecordLayout::Long)
        decode_long_record(bytes, options, record);
    else
        decode_short_record(bytes, temperature_logged, speed_logged, options, record);
}

bool statusFromMessage(const QString &message, char code[2], quint8 &value)
{
    // The long layout's texts first: "Low battery shutdown ( 3.45V)" before "Low battery shutdown".
    return matchMessage(message, kLongMessages, code, value) || matchMessage(message, kShortMessages, code, value);
}

} // namespace trovik
