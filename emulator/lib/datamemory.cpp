/*
 * Builds the emulated logger's record memory as one byte array: the constructor generates a seeded
 * track of position records framed by two-letter status records, then appends and rewrites records
 * as the configuration asks. Records sit back to back with no page padding, so record i starts at
 * byte i times recordLength and pages exist only as arithmetic. The page capacity bounds both
 * generation and append, and record returns 0xFF bytes for any slot past the stored data.
 */
#include "datamemory.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace trovik::emu {

namespace {
// One position sample. generate keeps a single Fix and changes it step by step, so speed and
// altitude carry over from one sample to the next.
struct Fix {
    QDateTime time;
    double lat, lon, altitude, hdop, pdop, knots, celsius;
    int sats, ttff, snrAvg, snrMax;
};

// Writes the five time bytes that every record starts with: year minus 2015 in the high nibble of
// byte 0 and month in the low nibble, then day, hour, minute and second. March 2024 gives 9 << 4 |
// 3 = 0x93 in byte 0. The year difference is masked to four bits, so only 2015 to 2030 keep their
// value.
void putTime(QByteArray &r, const QDateTime &t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    r[0] = static_cast<char>(((d.year() - 2015) & 0x0F) << 4 | d.month());
    r[1] = static_cast<char>(d.day());
    r[2] = static_cast<char>(h.hour());
    r[3] = static_cast<char>(h.minute());
    r[4] = static_cast<char>(h.second());
}

// Degrees, whole minutes, and the four minute decimals as two two-digit bytes.
void putAngle(QByteArray &r, int at, double value)
{
    // The sign is dropped here because the hemisphere goes into byte 16. 47.3769 gives 47 degrees
    // and 22.614 minutes, so the bytes are 47, 22, 61, 40.
    const double a = std::fabs(value);
    int deg = static_cast<int>(a);
    const double minutes = (a - deg) * 60.0;
    int whole = static_cast<int>(minutes);
    int frac = static_cast<int>(std::lround((minutes - whole) * 10000.0));
    // Rounding can reach 10000, for example at 59.99996 minutes. The carry then moves into the
    // minutes and, at 60, into the degrees, so no byte is left out of range.
    if (frac >= 10000) {
        frac -= 10000;
        if (++whole >= 60) {
            whole = 0;
            ++deg;
        }
    }
    r[at] = static_cast<char>(deg);
    r[at + 1] = static_cast<char>(whole);
    r[at + 2] = static_cast<char>(frac / 100);
    r[at + 3] = static_cast<char>(frac % 100);
}

int clampByte(double v)
{
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}
} // namespace

// Pages hold 256 bytes, so each megabyte is 4096 pages. The count is capped at 0xFFFF, which 16 MB
// and more reach. The layout flags are set first because recordLength and recordsPerPage read
// m_long.
DataMemory::DataMemory(const LoggerConfig &config, quint8 flagsB)
    : m_long(config.softwareAtLeast("6.0")),
      m_checkByte(config.softwareAtLeast("3.0")),
      m_totalPages(std::min(config.memoryMegabytes * 4096, 0xFFFF))
{
    generate(config, flagsB);
    if (config.addedRecords > 0)
        append(laterRecords(config, flagsB, config.addedRecords));
    // Rewrites run last, so an index can point into the appended records.
    for (int r : config.rewrittenRecords)
        rewrite(r);
}

void DataMemory::append(const QByteArray &records)
{
    // room is the number of free bytes. whole drops any trailing partial record, so the array only
    // ever holds complete records.
    const qsizetype room = qsizetype(m_totalPages) * recordsPerPage() * recordLength() - m_data.size();
    const qsizetype whole = records.size() / recordLength() * recordLength();
    m_data.append(records.left(std::min(room, whole)));
}

void DataMemory::rewrite(int index)
{
    // Out-of-range indices are ignored, including those past the end of a short track.
    if (index < 0 || index >= recordCount())
        return;
    // The seconds of its time stamp: still a well-formed record, not the same one.
    const qsizetype at = qsizetype(index) * recordLength() + 4;
    m_data[at] = char((quint8(m_data[at]) + 1) % 60);
}

void DataMemory::refill(const LoggerConfig &config, quint8 flagsB)
{
    m_data.clear();
    generate(config, flagsB);
}

QByteArray DataMemory::laterRecords(const LoggerConfig &config, quint8 flagsB, int count)
{
    // Added and rewritten records are cleared so that the inner DataMemory does not recurse. The
    // new start is the end of the track plus an hour: 600 positions at 60 s begin 39600 s after
    // trackStart.
    LoggerConfig later = config;
    later.addedRecords = 0;
    later.rewrittenRecords.clear();
    later.seed = config.seed + 1000;
    later.positions = count;
    later.trackStart = config.trackStart.addSecs(qint64(config.positions) * config.intervalSeconds + 3600);
    const DataMemory more(later, flagsB);
    // The inner track begins with its ON and GO status records, and these count among the returned
    // records.
    return more.m_data.left(qsizetype(count) * more.recordLength());
}

QByteArray DataMemory::record(int index) const
{
    const int n = recordLength();
    if (index < 0 || index >= recordCount())
        return QByteArray(n, char(0xFF));
    return m_data.mid(index * n, n);
}

int DataMemory::usedPages() const
{
    // Rounds up: 14 records at 13 per page use 2 pages.
    return (recordCount() + recordsPerPage() - 1) / recordsPerPage();
}

