#include "track/trackplan.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace trovik {

TrackProjection::TrackProjection(const Track &track)
{
    const size_t n = track.points.size();
    if (n == 0)
        return;
    double sumLat = 0;
    double south = track.points[0].lat, north = south;
    LongitudeRange lons;
    for (const TrackPoint &p : track.points) {
        sumLat += p.lat;
        south = std::min(south, p.lat);
        north = std::max(north, p.lat);
        lons.add(p.lon);
    }
    // A track across the 180th meridian would otherwise stretch over the whole
    // globe with a line from one side to the other.
    m_across180 = lons.across180();
    const double west = lons.west(), east = lons.east();
    m_meanLat = sumLat / double(n);
    m_cosLat = std::max(std::cos(m_meanLat * M_PI / 180.0), 1e-6);
    m_refLat = (south + north) / 2;
    m_refLon = (west + east) / 2;
    x.resize(n);
    y.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const QPointF p = project(track.points[i].lat, track.points[i].lon);
        x[i] = float(p.x());
        y[i] = float(p.y());
    }
    const QPointF sw = project(south, west);
    const QPointF ne = project(north, east);
    m_bounds = QRectF(sw, ne).normalized();
}

QPointF TrackProjection::project(double lat, double lon) const
{
    constexpr double metresPerDegree = kEarthRadiusMetres * M_PI / 180.0;
    if (m_across180)
        lon = LongitudeRange::wrapped(lon);
    return {(lon - m_refLon) * metresPerDegree * m_cosLat, (lat - m_refLat) * metresPerDegree};
}

QPointF TrackProjection::unproject(double x, double y) const
{
    constexpr double metresPerDegree = kEarthRadiusMetres * M_PI / 180.0;
    return {m_refLon + x / (metresPerDegree * m_cosLat), m_refLat + y / metresPerDegree};
}

PlanView PlanView::fit(const QRectF &planBounds, const QSizeF &viewport, double marginPixels)
{
    PlanView v;
    v.viewport = viewport;
    v.centre = planBounds.center();
    const double w = std::max(1.0, viewport.width() - 2 * marginPixels);
    const double h = std::max(1.0, viewport.height() - 2 * marginPixels);
    // A single fix (or a straight north-south line) has no extent: show 1 km.
    const double bw = std::max(planBounds.width(), 1.0);
    const double bh = std::max(planBounds.height(), 1.0);
    v.pixelsPerMetre = std::min(w / bw, h / bh);
    if (planBounds.width() < 1.0 && planBounds.height() < 1.0)
        v.pixelsPerMetre = std::min(w, h) / 1000.0;
    return v;
}

void PlanView::zoomAt(const QPointF &pixel, double factor)
{
    const QPointF fixed = toPlan(pixel);
    pixelsPerMetre = std::clamp(pixelsPerMetre * factor, 1e-6, 1e3);
    // Move the centre so that `fixed` is under `pixel` again.
    const QPointF now = toPlan(pixel);
    centre += fixed - now;
}

