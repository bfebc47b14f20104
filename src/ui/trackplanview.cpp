/*
 * Draws a track's projected plan: a per-frame decimated path coloured by speed class, an optional
 * map underneath, device-event and flagged-fix markers, start and end, the cursor, a scale bar and
 * a legend. setTrack projects the track, builds the subset without flagged fixes (makeShown),
 * computes speed classes and legend bounds (classify) and fits the view; paintEvent then reads
 * m_plan or m_shown, m_class and m_view. Wheel and drag change m_view and set m_userView, so a
 * resize keeps the user's view instead of fitting again. Markers are drawn once into pixmaps
 * cached by colour and letter.
 */
#include "ui/trackplanview.h"

#include "maps/maplayer.h"
#include "track/track.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace trovik {

namespace {

// Pixel margin kept around the track when the view is fitted.
constexpr double kFitMargin = 30;

// The device events the plan marks, with their symbol.
struct EventMark {
    const char *code;
    const char *label;
    QRgb color;
    const char *letter;
};
// The index in this table is the event kind used in drawEvents' deduplication, and the table order
// is the legend order.
const EventMark kEventMarks[] = {
    {"ON", "Power on", qRgb(0, 140, 200), "I"},
    {"OF", "Power off", qRgb(90, 90, 90), "O"},
    {"BL", "Low battery", qRgb(230, 120, 0), "B"},
    {"NP", "No position", qRgb(140, 60, 170), "?"},
};
const QColor kStartColor(0, 130, 60);
const QColor kEndColor(200, 30, 30);

// 1, 2 or 5 times a power of ten, at least v.
double niceStep(double v)
{
    // The negated test also catches NaN, which plain v <= 0 would let through.
    if (!(v > 0))
        return 1;
    // Example: v = 3.4 gives power 1 and returns 5; v = 0.17 gives power 0.1 and returns 0.2. The
    // loop's 10 covers any v in exact arithmetic, so the last return gives the same value.
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= v)
            return f * power;
    return 10 * power;
}

QString speedText(double v)
{
    // Up to six significant digits without trailing zeros: 10 prints as "10", 2.5 as "2.5".
    return QString::number(v, 'g', 6);
}

} // namespace

TrackPlanView::TrackPlanView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Track_Plan"));
    setMinimumSize(320, 240);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Wheel: zoom. Drag: move. Click: pick a position. Double click: the whole track."));
}

QColor TrackPlanView::speedColor(int speedClass)
{
    // Slow to fast: blue, cyan, green, yellow, orange, red.
    static const QColor colors[] = {QColor(40, 80, 220), QColor(0, 170, 200), QColor(30, 170, 60),
                                    QColor(215, 190, 0), QColor(240, 120, 0), QColor(210, 20, 30)};
    // Out-of-range classes are clamped, so 255 would come out red; paintEvent maps 255 to
    // unknownSpeedColor before it gets here.
    return colors[std::clamp(speedClass, 0, 5)];
}

void TrackPlanView::setTrack(const Track *track)
{
    m_track = track;
    // Order matters: makeShown reads m_plan, and fitToTrack reads both m_shownPoint and the legend
    // width, which depends on the bounds classify computes.
    m_plan = track ? TrackProjection(*track) : TrackProjection();
    m_cursor = -1;
    makeShown();
    classify();
    fitToTrack();
}

void TrackPlanView::setHideFlagged(bool hide)
{
    if (hide == m_hideFlagged)
        return;
    m_hideFlagged = hide;
    makeShown();
    // A far-off flagged fix no longer decides the view.
    if (!m_userView)
        fitToTrack();
    update();
}

