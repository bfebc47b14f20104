#pragma once
#include "track/track.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace trovik {

// The track on a flat plan, without map tiles: equirectangular, x east and y
// north in metres from the middle of the track, longitudes scaled by the
// cosine of the mean latitude so that shapes near the track keep their form.
// A track across the 180th meridian is drawn whole, with longitudes counted
// from 0 to 360 degrees.
class TrackProjection
{
public:
    TrackProjection() = default;
    explicit TrackProjection(const Track &track);

    double meanLatitude() const { return m_meanLat; }
    int size() const { return int(x.size()); }
    QPointF project(double lat, double lon) const;
    // The other way: latitude (y) and longitude (x) in degrees of a plan
    // point; across the 180th meridian longitudes run on past 180.
    QPointF unproject(double x, double y) const;
    // Metres of the plan that hold every fix (empty for no fix).
    QRectF bounds() const { return m_bounds; }

    // Plan coordinates of the fixes, in track order (floats keep a million
    // fixes small; they resolve centimetres over a thousand kilometres).
    std::vector<float> x;
    std::vector<float> y;

private:
    bool m_across180 = false;
    double m_meanLat = 0;
    double m_cosLat = 1;
    double m_refLat = 0;
    double m_refLon = 0;
    QRectF m_bounds;
};

// Where the plan is looked at: the plan point in the middle of the viewport
// and the zoom. Pixels have y downwards.
struct PlanView {
    QPointF centre;             // plan metres
    double pixelsPerMetre = 1;
    QSizeF viewport{640, 480};  // pixels

    QPointF toPixel(double x, double y) const
    {
        return {(x - centre.x()) * pixelsPerMetre + viewport.width() / 2,
                (centre.y() - y) * pixelsPerMetre + viewport.height() / 2};
    }
    QPointF toPlan(const QPointF &pixel) const
    {
        return {centre.x() + (pixel.x() - viewport.width() / 2) / pixelsPerMetre,
                centre.y() - (pixel.y() - viewport.height() / 2) / pixelsPerMetre};
    }
    // The whole rectangle of plan metres in view, with a margin of pixels.
    static PlanView fit(const QRectF &planBounds, const QSizeF &viewport, double marginPixels);
    // Zoom by `factor` keeping the plan point under `pixel` where it is.
    void zoomAt(const QPointF &pixel, double factor);
};

// One vertex of the path to draw, in pixels. A vertex with `moveTo` starts a
// new piece (the path left the view or the track begins); every other vertex
// ends a line from the one before. `point` is the fix it stands for.
struct PathVertex {
    float x;
    float y;
    qint32 point;
    bool moveTo;
};

// The path for one frame: fixes closer than `minPixels` to the last vertex
// drawn are left out, lines wholly outside the view are dropped and lines
// leaving it are clipped a little outside its edge. The result never has more
// than `maxVertices` vertices, whatever the number of fixes: the pixel step
// grows until it fits, and a thinning by stride is the last resort. One pass
// over the fixes per try, no allocation per fix.
std::vector<PathVertex> decimatedPath(const TrackProjection &plan, const PlanView &view,
                                      int maxVertices, double minPixels = 1.0);

// A scale bar of a round length (1, 2 or 5 times a power of ten metres) that
// is at most `maxPixels` long.
struct ScaleBar {
    double metres = 0;
    double pixels = 0;
    QString label; // "500 m", "2 km"
};
ScaleBar scaleBarFor(double pixelsPerMetre, double maxPixels);

} // namespace trovik
