/*
 * Paints the PoemIcon set straight onto a QPainter inside a square, so the same drawing serves
 * widgets that paint in place and icons built as pixmaps. paintPoemIcon saves the painter state,
 * moves the origin to the square's corner and uses the square's width as the unit for every
 * coordinate. poemIcon wraps that in a transparent 2x pixmap. paintPlayPause morphs play into
 * pause, and the Play and Pause icons reuse it with progress 0 and 1. arrowHead and repeatArrows
 * are stroke helpers shared by several cases.
 */
#include "packages/icons/poems_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

// Draws two strokes of length size from tip, each turned 35 degrees to either side of the
// direction towards back, so the head points away from back. QLineF angles are in degrees,
// counter-clockwise.
void arrowHead(QPainter &p, QPointF tip, QPointF back, double size)
{
    const QLineF line(tip, back);
    QLineF a = line;
    a.setLength(size);
    a.setAngle(line.angle() + 35);
    QLineF b = line;
    b.setLength(size);
    b.setAngle(line.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

// Two open L-shaped strokes drawn with the current pen: the top one ends in a head pointing right,
// the bottom one in a head pointing left.
void repeatArrows(QPainter &p, double s)
{
    QPainterPath top;
    top.moveTo(s * 0.2, s * 0.55);
    top.lineTo(s * 0.2, s * 0.32);
    top.lineTo(s * 0.8, s * 0.32);
    p.drawPath(top);
    // The tip sits just past the path's end (0.82 against 0.8), so the round-capped head covers
    // the line end.
    arrowHead(p, QPointF(s * 0.82, s * 0.32), QPointF(s * 0.6, s * 0.32), s * 0.14);
    QPainterPath bottom;
    bottom.moveTo(s * 0.8, s * 0.45);
    bottom.lineTo(s * 0.8, s * 0.68);
    bottom.lineTo(s * 0.2, s * 0.68);
    p.drawPath(bottom);
    arrowHead(p, QPointF(s * 0.18, s * 0.68), QPointF(s * 0.4, s * 0.68), s * 0.14);
}

} // namespace

void paintPoemIcon(QPainter &p, PoemIcon icon, const QColor &colour, const QRectF &square)
{
    // save and restore keep the caller's pen, brush, font and transform, because the cases below
    // change all of them.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(square.topLeft());
    // Only the width is read, so a rectangle that is not square is drawn at its width's scale and
    // its height is ignored.
    const double s = square.width();
    // The same scaling as the glyph icons, but with a floor of 1.4.
    QPen pen(colour, std::max(1.4, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case PoemIcon::Play:
        // The square is given at the local origin because the painter is already translated to the
        // caller's corner.
        paintPlayPause(p, 0, colour, QRectF(0, 0, s, s));
        break;
    case PoemIcon::Pause:
        paintPlayPause(p, 1, colour, QRectF(0, 0, s, s));
        break;
    case PoemIcon::Stop:
        // Stop is filled with no outline.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(s * 0.24, s * 0.24, s * 0.52, s * 0.52), s * 0.06, s * 0.06);
        break;
    case PoemIcon::Repeat:
        repeatArrows(p, s);
        break;
    case PoemIcon::RepeatOne: {
        repeatArrows(p, s);
        QFont font = p.font();
        // The digit scales with the icon but is never below 6 pixels; at size 16, int(4.8) = 4, so
        // 6 is used.
        font.setPixelSize(std::max(6, int(s * 0.3)));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(s * 0.3, s * 0.36, s * 0.4, s * 0.3), Qt::AlignCenter, QStringLiteral("1"));
        break;
    }
    case PoemIcon::Speaker: {
        QPainterPath body;
        body.moveTo(s * 0.12, s * 0.38);
        body.lineTo(s * 0.3, s * 0.38);
        body.lineTo(s * 0.52, s * 0.18);
        body.lineTo(s * 0.52, s * 0.82);
        body.lineTo(s * 0.3, s * 0.62);
        body.lineTo(s * 0.12, s * 0.62);
        body.closeSubpath();
        p.setBrush(colour);
        p.drawPath(body);
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: each wave starts at -50 degrees and spans
        // 100, centred on the rightward direction.
        p.drawArc(QRectF(s * 0.42, s * 0.32, s * 0.28, s * 0.36), -50 * 16, 100 * 16);
        p.drawArc(QRectF(s * 0.4, s * 0.18, s * 0.46, s * 0.64), -50 * 16, 100 * 16);
        break;
    }
    case PoemIcon::List:
        for (double y : {0.28, 0.5, 0.72}) {
            // With a round-cap pen, drawPoint gives a dot as wide as the pen.
            p.drawPoint(QPointF(s * 0.18, s * y));
            p.drawLine(QPointF(s * 0.34, s * y), QPointF(s * 0.84, s * y));
        }
        break;
    case PoemIcon::Carousel:
        p.drawRoundedRect(QRectF(s * 0.3, s * 0.2, s * 0.4, s * 0.6), s * 0.06, s * 0.06);
        p.drawLine(QPointF(s * 0.14, s * 0.3), QPointF(s * 0.14, s * 0.7));
        p.drawLine(QPointF(s * 0.86, s * 0.3), QPointF(s * 0.86, s * 0.7));
        break;
    case PoemIcon::ChevronRight: {
        QPainterPath path;
        path.moveTo(s * 0.38, s * 0.22);
        path.lineTo(s * 0.64, s * 0.5);
        path.lineTo(s * 0.38, s * 0.78);
        p.drawPath(path);
        break;
    }
    case PoemIcon::Translate: {
        QFont font = p.font();
        font.setPixelSize(std::max(6, int(s * 0.5)));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, s * 0.6, s * 0.6), Qt::AlignCenter, QStringLiteral("A"));
        // The second character's box sits 0.4 s down and right, so it overlaps the first box by
        // 0.2 s each way.
        p.drawText(QRectF(s * 0.4, s * 0.4, s * 0.6, s * 0.6), Qt::AlignCenter, QString(QChar(0x0416)));
        break;
    }
    case PoemIcon::Refresh: {
        const QRectF ring(s * 0.18, s * 0.18, s * 0.64, s * 0.64);
        // Two 140-degree arcs leave 40-degree gaps around 0 and 180 degrees. At 20 degrees the
        // ring point is about (0.5 + 0.32*0.94, 0.5 - 0.32*0.34) = (0.80, 0.39) s, which is where
        // the first head sits.
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        arrowHead(p, QPointF(s * 0.8, s * 0.39), QPointF(s * 0.8, s * 0.2), s * 0.14);
        arrowHead(p, QPointF(s * 0.2, s * 0.61), QPointF(s * 0.2, s * 0.8), s * 0.14);
        break;
    }
    case PoemIcon::Paste:
        // The clipboard board. The filled clip above it overlaps the board's top edge.
        p.drawRoundedRect(QRectF(s * 0.22, s * 0.18, s * 0.56, s * 0.7), s * 0.06, s * 0.06);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(s * 0.36, s * 0.1, s * 0.28, s * 0.14), s * 0.04, s * 0.04);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(s * 0.34, s * 0.46), QPointF(s * 0.66, s * 0.46));
        p.drawLine(QPointF(s * 0.34, s * 0.64), QPointF(s * 0.58, s * 0.64));
        break;
    case PoemIcon::Clear:
        p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        p.drawLine(QPointF(s * 0.36, s * 0.36), QPointF(s * 0.64, s * 0.64));
        p.drawLine(QPointF(s * 0.64, s * 0.36), QPointF(s * 0.36, s * 0.64));
        break;
    }
    p.restore();
}

