/*
 * Draws line icons with a QPainter on a 24-by-24 grid. paintAppIcon fits the largest centred
 * square into the box, scales the grid to it and calls paintOnGrid, which sets a round-capped
 * 2-unit pen and draws the chosen icon. appIcon renders that into a double-resolution pixmap.
 * AppIconView repaints it on each paint event, using its own colour or the palette's text colour.
 */
#include "lib/core/utils/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

// An outlined circle holding a vertical stroke and a dot on its middle line.
void paintMarkedCircle(QPainter &p, const QColor &color, double strokeTop, double strokeBottom, double dotY)
{
    // The circle and the stroke use the current pen. Dropping the pen and setting a solid brush
    // afterwards fills the dot without an outline.
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, strokeTop), QPointF(12, strokeBottom));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, dotY), 1.3, 1.3);
}

// Every icon is drawn on a 24 by 24 grid, scaled to the box.
void paintOnGrid(QPainter &p, AppIcon icon, const QColor &color)
{
    // The default stroke for every icon. Cases that need a thicker line or a filled shape replace
    // the pen or brush themselves, and the change lasts only until paintAppIcon restores the
    // painter.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case AppIcon::Send: {
        // The plane is filled, not stroked. The outline notches in to (15, 12) to mark the fold.
        QPainterPath plane;
        plane.moveTo(3, 20.5);
        plane.lineTo(21.5, 12);
        plane.lineTo(3, 3.5);
        plane.lineTo(3, 10);
        plane.lineTo(15, 12);
        plane.lineTo(3, 14);
        plane.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(plane);
        break;
    }
    case AppIcon::Check:
        // A 2.6 stroke makes the check heavier than the 2-unit outline icons.
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 6.5)}));
        break;
    case AppIcon::Close:
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case AppIcon::Swap:
        // Two arrows pointing opposite ways: right on the upper line (y 8), left on the lower line
        // (y 16).
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        p.drawPolyline(QPolygonF({QPointF(15.5, 4.5), QPointF(19, 8), QPointF(15.5, 11.5)}));
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        p.drawPolyline(QPolygonF({QPointF(8.5, 12.5), QPointF(5, 16), QPointF(8.5, 19.5)}));
        break;
    case AppIcon::Translate: {
        // A character with its tone mark beside a Latin A.
        p.drawLine(QPointF(3, 6), QPointF(12, 6));
        p.drawLine(QPointF(7.5, 3.5), QPointF(7.5, 6));
        QPainterPath curve;
        curve.moveTo(10, 6);
        curve.cubicTo(9, 11, 6, 14, 3.5, 15.5);
        p.drawPath(curve);
        p.drawLine(QPointF(5.5, 9), QPointF(11, 14));
        p.drawPolyline(QPolygonF({QPointF(12.5, 21), QPointF(16.5, 11), QPointF(20.5, 21)}));
        p.drawLine(QPointF(14, 17.5), QPointF(19, 17.5));
        break;
    }
    case AppIcon::Flip: {
        // Two arcs curving around the centre, each ending in its own arrow head at the opposite
        // corner.
        QPainterPath loop;
        loop.moveTo(5, 10);
        loop.cubicTo(6.5, 5.5, 13, 3.5, 17.5, 7.5);
        p.drawPath(loop);
        p.drawPolyline(QPolygonF({QPointF(18.5, 3.5), QPointF(18, 8), QPointF(13.5, 8.5)}));
        QPainterPath back;
        back.moveTo(19, 14);
        back.cubicTo(17.5, 18.5, 11, 20.5, 6.5, 16.5);
        p.drawPath(back);
        p.drawPolyline(QPolygonF({QPointF(5.5, 20.5), QPointF(6, 16), QPointF(10.5, 15.5)}));
        break;
    }
    case AppIcon::Add:
        // The plus uses a 2.4 pen with round caps only, since it has no joins.
        p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case AppIcon::BackArrow:
        p.drawLine(QPointF(19.5, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 5.5), QPointF(4.5, 12), QPointF(11, 18.5)}));
        break;
    case AppIcon::Book: {
        // An open book: two pages meeting at the spine.
        QPainterPath left;
        left.moveTo(12, 6.5);
        left.cubicTo(9.5, 4.8, 6, 4.5, 3, 5.5);
        left.lineTo(3, 18.5);
        left.cubicTo(6, 17.5, 9.5, 17.8, 12, 19.5);
        QPainterPath right;
        right.moveTo(12, 6.5);
        right.cubicTo(14.5, 4.8, 18, 4.5, 21, 5.5);
        right.lineTo(21, 18.5);
        right.cubicTo(18, 17.5, 14.5, 17.8, 12, 19.5);
        // Both pages start and end on the spine x = 12, which is then drawn again as a straight
        // line over the seam.
        p.drawPath(left);
        p.drawPath(right);
        p.drawLine(QPointF(12, 6.5), QPointF(12, 19.5));
        break;
    }
    case AppIcon::Cleaning: {
        // A broom: the handle and the brush, with a sparkle.
        p.drawLine(QPointF(16.5, 2.5), QPointF(11, 11));
        QPainterPath brush;
        brush.moveTo(8, 10);
        brush.lineTo(14.5, 13.5);
        brush.lineTo(12, 21.5);
        brush.lineTo(3, 17);
        brush.closeSubpath();
        p.drawPath(brush);
        p.drawLine(QPointF(7.5, 18.5), QPointF(9.5, 15));
        p.drawLine(QPointF(10.5, 20), QPointF(12, 16.5));
        // The thinner pen is set after the broom, so only the sparkle cross centred at (19.5,
        // 14.5) uses it.
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19.5, 12), QPointF(19.5, 17));
        p.drawLine(QPointF(17, 14.5), QPointF(22, 14.5));
        break;
    }
    case AppIcon::CheckCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(7.5, 12.3), QPointF(10.7, 15.5), QPointF(16.5, 9)}));
        break;
    case AppIcon::Delete:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case AppIcon::Person: {
        p.drawEllipse(QPointF(12, 8), 4, 4);
        QPainterPath body;
        body.moveTo(4.5, 20.5);
        body.cubicTo(5, 15.5, 8.5, 13.8, 12, 13.8);
        body.cubicTo(15.5, 13.8, 19, 15.5, 19.5, 20.5);
        p.drawPath(body);
        break;
    }
    case AppIcon::Error: // an exclamation mark
        // The stroke runs from y 7 to 13 with the dot below at 16.5. Info swaps them: dot above at
        // 7.5, stroke from 11 to 17.
        paintMarkedCircle(p, color, 7, 13, 16.5);
        break;
    case AppIcon::Info: // an "i"
        paintMarkedCircle(p, color, 11, 17, 7.5);
        break;
    case AppIcon::AudioFile: {
        // A note: two heads on a beam.
        p.drawLine(QPointF(9, 17), QPointF(9, 5.5));
        p.drawLine(QPointF(19, 15), QPointF(19, 3.5));
        // The beam joining the two stems is drawn thicker than the stems.
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 5.5), QPointF(19, 3.5));
        // The note heads are filled ellipses without an outline.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(6.5, 17.5), 3, 2.5);
        p.drawEllipse(QPointF(16.5, 15.5), 3, 2.5);
        break;
    }
    case AppIcon::Upload:
        p.drawLine(QPointF(12, 16), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
        break;
    }
}

} // namespace

