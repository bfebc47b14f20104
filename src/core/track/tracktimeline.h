#pragma once
#include "track/track.h"

#include <QPointF>

#include <vector>

namespace trovik {

// The fixes along time, for the altitude and speed charts: x is hours since
// the earliest fix (or the fix number when no fix has a date), fixes without
// a date are left out when others have one.
class TrackTimeline
{
public:
    enum class Value { Altitude, Speed };

    TrackTimeline() = default;
    explicit TrackTimeline(const Track &track);

    bool byTime() const { return m_byTime; }
    qint64 origin() const { return m_origin; }
    bool isEmpty() const { return m_order.empty(); }
    double firstX() const;
    double lastX() const;

    // x of a fix; NaN when it is not on the timeline.
    double xOf(const Track &track, int point) const;
    // The fix nearest to x; -1 when the timeline is empty.
    int nearestPoint(const Track &track, double x) const;

    // At most 2 x `buckets` chart points: the lowest and the highest value of
    // each run of fixes, in time order, so peaks survive the thinning.
    // Unknown values (a speed no one knows) are left out.
    std::vector<QPointF> series(const Track &track, Value value, int buckets) const;

private:
    double x(const Track &track, qint32 point) const;

    bool m_byTime = false;
    qint64 m_origin = 0;
    double m_last = 0;
    std::vector<qint32> m_order; // the fixes on the timeline, ordered by x
};

} // namespace trovik
