#include "ui/trackchart.h"

#include <QLineSeries>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace trovik {

TrackChart::TrackChart(const QString &title, const QColor &color, QWidget *parent)
    : QChartView(parent), m_series(new QLineSeries), m_x(new QValueAxis), m_y(new QValueAxis),
      m_cursorX(std::nan(""))
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(title);
    chart->setMargins(QMargins(4, 2, 4, 2));
    chart->setBackgroundRoundness(0);
    chart->addSeries(m_series);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    m_series->attachAxis(m_x);
    m_series->attachAxis(m_y);
    QPen pen(color, 1.5);
    m_series->setPen(pen);
    m_x->setLabelFormat(QStringLiteral("%.4g"));
    m_y->setLabelFormat(QStringLiteral("%.4g"));
    // Small type: two charts share little height, and Qt Charts elides what does not fit.
    QFont small = font();
    small.setPixelSize(10);
    m_x->setLabelsFont(small);
    m_y->setLabelsFont(small);
    m_x->setTitleFont(small);
    m_y->setTickCount(4);
    QFont titleFont = small;
    titleFont.setPixelSize(11);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    // The view starts with an empty chart of its own, which setChart() only
    // lets go of: delete it, or every chart view leaks one.
    QChart *const empty = this->chart();
    setChart(chart);
    delete empty;
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setMinimumHeight(130);
}

bool TrackChart::valueAt(const QPointF &pos, double &x) const
{
    const QPointF scenePos = mapToScene(pos.toPoint());
    if (!chart()->plotArea().contains(scenePos))
        return false;
    x = chart()->mapToValue(scenePos, m_series).x();
    return true;
}

QString TrackChart::toolTipAt(const QPoint &pos) const
{
    double x = 0;
    if (!valueAt(pos, x))
        return {};
    const QString text = m_tipText ? m_tipText(x) : QString();
    return text.isEmpty() ? QStringLiteral("Point at a moment to show it on the plan.") : text;
}

bool TrackChart::viewportEvent(QEvent *event)
{
    // The scene would look for a tooltip among the chart's own items and
    // leave a bare tooltip window; ours names the moment under the mouse,
    // drawn as the application draws every tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QChartView::viewportEvent(event);
}

void TrackChart::setData(const std::vector<QPointF> &points, double firstX, double lastX, const QString &xTitle)
{
    m_series->replace(QList<QPointF>(points.begin(), points.end()));
    m_x->setTitleText(xTitle);
    m_x->setRange(firstX, std::max(lastX, firstX + 1e-6));
    m_x->applyNiceNumbers();
    double lo = 0, hi = 1;
    if (!points.empty()) {
        const auto [a, b] = std::minmax_element(points.begin(), points.end(),
                                                [](const QPointF &p, const QPointF &q) { return p.y() < q.y(); });
        lo = a->y();
        hi = b->y();
    }
    const double pad = std::max(1.0, (hi - lo) * 0.08);
    // Nothing below zero to show for values that never are (speeds).
    m_y->setRange(lo >= 0 ? std::max(0.0, lo - pad) : lo - pad, hi + pad);
    m_y->applyNiceNumbers();
    m_cursorX = std::nan("");
    viewport()->update();
}

void TrackChart::setCursorX(double x)
{
    if ((std::isnan(x) && std::isnan(m_cursorX)) || x == m_cursorX)
        return;
    m_cursorX = x;
    scene()->update();
    viewport()->update();
}

void TrackChart::report(const QPointF &pos)
{
    double x = 0;
    if (valueAt(pos, x))
        emit hovered(x);
}

void TrackChart::mouseMoveEvent(QMouseEvent *event)
{
    // A cross hair over the plot: an arrow's tip is not where the eye puts
    // it, and the line below should meet the pointer's own centre.
    double x = 0;
    const bool onPlot = valueAt(event->position(), x);
    if (onPlot != (viewport()->cursor().shape() == Qt::CrossCursor))
        viewport()->setCursor(onPlot ? Qt::CrossCursor : Qt::ArrowCursor);
    report(event->position());
    QChartView::mouseMoveEvent(event);
}

void TrackChart::mousePressEvent(QMouseEvent *event)
{
    report(event->position());
    QChartView::mousePressEvent(event);
}

void TrackChart::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    if (std::isnan(m_cursorX))
        return;
    const QRectF area = chart()->plotArea();
    const double x = chart()->mapToPosition(QPointF(m_cursorX, m_y->min()), m_series).x();
    if (x < area.left() - 0.5 || x > area.right() + 0.5)
        return;
    // One whole column of pixels, the one the pointer is on: a line between
    // two columns is drawn as a grey pair, half a pixel off either way.
    const double column = std::round(x);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter->drawLine(QPointF(column, area.top()), QPointF(column, area.bottom()));
    painter->restore();
}

} // namespace trovik
