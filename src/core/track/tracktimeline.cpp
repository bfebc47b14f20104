/*
 * Maps a track's fixes onto a chart x axis: hours since the earliest dated fix, or the 1-based fix
 * number when no fix has a time. The constructor builds m_order, the fix indices sorted by x,
 * together with the origin and the last x. xOf, nearestPoint and series all read that order and
 * must get the same Track again, since only indices are kept.
 */
#include "track/tracktimeline.h"

#include <algorithm>
#include <cmath>

namespace trovik {

TrackTimeline::TrackTimeline(const Track &track)
{
    const auto &pts = track.points;
    m_order.reserve(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        if (pts[i].time != kNoTime) {
            // The first dated fix sets the origin whatever m_origin held; later ones can only
            // lower it.
            if (!m_byTime || pts[i].time < m_origin)
                m_origin = pts[i].time;
            m_byTime = true;
            m_order.push_back(qint32(i));
        }
    if (!m_byTime) {
        m_order.resize(pts.size());
        for (size_t i = 0; i < pts.size(); ++i)
            m_order[i] = qint32(i);
        // With no times x runs from 1 to n, so the last x is n; the floor of 1 keeps lastX() at or
        // above firstX() even for an empty track.
        m_last = std::max(1.0, double(pts.size()));
        return;
    }
    // Usually already in order; a clock that jumped back needs the sort.
    const auto earlier = [&pts](qint32 a, qint32 b) { return pts[size_t(a)].time < pts[size_t(b)].time; };
    // stable_sort keeps fixes with equal times in recorded order. Example: times 100, none, 50
    // give m_order {0, 2}, sorted to {2, 0}, with origin 50.
    if (!std::is_sorted(m_order.begin(), m_order.end(), earlier))
        std::stable_sort(m_order.begin(), m_order.end(), earlier);
    m_last = x(track, m_order.back());
}

double TrackTimeline::x(const Track &track, qint32 point) const
{
    if (!m_byTime)
        return double(point + 1);
    return double(track.points[size_t(point)].time - m_origin) / 3600.0;
}

double TrackTimeline::firstX() const
{
    return m_byTime ? 0.0 : 1.0;
}

double TrackTimeline::lastX() const
{
    return m_last;
}

double TrackTimeline::xOf(const Track &track, int point) const
{
    if (point < 0 || size_t(point) >= track.points.size())
        return std::nan("");
    if (m_byTime && track.points[size_t(point)].time == kNoTime)
        return std::nan("");
    return x(track, point);
}

int TrackTimeline::nearestPoint(const Track &track, double at) const
{
    if (m_order.empty())
        return -1;
    const auto it = std::lower_bound(m_order.begin(), m_order.end(), at,
                                     [&](qint32 p, double v) { return x(track, p) < v; });
    if (it == m_order.end())
        return m_order.back();
    if (it == m_order.begin())
        return *it;
    const qint32 after = *it;
    const qint32 before = *(it - 1);
    // Ties go to the earlier fix: with before at x 1.0, after at 2.0 and at = 1.5, before is
    // returned.
    return at - x(track, before) <= x(track, after) - at ? before : after;
}

std::vector<QPointF> TrackTimeline::series(const Track &track, Value value, int buckets) const
{
    std::vector<QPointF> out;
    const size_t n = m_order.size();
    if (n == 0)
        return out;
    buckets = std::max(1, buckets);
    auto valueOf = [&](qint32 p) {
        const TrackPoint &tp = track.points[size_t(p)];
        return value == Value::Altitude ? double(tp.altitude) : double(tp.speed);
    };
    // Run length is n / buckets rounded up: 10 fixes in 3 buckets make runs of 4, 4 and 2, so at
    // most 6 points.
    const size_t per = std::max<size_t>(1, (n + size_t(buckets) - 1) / size_t(buckets));
    out.reserve(2 * (n / per + 1));
    for (size_t start = 0; start < n; start += per) {
        const size_t end = std::min(n, start + per);
        qint32 lo = -1, hi = -1;
        for (size_t k = start; k < end; ++k) {
            const qint32 p = m_order[k];
            const double v = valueOf(p);
            if (std::isnan(v))
                continue;
            // The strict comparisons keep the first fix of a tied value; NaN values never become
            // lo or hi, and a run of only NaN adds no point.
            if (lo < 0 || v < valueOf(lo))
                lo = p;
            if (hi < 0 || v > valueOf(hi))
                hi = p;
        }
        if (lo < 0)
            continue;
        // Both in the order they happened.
        const bool loFirst = x(track, lo) <= x(track, hi);
        const qint32 a = loFirst ? lo : hi, b = loFirst ? hi : lo;
        out.emplace_back(x(track, a), valueOf(a));
        if (b != a)
            out.emplace_back(x(track, b), valueOf(b));
    }
    return out;
}

} // namespace trovik
