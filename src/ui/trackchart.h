#pragma once
#include <QChartView>
#include <QPointF>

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

signals:
    void hovered(double x);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void report(const QPointF &pos);

    QLineSeries *m_series;
    QValueAxis *m_x;
    QValueAxis *m_y;
    double m_cursorX;
};

} // namespace trovik
