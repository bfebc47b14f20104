/*
 * Builds a Track from raw record bytes. Erased records are squeezed out in place, and each
 * remaining record is decoded once into either a fix (TrackPoint) or a device event (TrackEvent),
 * with rows mapping every kept record to one of the two. Where the records carry no speed, speeds
 * are derived afterwards from consecutive fixes. applyChecks later decodes each fix's bytes again
 * to flag it, and flagsOf searches the flags it stores. Track::load reads a byte dump file and
 * passes its bytes to fromRecords.
 */
#include "track/track.h"

#include "retrieval/bytedump.h"
#include "retrieval/recorddecoder.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace trovik {

qint64 recordTime(const quint8 *b)
{
    return stampTime(read_record_stamp(b));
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
    // The min clamps rounding that could push sqrt(a) a hair above 1, which would make asin return
    // NaN for nearly antipodal points.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

Track Track::fromRecords(RecordLayout layout, bool speedLogged, bool temperatureLogged,
                         const quint8 *bytes, qsizetype count)
{
    // Copies count whole records (count times the layout's record size) and hands them to the
    // overload that takes the bytes over.
    return fromRecords(layout, speedLogged, temperatureLogged,
                       QByteArray(reinterpret_cast<const char *>(bytes), count * trovik::recordSize(layout)));
}

Track Track::fromRecords(RecordLayout layout, bool speedLogged, bool temperatureLogged, QByteArray records)
{
    Track t;
    t.layout = layout;
    // Speed and temperature bytes exist only in the short layout, so both flags are forced false
    // for long records whatever the caller passes.
    t.speedLogged = layout == RecordLayout::Short && speedLogged;
    t.temperatureLogged = layout == RecordLayout::Short && temperatureLogged;
    const int size = trovik::recordSize(layout);
    // Erased records out, in place: a byte dump has none, so nothing moves.
    qsizetype kept = 0;
    // Integer division ignores a trailing partial record when the byte count is not a multiple of
    // the record size.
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
    // After truncation records holds exactly the kept records back to back, which record(i) relies
    // on.
    records.truncate(kept * size);
    t.records = std::move(records);
    const qsizetype count = kept;
    t.rows.reserve(size_t(count));
    t.points.reserve(size_t(count));
    const bool logged = t.hasLoggedSpeed();
    for (qsizetype i = 0; i < count; ++i) {
        // Reads from t.records, since the argument was moved into the track.
        const quint8 *b = t.record(int(i));
        const int record = int(i);
        const RecordValues v = read_record_values(layout, b, t.temperatureLogged, t.speedLogged);
        // A status record becomes an event; its rows entry is -1 - index, so -1 is event 0 and -2
        // event 1, while fixes keep non-negative indices.
        if (v.status) {
            TrackEvent e;
            e.time = stampTime(v);
            e.code[0] = v.code[0];
            e.code[1] = v.code[1];
            e.value = v.value;
            e.record = record;
            // The last fix pushed so far, or -1 when the event precedes every fix; corrected after
            // the loop.
            e.point = int(t.points.size()) - 1;
            t.rows.push_back(-1 - qint32(t.events.size()));
            t.events.push_back(e);
            continue;
        }
        TrackPoint p;
        p.lat = v.latitude();
        p.lon = v.longitude();
        p.time = stampTime(v);
        p.altitude = float(v.altitude);
        if (logged)
            p.speed = float(v.speedKmh());
        p.record = record;
        t.rows.push_back(qint32(t.points.size()));
        t.points.push_back(p);
    }

    if (!logged) {
        // No speed in the records: distance over time from the previous fix.
        for (size_t i = 1; i < t.points.size(); ++i) {
            const TrackPoint &a = t.points[i - 1];
            TrackPoint &b = t.points[i];
            // Pairs with an unknown stamp or a time that does not increase keep NaN. For example,
            // 100 m over 20 s gives 100 / 20 * 3.6 = 18 km/h.
            if (a.time != kNoTime && b.time != kNoTime && b.time > a.time)
                b.speed = float(greatCircleMetres(a.lat, a.lon, b.lat, b.lon)
                                / double(b.time - a.time) * 3.6);
        }
        // The first fix has no predecessor, so it borrows the second fix's speed, which may itself
        // be NaN.
        if (t.points.size() > 1)
            t.points[0].speed = t.points[1].speed;
    }
    // Events before the first fix are tied to point 0; with no fixes at all they keep -1.
    if (!t.points.empty())
        for (TrackEvent &e : t.events)
            if (e.point < 0)
                e.point = 0;
    return t;
}

// Clears every fix's flags first, so a call with no rule enabled removes all earlier flags.
// flagged is rebuilt in increasing point order, which the binary search in flagsOf needs, and the
// checker's counts are read after the last fix.
void Track::applyChecks(const DataCheckSettings &settings)
{
    checks = settings;
    flagged.clear();
    DataChecker checker(settings);
    for (size_t i = 0; i < points.size(); ++i) {
        TrackPoint &p = points[i];
        p.flags = 0;
        // With no rule enabled the record is not decoded at all.
        if (!settings.any())
            continue;
        const FixFlags f =
            checker.check(read_record_values(layout, record(p.record), temperatureLogged, speedLogged));
        p.flags = f.rules;
        if (f.flagged())
            flagged.push_back({int(i), f});
    }
    checkCounts = checker.counts();
}

const FixFlags *Track::flagsOf(int point) const
{
    // Binary search on point index; it is correct only because applyChecks appends in point order.
    const auto it = std::lower_bound(flagged.begin(), flagged.end(), point,
                                     [](const FlaggedFix &f, int p) { return f.point < p; });
    return it != flagged.end() && it->point == point ? &it->flags : nullptr;
}

// On any failure out is left as it was and error names the file.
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
    // Records of the long size get the long layout; any other record size is taken as short.
    const RecordLayout layout =
        dump.recordSize == kLongRecordBytes ? RecordLayout::Long : RecordLayout::Short;
    out = fromRecords(layout, speedLogged, temperatureLogged, std::move(dump.bytes));
    out.source = path;
    return true;
}

} // namespace trovik
