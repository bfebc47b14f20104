#include "track/track.h"

#include "retrieval/bytedump.h"
#include "retrieval/recorddecoder.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace trovik {

namespace {

constexpr double kKnotsToKmh = 1.852;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468;
}

// Degrees of a coordinate: degrees byte + minutes / 60, the minutes made of the
// integer byte and the last two decimal digits of two bytes, exactly as the
// exports write it.
double coordinate(const quint8 *b, bool negate)
{
    const qint64 total = qint64(b[0]) * 600000 + qint64(b[1]) * 10000 + (b[2] % 100) * 100
        + (b[3] % 100);
    const double v = double(total) / 600000.0;
    return negate ? -v : v;
}

} // namespace

qint64 recordTime(const quint8 *b)
{
    const int year = 2015 + (b[0] >> 4);
    const int month = b[0] & 0x0F;
    const int day = b[1];
    if (month < 1 || month > 12 || day < 1 || day > monthLength(month, year - 2000) || b[2] > 23
        || b[3] > 59 || b[4] > 59)
        return kNoTime;
    return daysFromCivil(year, month, day) * 86400 + b[2] * 3600 + b[3] * 60 + b[4];
}

double greatCircleMetres(double lat1, double lon1, double lat2, double lon2)
{
    // Haversine: well-conditioned for the short steps between fixes.
    constexpr double rad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    const double dLon = (lon2 - lon1) * rad;
    const double s = std::sin(dLat / 2);
    const double t = std::sin(dLon / 2);
    const double a = s * s + std::cos(lat1 * rad) * std::cos(lat2 * rad) * t * t;
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

Track Track::fromRecords(RecordLayout layout, bool speedLogged, bool temperatureLogged,
                         const quint8 *bytes, qsizetype count)
{
    return fromRecords(layout, speedLogged, temperatureLogged,
                       QByteArray(reinterpret_cast<const char *>(bytes), count * trovik::recordSize(layout)));
}

Track Track::fromRecords(RecordLayout layout, bool speedLogged, bool temperatureLogged, QByteArray records)
{
    Track t;
    t.layout = layout;
    t.speedLogged = layout == RecordLayout::Short && speedLogged;
    t.temperatureLogged = layout == RecordLayout::Short && temperatureLogged;
    const int size = trovik::recordSize(layout);
    // Erased records out, in place: a byte dump has none, so nothing moves.
    qsizetype kept = 0;
    const qsizetype total = records.size() / size;
    char *base = records.data();
    for (qsizetype i = 0; i < total; ++i) {
        const char *r = base + i * size;
        if (isEmptyRecord(reinterpret_cast<const quint8 *>(r), size))
            continue;
        if (kept != i)
            std::memmove(base + kept * size, r, size_t(size));
        ++kept;
    }
    records.truncate(kept * size);
    t.records = std::move(records);
    const qsizetype count = kept;
    t.rows.reserve(size_t(count));
    t.points.reserve(size_t(count));
    const bool logged = t.hasLoggedSpeed();
    const int speedByte = layout == RecordLayout::Long ? 19 : 17;
    for (qsizetype i = 0; i < count; ++i) {
        const quint8 *b = t.record(int(i));
        const int record = int(i);
        if (isStatusRecord(b)) {
            TrackEvent e;
            e.time = recordTime(b);
            e.code[0] = char(b[8]);
            e.code[1] = char(b[9]);
            e.value = b[10];
            e.record = record;
            e.point = int(t.points.size()) - 1;
            t.rows.push_back(-1 - qint32(t.events.size()));
            t.events.push_back(e);
            continue;
        }
        const int hemisphere = b[16] & 0x03;
        TrackPoint p;
        p.lat = coordinate(b + 5, hemisphere >= 2);
        p.lon = coordinate(b + 9, hemisphere == 1 || hemisphere == 3);
        p.time = recordTime(b);
        p.altitude = float((int(b[13]) * 256 + b[14] - 32768) * 2);
        if (logged)
            p.speed = float(b[speedByte] * kKnotsToKmh);
        p.record = record;
        t.rows.push_back(qint32(t.points.size()));
        t.points.push_back(p);
    }

    if (!logged) {
        // No speed in the records: distance over time from the previous fix.
        for (size_t i = 1; i < t.points.size(); ++i) {
            const TrackPoint &a = t.points[i - 1];
            TrackPoint &b = t.points[i];
            if (a.time != kNoTime && b.time != kNoTime && b.time > a.time)
                b.speed = float(greatCircleMetres(a.lat, a.lon, b.lat, b.lon)
                                / double(b.time - a.time) * 3.6);
        }
        if (t.points.size() > 1)
            t.points[0].speed = t.points[1].speed;
    }
    if (!t.points.empty())
        for (TrackEvent &e : t.events)
            if (e.point < 0)
                e.point = 0;
    return t;
}

bool Track::load(const QString &path, bool speedLogged, bool temperatureLogged, Track &out,
                 QString &error)
{
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(name, f.errorString());
        return false;
    }
    QByteArray text = f.readAll();
    f.close();
    ByteDump dump;
    int line = 0;
    QString why;
    if (!ByteDump::parse(text, 0, dump, line, why)) {
        error = QStringLiteral("%1 is not a byte dump (line %2: %3). Open a file saved as "
                               "\"Compressed Binary Format (*.bin)\".")
                    .arg(name)
                    .arg(line)
                    .arg(why);
        return false;
    }
    text = QByteArray(); // the text is no longer needed; keep the peak low
    const RecordLayout layout =
        dump.recordSize == kLongRecordBytes ? RecordLayout::Long : RecordLayout::Short;
    out = fromRecords(layout, speedLogged, temperatureLogged, std::move(dump.bytes));
    out.source = path;
    return true;
}

} // namespace trovik