void TrackPlanView::makeShown()
{
    m_shown = TrackProjection();
    m_shownPoint.clear();
    m_shownBounds = QRectF();
    // With nothing to hide, m_shownPoint stays empty, and other code takes that as the sign to use
    // the full plan; if every fix is flagged, it also stays empty and drawing falls back to the
    // full plan.
    if (!m_track || !m_hideFlagged || m_track->flagged.empty())
        return;
    // The copy gives x and y the full length; the loop packs unflagged fixes at the front, and the
    // resizes cut off the rest.
    m_shown = m_plan;
    size_t kept = 0;
    for (size_t i = 0; i < m_track->points.size(); ++i) {
        if (m_track->points[i].flags)
            continue;
        m_shown.x[kept] = m_plan.x[i];
        m_shown.y[kept] = m_plan.y[i];
        m_shownPoint.push_back(qint32(i));
        ++kept;
    }
    m_shown.x.resize(kept);
    m_shown.y.resize(kept);
    if (kept > 0) {
        const auto [left, right] = std::minmax_element(m_shown.x.begin(), m_shown.x.end());
        const auto [bottom, top] = std::minmax_element(m_shown.y.begin(), m_shown.y.end());
        // Plan y grows upward, so the smallest y is the bottom; the rectangle still has a positive
        // height.
        m_shownBounds = QRectF(QPointF(*left, *bottom), QPointF(*right, *top));
    }
}

void TrackPlanView::setMapLayer(MapLayer *layer)
{
    if (m_map)
        disconnect(m_map, nullptr, this, nullptr);
    m_map = layer;
    if (m_map)
        connect(m_map, &MapLayer::changed, this, qOverload<>(&QWidget::update));
    update();
}

QString TrackPlanView::noMapHint()
{
    return QStringLiteral("No map: choose one in the \"Map\" list above the plan.");
}

void TrackPlanView::classify()
{
    m_class.clear();
    m_bounds.clear();
    m_anyUnknown = false;
    if (!m_track)
        return;
    std::vector<float> known;
    known.reserve(m_track->points.size());
    for (const TrackPoint &p : m_track->points)
        if (!std::isnan(p.speed))
            known.push_back(p.speed);
    // Any fix without a speed adds the "speed unknown" row to the legend.
    m_anyUnknown = known.size() < m_track->points.size();
    if (!known.empty()) {
        // The legend spans the speeds most fixes have; a few wild ones land in the top class.
        const size_t at = std::min(known.size() - 1, size_t(double(known.size()) * 0.95));
        std::nth_element(known.begin(), known.begin() + qptrdiff(at), known.end());
        // Example: a top speed of 47 gives 47 / 6 = 7.8, a step of 10 and bounds 10, 20, 30, 40,
        // 50; anything at or above 50 falls in class 5. The floor of 1 keeps the bounds positive
        // for a standing track.
        const double top = std::max(1.0, double(known[at]));
        const double step = niceStep(top / 6);
        for (int i = 1; i <= 5; ++i)
            m_bounds.push_back(step * i);
    }
    m_class.resize(m_track->points.size());
    for (size_t i = 0; i < m_track->points.size(); ++i)
        m_class[i] = quint8(speedClass(m_track->points[i].speed));
}

int TrackPlanView::speedClass(float speed) const
{
    // 255 marks an unknown speed; with no bounds, because no fix has a speed, every fix gets it.
    if (std::isnan(speed) || m_bounds.empty())
        return 255;
    int c = 0;
    // Counts the bounds at or below the speed: 25 km/h with bounds 10 to 50 gives class 2, so
    // classes run from 0 to 5.
    while (c < int(m_bounds.size()) && speed >= m_bounds[size_t(c)])
        ++c;
    return c;
}

void TrackPlanView::fitToTrack()
{
    // Without a size there is nothing to fit into; resizeEvent fits later while m_userView is
    // false.
    if (width() <= 0 || height() <= 0)
        return;
    // The legend sits top right: where there is room, the track is fitted
    // beside it rather than under it.
    const double legendWidth = legend().box().width() + 16;
    // Room beside the legend is kept only in a view more than three legend widths wide: a
    // 150-pixel legend needs over 450 pixels.
    const double aside = width() > 3 * legendWidth ? legendWidth : 0;
    const bool hiding = !m_shownPoint.empty();
    // The fit uses the narrower width; then the viewport goes back to full size and the centre
    // moves right by half the legend width in metres, which moves the track left, clear of the
    // legend.
    m_view = PlanView::fit(hiding ? m_shownBounds : m_plan.bounds(), QSizeF(width() - aside, height()), kFitMargin);
    m_view.viewport = QSizeF(size());
    m_view.centre.rx() += aside / 2 / m_view.pixelsPerMetre;
    // Until the user zooms or moves the plan, a new size fits the track again.
    m_userView = false;
    update();
}

