#pragma once
#include <algorithm>
#include "retrieval/logrecord.h"
#include "track/datachecks.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <vector>

namespace trovik {

// One fix of a track, as numbers.
struct TrackPoint {
    double lat = 0;       // degrees, south negative
    double lon = 0;       // degrees, west negative
    qint64 time = kNoTime; // UTC, seconds since 1970-01-01
    float altitude = 0;   // metres
    // km/h: the logged speed where the record carries one, else the distance
    // from the previous fix over the time between them; NaN when neither is known.
    float speed = std::numeric_limits<float>::quiet_NaN();
    int record = 0;       // index of its record in Track::records
    quint8 flags = 0;     // the data checks it broke, FixFlags::rules; 0 unflagged
};

// A fix the data checks flagged, with what they measured.
struct FlaggedFix {
    int point = 0;
    FixFlags flags;
};

// A device event (status record) and the fix it belongs to.
struct TrackEvent {
    qint64 time = kNoTime;
    char code[2] = {0, 0}; // two ASCII letters: "ON", "OF", "BL", "NP", ...
    quint8 value = 0;
    int record = 0;
    // The last fix at or before the event in record order (the first fix when
    // the event comes before any); -1 when the track has no fix at all.
    int point = -1;

    bool is(const char *c) const { return code[0] == c[0] && code[1] == c[1]; }
};

// A downloaded track: its records as received (erased ones left out) and what
// the track window and the summary need from them as numbers.
class Track
{
public:
    RecordLayout layout = RecordLayout::Short;
    // The file said which layout its records had (a download, a byte dump,
    // a table's columns); false where it only gave values that fit either.
    bool layoutKnown = true;
    bool speedLogged = false;       // short layout: byte 18 is the speed
    bool temperatureLogged = false; // short layout: byte 19 is the temperature
    QString deviceName;             // the logger's name, when known
    QString serial;                 // the logger's serial number, when known
    QString source;                 // the file it came from, or empty

    QByteArray records; // data bytes of the records back to back
    std::vector<TrackPoint> points;
    std::vector<TrackEvent> events;
    // Per record: its point index, or -1 - its event index.
    std::vector<qint32> rows;

    // The data checks the fixes were flagged with (none at first), the
    // flagged fixes in point order and the counts per rule.
    DataCheckSettings checks = DataCheckSettings::none();
    std::vector<FlaggedFix> flagged;
    CheckCounts checkCounts;

    int recordSize() const { return trovik::recordSize(layout); }
    int recordCount() const { return int(rows.size()); }
    const quint8 *record(int i) const
    {
        return reinterpret_cast<const quint8 *>(records.constData()) + qsizetype(i) * recordSize();
    }
    // Flags every fix anew with `settings`; nothing is removed or changed.
    void applyChecks(const DataCheckSettings &settings);
    // The flags of a fix; null when it is not flagged.
    const FixFlags *flagsOf(int point) const;

    // True when the speeds are logged values, not worked out from the fixes.
    bool hasLoggedSpeed() const { return layout == RecordLayout::Long || speedLogged; }

    // Takes `count` records of the layout (erased ones are skipped).
    static Track fromRecords(RecordLayout layout, bool speedLogged, bool temperatureLogged,
                             const quint8 *bytes, qsizetype count);
    // The same, taking over the bytes (records back to back) without a copy.
    static Track fromRecords(RecordLayout layout, bool speedLogged, bool temperatureLogged,
                             QByteArray records);
    // A byte dump file (the BIN export). The layout follows the bytes per
    // line; a short dump does not say what bytes 18 and 19 carry, so the flags
    // are given. False with a message naming the file and the bad line.
    static bool load(const QString &path, bool speedLogged, bool temperatureLogged, Track &out,
                     QString &error);
};

// UTC seconds since 1970 of a record's stamp (bytes 1..5), kNoTime when it is no date.
qint64 recordTime(const quint8 *bytes);

// The narrowest run of longitudes that holds every fix added. Counted from
// -180 to 180 degrees; for a track across the 180th meridian (the Pacific, the
// Bering Sea) the count from 0 to 360 is narrower and is taken instead, so
// east() may then exceed 180.
class LongitudeRange
{
public:
    static double wrapped(double lon) { return lon < 0 ? lon + 360.0 : lon; }
    void add(double lon)
    {
        if (m_empty) {
            m_west = m_east = lon;
            m_west360 = m_east360 = wrapped(lon);
            m_empty = false;
            return;
        }
        m_west = std::min(m_west, lon);
        m_east = std::max(m_east, lon);
        m_west360 = std::min(m_west360, wrapped(lon));
        m_east360 = std::max(m_east360, wrapped(lon));
    }
    bool across180() const { return m_east360 - m_west360 < m_east - m_west; }
    double west() const { return across180() ? m_west360 : m_west; }
    double east() const { return across180() ? m_east360 : m_east; }

private:
    bool m_empty = true;
    double m_west = 0, m_east = 0, m_west360 = 0, m_east360 = 0;
};

// Great-circle distance in metres on a sphere of the Earth's mean radius.
double greatCircleMetres(double lat1, double lon1, double lat2, double lon2);
inline constexpr double kEarthRadiusMetres = 6371008.8;

} // namespace trovik