namespace {

// Liang-Barsky: clips the line a-b to the rectangle; false when nothing is left.
bool clip(double &ax, double &ay, double &bx, double &by, double x0, double y0, double x1, double y1)
{
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    const double nax = ax + t0 * dx, nay = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = nax;
    ay = nay;
    return true;
}

// One pass; stops early (returns false) once more than `limit` vertices are made.
bool pathPass(const TrackProjection &plan, const PlanView &view, double step, size_t limit,
              std::vector<PathVertex> &out)
{
    out.clear();
    const int n = plan.size();
    if (n == 0)
        return true;
    // Lines are kept up to a margin outside the view, so pens and markers at
    // the edge are drawn whole and clipped ends stay out of sight.
    const double margin = 32;
    const double x0 = -margin, y0 = -margin;
    const double x1 = view.viewport.width() + margin, y1 = view.viewport.height() + margin;
    const double s = view.pixelsPerMetre;
    const double ox = view.viewport.width() / 2 - view.centre.x() * s;
    const double oy = view.viewport.height() / 2 + view.centre.y() * s;
    const float *xs = plan.x.data();
    const float *ys = plan.y.data();
    // Which sides of the kept area a pixel is beyond (0: inside).
    auto outcode = [&](double px, double py) {
        return int(px < x0) | int(px > x1) << 1 | int(py < y0) << 2 | int(py > y1) << 3;
    };
    auto put = [&](double px, double py, int point, bool moveTo) {
        out.push_back({float(px), float(py), qint32(point), moveTo});
    };

    double ax = xs[0] * s + ox, ay = oy - ys[0] * s;
    int aCode = outcode(ax, ay);
    bool open = false; // a piece is being drawn and ends at (lastX, lastY)
    double lastX = 0, lastY = 0;
    int pending = -1; // a fix left out for being close; drawn when the piece ends
    double pendX = 0, pendY = 0;
    auto flush = [&] {
        if (pending >= 0) {
            put(pendX, pendY, pending, false);
            pending = -1;
        }
    };
    if (aCode == 0) {
        put(ax, ay, 0, true);
        open = true;
        lastX = ax;
        lastY = ay;
    }
    for (int i = 1; i < n; ++i) {
        const double bx = xs[i] * s + ox, by = oy - ys[i] * s;
        const int bCode = outcode(bx, by);
        if (aCode & bCode) {
            // Wholly beyond one side (and `a` outside, so no piece is open):
            // nothing to draw. Zoomed in, this is nearly every fix.
        } else if ((aCode | bCode) == 0) {
            if (!open) {
                put(ax, ay, i - 1, true);
                open = true;
                lastX = ax;
                lastY = ay;
            }
            if (std::fabs(bx - lastX) < step && std::fabs(by - lastY) < step) {
                pending = i;
                pendX = bx;
                pendY = by;
            } else {
                pending = -1;
                put(bx, by, i, false);
                lastX = bx;
                lastY = by;
            }
        } else {
            double cax = ax, cay = ay, cbx = bx, cby = by;
            flush();
            if (clip(cax, cay, cbx, cby, x0, y0, x1, y1)) {
                if (!open || aCode != 0)
                    put(cax, cay, i - 1, true);
                put(cbx, cby, i, false);
                open = bCode == 0;
                lastX = cbx;
                lastY = cby;
            } else {
                open = false;
            }
        }
        if (out.size() > limit)
            return false;
        ax = bx;
        ay = by;
        aCode = bCode;
    }
    flush();
    return out.size() <= limit;
}

} // namespace

std::vector<PathVertex> decimatedPath(const TrackProjection &plan, const PlanView &view,
                                      int maxVertices, double minPixels)
{
    std::vector<PathVertex> out;
    const size_t limit = size_t(std::max(2, maxVertices));
    out.reserve(std::min(limit + 2, size_t(plan.size()) + 2));
    double step = std::max(minPixels, 0.0);
    for (int tries = 0; tries < 6; ++tries) {
        if (pathPass(plan, view, step, limit, out))
            return out;
        step = std::max(step * 2, 1.0);
    }
    // A path that keeps crossing the view's edge: thin it by stride, carrying
    // the start of a piece over to the next vertex kept.
    pathPass(plan, view, step, std::numeric_limits<size_t>::max(), out);
    const size_t stride = (out.size() + limit - 1) / limit;
    std::vector<PathVertex> thin;
    thin.reserve(limit);
    bool startPiece = false;
    for (size_t i = 0; i < out.size(); ++i) {
        startPiece = startPiece || out[i].moveTo;
        if (i % stride == 0 || i + 1 == out.size()) {
            if (thin.size() == limit)
                thin.back() = out[i];
            else
                thin.push_back(out[i]);
            thin.back().moveTo = startPiece;
            startPiece = false;
        }
    }
    return thin;
}

ScaleBar scaleBarFor(double pixelsPerMetre, double maxPixels)
{
    ScaleBar bar;
    if (!(pixelsPerMetre > 0) || !(maxPixels > 0))
        return bar;
    const double maxMetres = maxPixels / pixelsPerMetre;
    double power = std::pow(10.0, std::floor(std::log10(maxMetres)));
    double metres = power;
    for (double f : {5.0, 2.0, 1.0})
        if (f * power <= maxMetres) {
            metres = f * power;
            break;
        }
    bar.metres = metres;
    bar.pixels = metres * pixelsPerMetre;
    if (metres >= 1000)
        bar.label = QStringLiteral("%1 km").arg(metres / 1000.0, 0, 'g', 6);
    else if (metres >= 1)
        bar.label = QStringLiteral("%1 m").arg(metres, 0, 'g', 6);
    else
        bar.label = QStringLiteral("%1 cm").arg(metres * 100, 0, 'g', 6);
    return bar;
}

} // namespace trovik
