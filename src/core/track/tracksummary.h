#pragma once
#include "track/track.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace trovik {

// What the track window's summary shows, as numbers.
struct TrackSummary {
    int positions = 0;
    int events = 0;
    // Earliest and latest fix time (UTC seconds); kNoTime when no fix has a date.
    qint64 first = kNoTime;
    qint64 last = kNoTime;
    qint64 durationSeconds = 0; // last - first
    double distanceMetres = 0;  // great-circle steps between consecutive fixes, summed
    double maxSpeedKmh = 0;     // NaN when no speed is known
    bool speedLogged = false;   // the speeds are logged values (else worked out from the fixes)
    bool hasBox = false;
    double south = 0, north = 0, west = 0, east = 0;

    // The data checks, when the track was flagged with any: counts per rule,
    // and distance and highest speed once more without the flagged fixes
    // (the steps and speeds between the fixes that remain).
    DataCheckSettings checks = DataCheckSettings::none();
    CheckCounts counts;
    double distanceUnflaggedMetres = 0;
    double maxSpeedUnflaggedKmh = 0; // NaN when no speed is known

    static TrackSummary of(const Track &track);

    // Label and value lines, as the window shows them and `trovikctl track`
    // prints them. Times are given in UTC and, when `zoneHours` is not 0, in
    // UTC + `zoneHours` as well.
    QList<QPair<QString, QString>> lines(int zoneHours) const;
    // The same as one JSON object (UTF-8, one line).
    QByteArray json(int zoneHours) const;

private:
    // "41.3 km/h (logged)", "unknown".
    QString speedText(double kmh) const;
};

// "2024-05-04 07:01:00" of UTC seconds shifted by whole hours.
QString trackTimeText(qint64 utcSeconds, int zoneHours);
// "UTC", "UTC+2", "UTC-5".
QString zoneName(int zoneHours);
// "1 d 02:03:04", "0:05:00".
QString trackDurationText(qint64 seconds);
// "850 m", "12.35 km".
QString distanceText(double metres);

} // namespace trovik
