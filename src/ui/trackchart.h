#pragma once
#include <QChartView>
#include <QPointF>

#include <functional>
#include <vector>

class QLineSeries;
class QValueAxis;

namespace trovik {

// One value of the track over time (altitude, speed) with a vertical cursor.
// Moving the mouse over the plot reports the time under it.
class TrackChart : public QChartView
{
    Q_OBJECT
public:
    TrackChart(const QString &title, const QColor &color, QWidget *parent = nullptr);

    void setData(const std::vector<QPointF> &points, double firstX, double lastX, const QString &xTitle);
    // x of the cursor; NaN hides it.
    void setCursorX(double x);
    double cursorX() const { return m_cursorX; }

    QSize sizeHint() const override { return {640, 170}; }

    // The tooltip over the plot: the text for the moment under the mouse.
    void setToolTipText(std::function<QString(double x)> text) { m_tipText = std::move(text); }
    // The tooltip's text at a point of the view (empty outside the plot).
    QString toolTipAt(const QPoint &pos) const;

signals:
    void hovered(double x);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    bool viewportEvent(QEvent *event) override;

private:
    void report(const QPointF &pos);
    // The x value under a point of the view, if it lies on the plot.
    bool valueAt(const QPointF &pos, double &x) const;
    std::function<QString(double)> m_tipText;

    QLineSeries *m_series;
    QValueAxis *m_x;
    QValueAxis *m_y;
    double m_cursorX;
};

} // namespace trovik