void paintPlayPause(QPainter &p, double progress, const QColor &colour, const QRectF &square)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(square.topLeft());
    const double s = square.width();
    // Progress is clamped, so values outside 0..1 show plain play or plain pause.
    const double t = std::clamp(progress, 0.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The triangle's two halves turn into the two bars of the pause sign.
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    QPainterPath left;
    // Each half is a quadrilateral. At t = 0 the left half is the triangle left of x = 0.56, and
    // the right half's far edge shrinks to the single point (0.82, 0.5), giving the tip. At t = 1
    // both are bars 0.17 s wide, spanning y 0.2 to 0.8.
    left.moveTo(s * lerp(0.3, 0.26), s * lerp(0.18, 0.2));
    left.lineTo(s * lerp(0.56, 0.43), s * lerp(0.34, 0.2));
    left.lineTo(s * lerp(0.56, 0.43), s * lerp(0.66, 0.8));
    left.lineTo(s * lerp(0.3, 0.26), s * lerp(0.82, 0.8));
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(s * lerp(0.56, 0.57), s * lerp(0.34, 0.2));
    right.lineTo(s * lerp(0.82, 0.74), s * lerp(0.5, 0.2));
    right.lineTo(s * lerp(0.82, 0.74), s * lerp(0.5, 0.8));
    right.lineTo(s * lerp(0.56, 0.57), s * lerp(0.66, 0.8));
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.restore();
}

QIcon poemIcon(PoemIcon icon, const QColor &colour, int size)
{
    const qreal ratio = 2.0;
    // With ratio 2 the int truncation is exact for any whole size.
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The rectangle is in logical units because the pixmap's device pixel ratio scales the
    // painting.
    paintPoemIcon(p, icon, colour, QRectF(0, 0, size, size));
    p.end();
    return QIcon(pixmap);
}
