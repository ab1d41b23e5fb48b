#include "lib/core/widgets/card_frame.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

namespace card_frame {

namespace {

void paintDirectly(QPainter &painter, const QRectF &box, const QColor &fill, const QColor &border, int radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

// A frame of (2 * margin + 1) logical pixels a side: the corners, one pixel of each
// side and one of the middle.
QPixmap ninePatch(const QColor &fill, const QColor &border, int radius, qreal ratio)
{
    const QString key = QStringLiteral("cardFrame:%1:%2:%3:%4").arg(fill.rgba()).arg(border.rgba()).arg(radius).arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const int side = 2 * (radius + 1) + 1;
    pixmap = QPixmap(int(std::ceil(side * ratio)), int(std::ceil(side * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        paintDirectly(p, QRectF(0, 0, side, side), fill, border, radius);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

void paint(QPainter &painter, const QRect &box, const QColor &fill, const QColor &border, int radius)
{
    const int m = radius + 1;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Too small for the pieces, or a pixel ratio that does not split into whole pixels.
    if (box.width() < 2 * m + 1 || box.height() < 2 * m + 1 || ratio != std::floor(ratio)) {
        paintDirectly(painter, QRectF(box), fill, border, radius);
        return;
    }
    const QPixmap patch = ninePatch(fill, border, radius, ratio);
    // The stretched sides copy their pixel as it is.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int r = int(ratio);
    const int mp = m * r;   // a margin in the picture's pixels
    const int cp = mp;      // where its middle pixel column and row start
    const int x0 = box.left(), y0 = box.top();
    const int x1 = box.left() + box.width() - m, y1 = box.top() + box.height() - m;
    const int innerW = box.width() - 2 * m, innerH = box.height() - 2 * m;
    // Corners.
    painter.drawPixmap(QRect(x0, y0, m, m), patch, QRect(0, 0, mp, mp));
    painter.drawPixmap(QRect(x1, y0, m, m), patch, QRect(cp + r, 0, mp, mp));
    painter.drawPixmap(QRect(x0, y1, m, m), patch, QRect(0, cp + r, mp, mp));
    painter.drawPixmap(QRect(x1, y1, m, m), patch, QRect(cp + r, cp + r, mp, mp));
    // Sides, stretched from their middle pixel.
    painter.drawPixmap(QRect(x0 + m, y0, innerW, m), patch, QRect(cp, 0, r, mp));
    painter.drawPixmap(QRect(x0 + m, y1, innerW, m), patch, QRect(cp, cp + r, r, mp));
    painter.drawPixmap(QRect(x0, y0 + m, m, innerH), patch, QRect(0, cp, mp, r));
    painter.drawPixmap(QRect(x1, y0 + m, m, innerH), patch, QRect(cp + r, cp, mp, r));
    // The middle is the fill alone.
    painter.fillRect(QRect(x0 + m, y0 + m, innerW, innerH), fill);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

} // namespace card_frame
