/*
 * Turns a Track into the numbers of its summary and writes them out as label and value lines or as
 * one JSON object. TrackSummary::of makes one pass over the fixes for counts, time span, highest
 * speed, box and summed great-circle distance, then, only when a data check is on, a second pass
 * that skips flagged fixes. lines and json read only the fields that of filled in, so of must run
 * first. An unknown time (kNoTime) or speed (NaN) becomes "unknown" in the text and null in the
 * JSON.
 */
#include "track/tracksummary.h"

#include <QDateTime>

#include <cmath>

namespace trovik {

namespace {

QString degrees(double v)
{
    // Six decimals resolve about a tenth of a metre of latitude.
    return QString::number(v, 'f', 6);
}

QByteArray jsonNumber(double v, int decimals)
{
    // NaN and infinity have no JSON spelling, so an unknown value is written as null.
    if (!std::isfinite(v))
        return "null";
    QByteArray s = QByteArray::number(v, 'f', decimals);
    // Trailing zeros say nothing in JSON.
    if (s.contains('.')) {
        // Only after a decimal point, so "100" keeps its zeros; 12.50 at two decimals gives
        // "12.5", and 3.00 gives "3." and then "3".
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    // A tiny negative such as -0.00001 at one decimal prints "-0.0", which is trimmed to "-0" and
    // written as 0.
    return s == "-0" ? QByteArray("0") : s;
}

QByteArray jsonTime(qint64 utcSeconds, int zoneHours)
{
    if (utcSeconds == kNoTime)
        return "null";
    const QDateTime t = QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::OffsetFromUTC, zoneHours * 3600);
    return '"' + t.toString(Qt::ISODate).toLatin1() + '"';
}

} // namespace

QString zoneName(int zoneHours)
{
    if (zoneHours == 0)
        return QStringLiteral("UTC");
    // The sign comes from the comparison and the size from abs, so -5 gives "UTC-5".
    return QStringLiteral("UTC%1%2").arg(zoneHours > 0 ? QLatin1Char('+') : QLatin1Char('-')).arg(std::abs(zoneHours));
}

QString trackTimeText(qint64 utcSeconds, int zoneHours)
{
    if (utcSeconds == kNoTime)
        return QStringLiteral("unknown");
    // The seconds are shifted and then formatted as UTC, so the local clock time shows without a
    // zone suffix; 07:01:00 UTC with zoneHours 2 gives "09:01:00".
    return QDateTime::fromSecsSinceEpoch(utcSeconds + qint64(zoneHours) * 3600, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString trackDurationText(qint64 seconds)
{
    // For 93784 s: days 1 and rest 7384, so hours 2, minutes 3 and seconds 4 give "1 d 02:03:04".
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds % 86400;
    const QString mmss = QStringLiteral("%1:%2")
                             .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(rest % 60, 2, 10, QLatin1Char('0'));
    // Without days the hours are not padded: 300 s gives "0:05:00".
    if (days == 0)
        return QStringLiteral("%1:%2").arg(rest / 3600).arg(mmss);
    return QStringLiteral("%1 d %2:%3").arg(days).arg(rest / 3600, 2, 10, QLatin1Char('0')).arg(mmss);
}

QString distanceText(double metres)
{
    // 849.6 rounds to "850 m"; from 1000 m on there are two decimals, so 12350 gives "12.35 km".
    if (metres < 1000)
        return QStringLiteral("%1 m").arg(qRound64(metres));
    return QStringLiteral("%1 km").arg(QString::number(metres / 1000.0, 'f', 2));
}

TrackSummary TrackSummary::of(const Track &track)
{
    TrackSummary s;
    s.positions = int(track.points.size());
    s.events = int(track.events.size());
    s.speedLogged = track.hasLoggedSpeed();
    // NaN means no speed has been seen yet; the first real speed replaces it.
    s.maxSpeedKmh = std::numeric_limits<double>::quiet_NaN();
    const TrackPoint *prev = nullptr;
    LongitudeRange lons;
    for (const TrackPoint &p : track.points) {
        // Min and max are taken rather than the first and last fix, so unsorted fixes still give
        // the right span, and undated fixes are skipped.
        if (p.time != kNoTime) {
            if (s.first == kNoTime || p.time < s.first)
                s.first = p.time;
            if (s.last == kNoTime || p.time > s.last)
                s.last = p.time;
        }
        if (!std::isnan(p.speed) && (std::isnan(s.maxSpeedKmh) || p.speed > s.maxSpeedKmh))
            s.maxSpeedKmh = p.speed;
        // The first fix seeds the latitude range.
        if (!s.hasBox) {
            s.hasBox = true;
            s.south = s.north = p.lat;
        } else {
            s.south = std::min(s.south, p.lat);
            s.north = std::max(s.north, p.lat);
        }
        lons.add(p.lon);
        // Steps follow track order, whatever the fixes' times.
        if (prev)
            s.distanceMetres += greatCircleMetres(prev->lat, prev->lon, p.lat, p.lon);
        prev = &p;
    }
    s.checks = track.checks;
    s.counts = track.checkCounts;
    s.maxSpeedUnflaggedKmh = std::numeric_limits<double>::quiet_NaN();
    // Without checks the unflagged fields keep 0 and NaN, and lines and json leave them out.
    if (s.checks.any()) {
        const TrackPoint *kept = nullptr;
        for (const TrackPoint &p : track.points) {
            // Any nonzero flag drops the fix, and kept stays on the last unflagged fix, so the
            // next step bridges over the flagged ones.
            if (p.flags)
                continue;
            // Logged speeds are the fix's own; worked-out ones are taken
            // again from the fix kept before, not from a flagged one.
            double speed = std::numeric_limits<double>::quiet_NaN();
            if (s.speedLogged)
                speed = p.speed;
            else if (kept && kept->time != kNoTime && p.time != kNoTime && p.time > kept->time)
                speed = greatCircleMetres(kept->lat, kept->lon, p.lat, p.lon) / double(p.time - kept->time) * 3.6;
            if (!std::isnan(speed) && (std::isnan(s.maxSpeedUnflaggedKmh) || speed > s.maxSpeedUnflaggedKmh))
                s.maxSpeedUnflaggedKmh = speed;
            if (kept)
                s.distanceUnflaggedMetres += greatCircleMetres(kept->lat, kept->lon, p.lat, p.lon);
            kept = &p;
        }
    }
    // Across the 180th meridian the box runs from west to east the short way,
    // and west is then greater than east (as RFC 7946 writes such a box).
    auto signedLon = [](double lon) { return lon > 180.0 ? lon - 360.0 : lon; };
    // Longitudes past 180 are brought back into range, so 190 becomes -170.
    s.west = signedLon(lons.west());
    s.east = signedLon(lons.east());
    // With no dated fix the duration stays 0; lines and json test first and show unknown or null
    // instead.
    if (s.first != kNoTime)
        s.durationSeconds = s.last - s.first;
    return s;
}

QString TrackSummary::speedText(double kmh) const
{
    // 41.34 gives "41.3 km/h (logged)"; the source names whether the speeds were logged or worked
    // out for the whole track.
    return std::isnan(kmh) ? QStringLiteral("unknown")
                           : QStringLiteral("%1 km/h (%2)")
                                 .arg(QString::number(kmh, 'f', 1),
                                      speedLogged ? QStringLiteral("logged") : QStringLiteral("from the positions"));
}

QList<QPair<QString, QString>> TrackSummary::lines(int zoneHours) const
{
    QList<QPair<QString, QString>> l;
    l.append({QStringLiteral("Positions"), QString::number(positions)});
    l.append({QStringLiteral("Status events"), QString::number(events)});
    // The zone's lines only where they differ from UTC.
    l.append({QStringLiteral("First fix (UTC)"), trackTimeText(first, 0)});
    // The local line is added only when the zone differs from UTC.
    if (zoneHours != 0)
        l.append({QStringLiteral("First fix (%1)").arg(zoneName(zoneHours)), trackTimeText(first, zoneHours)});
    l.append({QStringLiteral("Last fix (UTC)"), trackTimeText(last, 0)});
    if (zoneHours != 0)
        l.append({QStringLiteral("Last fix (%1)").arg(zoneName(zoneHours)), trackTimeText(last, zoneHours)});
    l.append({QStringLiteral("Duration"), first == kNoTime ? QStringLiteral("unknown") : trackDurationText(durationSeconds)});
    l.append({QStringLiteral("Distance"), distanceText(distanceMetres)});
    l.append({QStringLiteral("Highest speed"), speedText(maxSpeedKmh)});
    // West greater than east marks a crossing, because of() brings the longitudes back into -180
    // to 180.
    l.append({QStringLiteral("Bounding box"),
              hasBox ? QStringLiteral("latitude %1 to %2, longitude %3 to %4%5")
                           .arg(degrees(south), degrees(north), degrees(west), degrees(east),
                                west > east ? QStringLiteral(" (across the 180th meridian)") : QString())
                     : QStringLiteral("none")});
    // The checks after what the summary always said; nothing when they are off.
    if (checks.any()) {
        l.append({QStringLiteral("Flagged fixes"),
                  QStringLiteral("%1 of %2 (kept, not removed)").arg(counts.flagged).arg(positions)});
        l.append(counts.lines(checks));
        l.append({QStringLiteral("Distance without flagged fixes"), distanceText(distanceUnflaggedMetres)});
        l.append({QStringLiteral("Highest speed without flagged fixes"), speedText(maxSpeedUnflaggedKmh)});
    }
    return l;
}

QByteArray TrackSummary::json(int zoneHours) const
{
    QByteArray j = "{";
    j += "\"positions\":" + QByteArray::number(positions);
    j += ",\"status_events\":" + QByteArray::number(events);
    j += ",\"first_utc\":" + jsonTime(first, 0);
    j += ",\"last_utc\":" + jsonTime(last, 0);
    j += ",\"timezone_hours\":" + QByteArray::number(zoneHours);
    j += ",\"first_local\":" + jsonTime(first, zoneHours);
    j += ",\"last_local\":" + jsonTime(last, zoneHours);
    // Tested on first, as in lines, so a track without dates gives null rather than 0.
    j += ",\"duration_s\":" + (first == kNoTime ? QByteArray("null") : QByteArray::number(durationSeconds));
    j += ",\"distance_m\":" + jsonNumber(distanceMetres, 1);
    j += ",\"max_speed_kmh\":" + jsonNumber(maxSpeedKmh, 2);
    j += ",\"speed_source\":" + QByteArray(speedLogged ? "\"logged\"" : "\"positions\"");
    if (hasBox)
        j += ",\"bbox\":{\"south\":" + jsonNumber(south, 7) + ",\"west\":" + jsonNumber(west, 7)
            + ",\"north\":" + jsonNumber(north, 7) + ",\"east\":" + jsonNumber(east, 7) + '}';
    else
        j += ",\"bbox\":null";
    if (checks.any()) {
        j += ",\"flagged_fixes\":" + QByteArray::number(counts.flagged) + ",\"checks\":{";
        // This local first hides the member time of the same name; it only decides whether a comma
        // goes before the entry.
        bool first = true;
        for (const CheckRuleInfo &r : checkRules()) {
            // Rules that are off get no entry in the checks object.
            if (!checks.isOn(r.rule))
                continue;
            j += (first ? "\"" : ",\"") + QByteArray(r.name) + "\":{\"flagged\":"
                 + QByteArray::number(counts.of(r.rule));
            // Only rules with a named limit carry their limit value.
            if (r.limitName)
                j += ",\"limit\":" + jsonNumber(checks.limitOf(r.rule), 6);
            j += '}';
            first = false;
        }
        j += "},\"distance_unflagged_m\":" + jsonNumber(distanceUnflaggedMetres, 1);
        j += ",\"max_speed_unflagged_kmh\":" + jsonNumber(maxSpeedUnflaggedKmh, 2);
    }
    j += '}';
    return j;
}

} // namespace trovik
