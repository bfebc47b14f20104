#include "ui/logo.h"

#include <QPainter>
#include <QPainterPath>

namespace trovik {

QPixmap trovikLogo(int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    {
        // A light disc behind the pin, so the picture reads on any background.
        QPainter bg(&pix);
        bg.setRenderHint(QPainter::Antialiasing);
        bg.setPen(Qt::NoPen);
        bg.setBrush(QColor(0xf5, 0xf5, 0xf0));
        bg.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    }
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 100.0;
    // Track: a dashed curve across the lower half.
    QPen track(QColor(0x2e, 0x7d, 0x32), 5 * s, Qt::DashLine, Qt::RoundCap);
    p.setPen(track);
    QPainterPath path(QPointF(6 * s, 88 * s));
    path.cubicTo(30 * s, 60 * s, 55 * s, 98 * s, 94 * s, 70 * s);
    p.drawPath(path);
    // Pin.
    QPainterPath pin;
    pin.moveTo(50 * s, 78 * s);
    pin.cubicTo(30 * s, 52 * s, 22 * s, 42 * s, 22 * s, 32 * s);
    pin.arcTo(QRectF(22 * s, 4 * s, 56 * s, 56 * s), 180, -180);
    pin.cubicTo(78 * s, 42 * s, 70 * s, 52 * s, 50 * s, 78 * s);
    p.setPen(QPen(QColor(0x8e, 0x12, 0x12), 2 * s));
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.drawPath(pin);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(50 * s, 32 * s), 11 * s, 11 * s);
    return pix;
}

} // namespace trovik