void DataMemory::generate(const LoggerConfig &config, quint8 flagsB)
{
    const int n = recordLength();
    // The generator is seeded before the early return, and every draw below happens in a fixed
    // order, so one seed always gives the same bytes. Adding or reordering a draw changes every
    // later record.
    std::mt19937 rng(config.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const int capacity = m_totalPages * recordsPerPage();
    if (config.positions <= 0)
        return; // a fresh or erased logger

    // Status records put 200, 201, 202 where a position record keeps its latitude, followed by a
    // two-letter code and a one-byte value. Both lambdas quietly stop adding records once the
    // capacity is reached.
    auto status = [&](const QDateTime &t, const char *code, int value) {
        if (recordCount() >= capacity)
            return;
        QByteArray r(n, char(0));
        putTime(r, t);
        r[5] = char(200);
        r[6] = char(201);
        r[7] = char(202);
        r[8] = code[0];
        r[9] = code[1];
        r[10] = static_cast<char>(value);
        m_data.append(r);
    };
    auto position = [&](const Fix &f) {
        if (recordCount() >= capacity)
            return;
        QByteArray r(n, char(0));
        putTime(r, f.time);
        putAngle(r, 5, f.lat);
        putAngle(r, 9, f.lon);
        // Stored in half-metre steps, offset by 32768, as a big-endian word: 410 m gives 205 +
        // 32768 = 32973, so the bytes are 0x80 0xCD.
        const int alt = std::clamp(static_cast<int>(std::lround(f.altitude / 2.0)) + 32768, 0, 65535);
        r[13] = static_cast<char>(alt >> 8);
        r[14] = static_cast<char>(alt & 0xFF);
        r[15] = static_cast<char>(clampByte(f.hdop * 10));
        // Bit 1 marks south and bit 0 marks west. The satellites take the upper six bits, so 8
        // satellites in the north and east give 32.
        const int hemi = (f.lat < 0 ? 2 : 0) | (f.lon < 0 ? 1 : 0);
        r[16] = static_cast<char>((std::min(f.sats, 63) << 2) | hemi);
        if (m_long) {
            r[17] = static_cast<char>(clampByte(f.pdop * 10));
            r[18] = static_cast<char>(clampByte(f.celsius + 128));
            r[19] = static_cast<char>(clampByte(f.knots));
            r[20] = static_cast<char>(clampByte(f.ttff));
            r[21] = static_cast<char>(clampByte(f.snrAvg));
            r[22] = static_cast<char>(clampByte(f.snrMax));
        } else {
            // The short layout has room for two of the four extras. Bit 4 of flagsB picks speed
            // over PDOP, and bit 3 picks temperature (offset by 128, so 18 °C is 146) over time to
            // first fix.
            r[17] = static_cast<char>((flagsB & 0x10) ? clampByte(f.knots) : clampByte(f.pdop * 10));
            r[18] = static_cast<char>((flagsB & 0x08) ? clampByte(f.celsius + 128) : clampByte(f.ttff));
        }
        m_data.append(r);
    };

    // A walk and ride around Zurich: heading drifts, speed changes, the
    // battery sags slowly; every so often the receiver finds no fix.
    Fix f{}; // every value starts at 0: the same options give the same bytes
    f.time = config.trackStart.toUTC();
    f.lat = 47.3769;
    f.lon = 8.5417;
    f.altitude = 410;
    double heading = 0.7;
    int battery = std::clamp(config.batteryRaw + 12, 0, 255);
    status(f.time, "ON", 0);
    status(f.time, "GO", 0);
    for (int i = 0; i < config.positions; ++i) {
        // Every 97th position the battery drops one step and is logged. Every 53rd position has an
        // even chance of an NP event. Only the long layout logs a VA event, every 150th position.
        if (i > 0 && i % 97 == 0) {
            battery = std::max(0, battery - 1);
            status(f.time, "BV", battery);
        }
        if (i > 0 && i % 53 == 0 && unit(rng) < 0.5)
            status(f.time, "NP", 0);
        if (m_long && i > 0 && i % 150 == 0)
            status(f.time, "VA", static_cast<int>(unit(rng) * 40));
        heading += gauss(rng) * 0.25;
        f.knots = std::clamp(f.knots + gauss(rng) * 1.5, 0.0, 14.0);
        // Distance for one interval: 10 knots over 60 s is 10 × 1.852 × 60 / 3600 ≈ 0.309 km. Each
        // degree of latitude is taken as 111.32 km, and longitude is scaled by the cosine of the
        // latitude.
        const double km = f.knots * 1.852 * config.intervalSeconds / 3600.0;
        f.lat += km * std::cos(heading) / 111.32;
        f.lon += km * std::sin(heading) / (111.32 * std::cos(f.lat * M_PI / 180.0));
        f.altitude = std::clamp(f.altitude + gauss(rng) * 3.0, 380.0, 900.0);
        f.hdop = 0.8 + unit(rng) * 1.7;
        f.pdop = f.hdop + 0.3 + unit(rng);
        f.sats = 5 + static_cast<int>(unit(rng) * 8);
        f.celsius = 18 + 6 * std::sin(i / 120.0) + gauss(rng);
        f.ttff = 2 + static_cast<int>(unit(rng) * 30);
        f.snrAvg = 30 + static_cast<int>(unit(rng) * 10);
        f.snrMax = f.snrAvg + 5 + static_cast<int>(unit(rng) * 6);
        position(f);
        f.time = f.time.addSecs(config.intervalSeconds);
    }
    // The OF stamp lies one interval after the last position, because the time advances after each
    // position is written.
    status(f.time, "OF", 0);
}

} // namespace trovik::emu