void TrackPlanView::zoomAt(const QPointF &pixel, double factor)
{
    m_view.zoomAt(pixel, factor);
    m_userView = true;
    update();
}

void TrackPlanView::setCursorPoint(int point)
{
    // No track or an out-of-range number gives -1, which hides the cursor.
    if (!m_track || point < 0 || size_t(point) >= m_track->points.size())
        point = -1;
    if (point == m_cursor)
        return;
    m_cursor = point;
    update();
}

void TrackPlanView::resizeEvent(QResizeEvent *)
{
    // A user-set view keeps its centre and scale, and only its viewport follows the new size.
    if (m_userView)
        m_view.viewport = QSizeF(size());
    else
        fitToTrack();
}

void TrackPlanView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(248, 248, 244));
    // Set on every frame, since toPixel and the map's drawing depend on the viewport.
    m_view.viewport = QSizeF(size());
    if (!m_track || m_plan.size() == 0) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(rect(), Qt::AlignCenter,
                   m_track ? QStringLiteral("This track has no positions.") : QStringLiteral("No track loaded."));
        m_lastVertices = 0;
        return;
    }
    if (m_map) {
        m_map->draw(p, m_plan, m_view);
    } else if (m_mapHint) {
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(QColor(120, 120, 120));
        p.drawText(QRectF(10, 6, width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter, noMapHint());
    }

    // Fixes closer than 1.5 pixels look the same as one.
    // Hidden flagged fixes: the path of the others, its vertices numbered as the fixes.
    const bool hiding = !m_shownPoint.empty();
    // When hiding, vertex numbers index m_shown; the loop turns them into track fix numbers, so
    // m_class and m_plan are indexed for the whole track.
    std::vector<PathVertex> path = decimatedPath(hiding ? m_shown : m_plan, m_view, kMaxVertices, 1.5);
    if (hiding)
        for (PathVertex &v : path)
            v.point = m_shownPoint[size_t(v.point)];
    m_lastVertices = int(path.size());
    // Lines grouped by colour: one call per colour, whatever the number of lines.
    std::vector<QLineF> lines[7];
    // Each line joins the previous vertex to this one; a moveTo vertex starts a new piece, so no
    // line leads into it.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i].moveTo)
            continue;
        const quint8 c = m_class[size_t(path[i].point)];
        // A segment takes the class of its end fix; slot 6 collects unknown speeds.
        lines[c == 255 ? 6 : c].emplace_back(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y);
    }
    // A dense tangle is drawn with the raster engine's quick thin lines; a
    // path one can follow gets smooth, wider ones.
    const bool dense = path.size() > 8000;
    // Above 8000 vertices, lines are drawn as thin, cosmetic, flat-capped lines without
    // antialiasing.
    p.setRenderHint(QPainter::Antialiasing, !dense);
    for (int c = 0; c < 7; ++c) {
        if (lines[c].empty())
            continue;
        QPen pen(c == 6 ? unknownSpeedColor() : speedColor(c), dense ? 1.0 : 2.2);
        pen.setCosmetic(dense);
        pen.setCapStyle(dense ? Qt::FlatCap : Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawLines(lines[c].data(), int(lines[c].size()));
    }
    // Zoomed in far enough to tell fixes apart: the fixes themselves as dots.
    if (path.size() < 1500) {
        // Dots are drawn only when the path has fewer than 1500 vertices.
        p.setPen(Qt::NoPen);
        for (const PathVertex &v : path) {
            const QPointF at = m_view.toPixel(m_plan.x[size_t(v.point)], m_plan.y[size_t(v.point)]);
            // A vertex made where the path meets the view's edge is not at its fix's pixel, so it
            // gets no dot.
            if (std::fabs(at.x() - v.x) > 0.5 || std::fabs(at.y() - v.y) > 0.5)
                continue; // a clipped end, not a fix
            const quint8 c = m_class[size_t(v.point)];
            p.setBrush(c == 255 ? unknownSpeedColor() : speedColor(c));
            p.drawEllipse(at, 3.2, 3.2);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    drawEvents(p);
    // Flagged markers appear only while flagged fixes are drawn.
    if (!m_hideFlagged)
        drawFlagged(p);
    // m_plan is not empty here, so last is at least 0; the start is drawn after the end, so S is
    // on top when they coincide.
    const int last = m_plan.size() - 1;
    drawMarker(p, m_view.toPixel(m_plan.x[size_t(last)], m_plan.y[size_t(last)]), kEndColor, QStringLiteral("E"));
    drawMarker(p, m_view.toPixel(m_plan.x[0], m_plan.y[0]), kStartColor, QStringLiteral("S"));

    if (m_cursor >= 0) {
        const QPointF at = m_view.toPixel(m_plan.x[size_t(m_cursor)], m_plan.y[size_t(m_cursor)]);
        p.setBrush(Qt::NoBrush);
        // A wide white ring under the black one keeps the cursor visible on light and dark maps.
        p.setPen(QPen(Qt::white, 5));
        p.drawEllipse(at, 9, 9);
        p.setPen(QPen(Qt::black, 2));
        p.drawEllipse(at, 9, 9);
        p.drawLine(at + QPointF(-15, 0), at + QPointF(-5, 0));
        p.drawLine(at + QPointF(5, 0), at + QPointF(15, 0));
        p.drawLine(at + QPointF(0, -15), at + QPointF(0, -5));
        p.drawLine(at + QPointF(0, 5), at + QPointF(0, 15));
    }
    drawScaleBar(p);
    drawLegend(p);
    if (m_map)
        m_map->drawAttribution(p, QSizeF(size()));
}

void TrackPlanView::drawMarker(QPainter &p, const QPointF &at, const QColor &color, const QString &letter)
{
    // Markers well outside the view are skipped; the 10-pixel margin lets an 18-pixel marker that
    // is partly visible still draw.
    if (!QRectF(rect()).adjusted(-10, -10, 10, 10).contains(at))
        return;
    // Drawn once per kind: a long track has thousands of events.
    const QString key = color.name() + letter;
    auto it = m_markers.find(key);
    if (it == m_markers.end()) {
        const qreal ratio = devicePixelRatioF();
        // The pixmap is made at the device pixel ratio, so markers stay sharp on high-density
        // screens.
        QPixmap pix(QSize(18, 18) * ratio);
        pix.setDevicePixelRatio(ratio);
        pix.fill(Qt::transparent);
        QPainter m(&pix);
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(QPen(Qt::white, 1.5));
        m.setBrush(color);
        m.drawEllipse(QPointF(9, 9), 7.5, 7.5);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(10);
        m.setFont(f);
        m.drawText(QRectF(1, 1, 16, 16), Qt::AlignCenter, letter);
        m.end();
        it = m_markers.insert(key, pix);
    }
    // Offset by half of 18, so the marker is centred on the point.
    p.drawPixmap(at - QPointF(9, 9), *it);
}

void TrackPlanView::drawEvents(QPainter &p)
{
    // Events at the fix they belong to; many events of a kind at one spot
    // draw once per pixel cell, so a long track stays quick.
    std::vector<std::pair<int, int>> seen; // cell, kind
    const QRectF area = QRectF(rect()).adjusted(-10, -10, 10, 10);
    for (const TrackEvent &e : m_track->events) {
        // A negative point is an event with no fix to place it at.
        if (e.point < 0)
            continue;
        int kind = -1;
        // Every kind is tested, so the last one that matches wins.
        for (int k = 0; k < int(std::size(kEventMarks)); ++k)
            if (e.is(kEventMarks[k].code))
                kind = k;
        if (kind < 0)
            continue;
        QPointF at = m_view.toPixel(m_plan.x[size_t(e.point)], m_plan.y[size_t(e.point)]);
        if (!area.contains(at))
            continue;
        // Six-pixel cells, one per event kind; the id stays unique while x / 6 stays below 4096.
        const int cell = (int(at.y()) / 6) * 4096 + int(at.x()) / 6;
        if (std::find(seen.begin(), seen.end(), std::make_pair(cell, kind)) != seen.end())
            continue;
        // The list stops growing at 4000 entries to bound the linear search; cells beyond that are
        // drawn without being recorded, so they can be drawn more than once.
        if (seen.size() < 4000)
            seen.emplace_back(cell, kind);
        // Beside the path, so the line stays visible.
        at += QPointF(9, -9);
        drawMarker(p, at, QColor(kEventMarks[kind].color), QLatin1String(kEventMarks[kind].letter));
    }
}

void TrackPlanView::drawFlagged(QPainter &p)
{
    // One marker per pixel cell, as the events: a badly flagged track stays quick.
    std::vector<int> seen;
    const QRectF area = QRectF(rect()).adjusted(-10, -10, 10, 10);
    for (const FlaggedFix &f : m_track->flagged) {
        // The flagged fix's point indexes the full plan.
        const QPointF at = m_view.toPixel(m_plan.x[size_t(f.point)], m_plan.y[size_t(f.point)]);
        if (!area.contains(at))
            continue;
        const int cell = (int(at.y()) / 6) * 4096 + int(at.x()) / 6;
        if (std::find(seen.begin(), seen.end(), cell) != seen.end())
            continue;
        if (seen.size() < 4000)
            seen.push_back(cell);
        drawMarker(p, at, flaggedColor(), QStringLiteral("!"));
    }
}

TrackPlanView::Legend TrackPlanView::legend() const
{
    Legend g;
    auto add = [&g](const QString &label, const QColor &color, const QString &letter) {
        g.labels << label;
        g.colors << color;
        g.letters << letter;
    };
    // Five bounds make six speed rows, "below" the first, four ranges and "and more", one for each
    // class 0 to 5.
    if (!m_bounds.empty()) {
        add(QStringLiteral("below %1 km/h").arg(speedText(m_bounds[0])), speedColor(0), {});
        for (size_t i = 1; i < m_bounds.size(); ++i)
            add(QStringLiteral("%1 to %2 km/h").arg(speedText(m_bounds[i - 1]), speedText(m_bounds[i])),
                speedColor(int(i)), {});
        add(QStringLiteral("%1 km/h and more").arg(speedText(m_bounds.back())), speedColor(int(m_bounds.size())), {});
    }
    if (m_anyUnknown)
        add(QStringLiteral("speed unknown"), unknownSpeedColor(), {});
    if (m_track && !m_track->flagged.empty() && !m_hideFlagged)
        add(QStringLiteral("Flagged fix (data checks)"), flaggedColor(), QStringLiteral("!"));
    add(QStringLiteral("Start"), kStartColor, QStringLiteral("S"));
    add(QStringLiteral("End"), kEndColor, QStringLiteral("E"));
    if (m_track)
        for (const EventMark &m : kEventMarks)
            if (std::any_of(m_track->events.begin(), m_track->events.end(),
                            [&](const TrackEvent &e) { return e.is(m.code); }))
                add(QLatin1String(m.label), QColor(m.color), QLatin1String(m.letter));
    g.font = font();
    g.font.setPixelSize(11);
    const QFontMetrics fm(g.font);
    // The title tells when the track logged no speed and the speeds come from the positions.
    g.title = m_track && !m_track->hasLoggedSpeed() ? QStringLiteral("Speed (from the positions)")
                                                    : QStringLiteral("Speed");
    g.width = fm.horizontalAdvance(g.title);
    for (const QString &l : g.labels)
        g.width = std::max(g.width, fm.horizontalAdvance(l) + 26);
    // At least 16 pixels, so 18-pixel markers fit the rows with little overlap.
    g.lineHeight = std::max(16, fm.height() + 2);
    return g;
}

void TrackPlanView::drawLegend(QPainter &p)
{
    const Legend g = legend();
    // Top right with an 8-pixel margin, the same box() that fitToTrack keeps free.
    const QRectF box(QPointF(width() - g.box().width() - 8, 8), g.box());
    p.setFont(g.font);
    p.setPen(QColor(180, 180, 180));
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawRoundedRect(box, 4, 4);
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left() + 7, box.top() + 4, g.width, g.lineHeight), Qt::AlignVCenter | Qt::AlignLeft, g.title);
    for (int i = 0; i < g.labels.size(); ++i) {
        const double y = box.top() + 4 + g.lineHeight * (i + 1);
        const QPointF sym(box.left() + 15, y + g.lineHeight / 2.0);
        if (g.letters[i].isEmpty()) {
            p.setPen(QPen(g.colors[i], 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(sym - QPointF(7, 0), sym + QPointF(7, 0));
        } else {
            drawMarker(p, sym, g.colors[i], g.letters[i]);
            p.setFont(g.font);
        }
        p.setPen(Qt::black);
        p.drawText(QRectF(box.left() + 29, y, g.width, g.lineHeight), Qt::AlignVCenter | Qt::AlignLeft, g.labels[i]);
    }
}

void TrackPlanView::drawScaleBar(QPainter &p)
{
    // The bar may be at most 160 pixels and a third of the width; zero or fewer pixels means no
    // bar.
    const ScaleBar bar = scaleBarFor(m_view.pixelsPerMetre, std::min(160.0, width() / 3.0));
    if (bar.pixels <= 0)
        return;
    const QPointF left(14, height() - 16);
    const QPointF right = left + QPointF(bar.pixels, 0);
    p.setPen(QPen(Qt::white, 5));
    p.drawLine(left, right);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(left, right);
    p.drawLine(left, left - QPointF(0, 6));
    p.drawLine(right, right - QPointF(0, 6));
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRectF(left.x(), left.y() - 22, bar.pixels + 80, 16), Qt::AlignLeft | Qt::AlignVCenter, bar.label);
}

int TrackPlanView::nearestPoint(const QPointF &pixel, double maxPixels) const
{
    if (m_plan.size() == 0)
        return -1;
    const QPointF at = m_view.toPlan(pixel);
    // The pixel radius becomes plan metres; squared distances avoid square roots, and <= lets the
    // later of two equally near fixes win.
    const double limit = maxPixels / m_view.pixelsPerMetre;
    double best = limit * limit;
    int found = -1;
    for (int i = 0; i < m_plan.size(); ++i) {
        // Hidden flagged fixes cannot be picked.
        if (m_hideFlagged && m_track->points[size_t(i)].flags)
            continue;
        const double dx = m_plan.x[size_t(i)] - at.x(), dy = m_plan.y[size_t(i)] - at.y();
        const double d = dx * dx + dy * dy;
        if (d <= best) {
            best = d;
            found = i;
        }
    }
    return found;
}

void TrackPlanView::wheelEvent(QWheelEvent *event)
{
    // One notch (120) zooms by a fifth.
    zoomAt(event->position(), std::pow(1.2, event->angleDelta().y() / 120.0));
    event->accept();
}

void TrackPlanView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The drag works from the press position and centre, not from the last move, so rounding does
    // not build up.
    m_pressAt = event->position().toPoint();
    m_pressCentre = m_view.centre;
    m_dragging = false;
}

void TrackPlanView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint d = event->position().toPoint() - m_pressAt;
    // Under 4 pixels (Manhattan) the press may still be a click.
    if (!m_dragging && d.manhattanLength() < 4)
        return;
    if (!m_dragging) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    // Plan x moves against the drag; the y sign is flipped because screen y grows downward and
    // plan y upward.
    m_view.centre = m_pressCentre + QPointF(-d.x() / m_view.pixelsPerMetre, d.y() / m_view.pixelsPerMetre);
    m_userView = true;
    update();
}

void TrackPlanView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    // A release without a drag is a click: it picks the nearest fix within 12 pixels.
    const int point = nearestPoint(event->position(), 12);
    if (point >= 0) {
        setCursorPoint(point);
        emit pointClicked(point);
    }
}

void TrackPlanView::mouseDoubleClickEvent(QMouseEvent *)
{
    // Fitting again also clears m_userView, so later resizes fit the track too.
    fitToTrack();
}

} // namespace trovik
