#pragma once
#include "track/trackplan.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QList>
#include <QSizeF>
#include <QStringList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

namespace trovik {

class MapLayer;
class Track;

// The plan of a track, drawn without map tiles: the path coloured by speed
// (with its legend), start and end, the device events where they happened, a
// scale bar and the cursor. The wheel zooms about the mouse, dragging moves
// the plan, a double click shows the whole track, a click picks the nearest fix.
// Each frame draws a path decimated for the zoom, never one item per fix.
class TrackPlanView : public QWidget
{
    Q_OBJECT
public:
    // Vertices of one frame's path at most.
    static constexpr int kMaxVertices = 40000;

    explicit TrackPlanView(QWidget *parent = nullptr);

    // The track must outlive the view (or be replaced first); null clears it.
    void setTrack(const Track *track);
    void setCursorPoint(int point);
    int cursorPoint() const { return m_cursor; }
    void fitToTrack();
    // The map drawn under the track (not owned; null: no map, and a hint on
    // how to choose one).
    void setMapLayer(MapLayer *layer);
    MapLayer *mapLayer() const { return m_map; }
    static QString noMapHint();
    // The hint is for the window; a picture goes without.
    void setMapHintShown(bool shown) { m_mapHint = shown; }

    const PlanView &view() const { return m_view; }
    // Zoom by a factor about a pixel, as the wheel does.
    void zoomAt(const QPointF &pixel, double factor);
    // Vertices of the path the last frame drew.
    int lastVertexCount() const { return m_lastVertices; }

    // Speed classes of the legend: upper bounds in km/h of all but the last.
    const std::vector<double> &speedBounds() const { return m_bounds; }
    static QColor speedColor(int speedClass);
    static QColor unknownSpeedColor() { return QColor(150, 150, 150); }
    // Fixes the data checks flagged: a marker of their own, apart from every speed colour.
    static QColor flaggedColor() { return QColor(230, 0, 200); }

    // "Hide flagged fixes": the path runs from one unflagged fix to the next
    // and a click picks only those. The track itself is not changed.
    void setHideFlagged(bool hide);
    bool hidesFlagged() const { return m_hideFlagged; }

    QSize sizeHint() const override { return {640, 440}; }

signals:
    void pointClicked(int point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void classify();
    int speedClass(float speed) const;
    int nearestPoint(const QPointF &pixel, double maxPixels) const;
    void drawEvents(QPainter &p);
    void drawFlagged(QPainter &p);
    void makeShown();
    void drawMarker(QPainter &p, const QPointF &at, const QColor &color, const QString &letter);
    struct Legend {
        QStringList labels;
        QList<QColor> colors;
        QStringList letters; // empty: a line of the colour, else a marker
        QString title;
        QFont font;
        int width = 0; // of the text column
        int lineHeight = 0;
        QSizeF box() const { return {width + 14.0, lineHeight * (labels.size() + 1) + 8.0}; }
    };
    Legend legend() const;
    void drawLegend(QPainter &p);
    void drawScaleBar(QPainter &p);

    const Track *m_track = nullptr;
    MapLayer *m_map = nullptr;
    bool m_mapHint = true;
    TrackProjection m_plan;
    // With flagged fixes hidden: the plan of the others and their fix numbers.
    bool m_hideFlagged = false;
    TrackProjection m_shown;
    std::vector<qint32> m_shownPoint;
    QRectF m_shownBounds; // plan metres that hold the fixes shown
    PlanView m_view;
    std::vector<quint8> m_class; // speed class per fix; 255 = speed unknown
    std::vector<double> m_bounds;
    bool m_anyUnknown = false;
    QHash<QString, QPixmap> m_markers;
    bool m_userView = false; // zoomed or moved by the user since the last fit
    int m_cursor = -1;
    int m_lastVertices = 0;
    bool m_dragging = false;
    QPoint m_pressAt;
    QPointF m_pressCentre;
};

} // namespace trovik