void paintAppIcon(QPainter &painter, AppIcon icon, const QRectF &box, const QColor &color)
{
    // A non-square box uses its shorter side. A 40 by 24 box gives side 24 and an offset of 20 -
    // 12 = 8 across, so the icon stays centred.
    const qreal side = std::min(box.width(), box.height());
    // An empty or negative box draws nothing and leaves the painter untouched.
    if (side <= 0)
        return;
    // The save/restore pair returns the caller's transform, pen, brush and hints unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    // Maps grid units to pixels; side 48 gives a factor of 2, so the 2-unit pen becomes 4 pixels
    // wide.
    painter.scale(side / 24.0, side / 24.0);
    paintOnGrid(painter, icon, color);
    painter.restore();
}

QIcon appIcon(AppIcon icon, const QColor &color, int size)
{
    // Rendered at twice the size with device pixel ratio 2. Size 24 gives a 48-pixel pixmap that
    // Qt lays out as 24 logical pixels.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintAppIcon(p, icon, QRectF(0, 0, size, size), color);
    // The painter is ended before the pixmap is wrapped in the QIcon, so all drawing is finished.
    p.end();
    return QIcon(pixmap);
}

AppIconView::AppIconView(AppIcon icon, int size, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    // Mouse events pass through to the widget underneath, such as a card or a button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIconView::setIcon(AppIcon icon)
{
    // An unchanged icon returns without scheduling a repaint.
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void AppIconView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void AppIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The fallback is resolved at paint time, so a palette change is followed without another
    // setColor call.
    paintAppIcon(p, m_icon, QRectF(rect()), m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
}
