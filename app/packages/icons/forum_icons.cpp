/*
 * Draws each icon as strokes or fills inside a square, with every coordinate a fraction of the
 * side s, so one drawing scales to any size. paintForumIcon draws on the caller's painter and
 * restores its state afterwards. forumPixmap renders into a transparent pixmap at twice the pixel
 * density, and forumIcon wraps that pixmap in a QIcon.
 */
#include "packages/icons/forum_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The outline is symmetric about x 0.5, with the bottom point at (0.5, 0.88) and the top notch at
// (0.5, 0.28). Each pair of curves mirrors the other.
QPainterPath heartPath(double s)
{
    QPainterPath path;
    path.moveTo(s * 0.5, s * 0.88);
    path.cubicTo(s * 0.1, s * 0.6, s * 0.02, s * 0.38, s * 0.1, s * 0.24);
    path.cubicTo(s * 0.2, s * 0.06, s * 0.44, s * 0.08, s * 0.5, s * 0.28);
    path.cubicTo(s * 0.56, s * 0.08, s * 0.8, s * 0.06, s * 0.9, s * 0.24);
    path.cubicTo(s * 0.98, s * 0.38, s * 0.9, s * 0.6, s * 0.5, s * 0.88);
    path.closeSubpath();
    return path;
}

} // namespace

void paintForumIcon(QPainter &p, ForumIcon icon, const QColor &colour, const QRectF &square)
{
    // save and restore keep the translation, pen, brush and render hint from leaking into the
    // caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(square.topLeft());
    // Only the width is used. A rectangle that is not square is drawn at its width's scale from
    // its top-left corner.
    const double s = square.width();
    // The stroke is s/12 wide but at least 1.4: at s 24 it is 2, and at s 12 the floor of 1.4
    // applies.
    QPen pen(colour, std::max(1.4, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case ForumIcon::MoreVert:
        // The dots are filled with no outline.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (double y : {0.2, 0.5, 0.8})
            p.drawEllipse(QPointF(s * 0.5, s * y), s * 0.09, s * 0.09);
        break;
    case ForumIcon::Bell: {
        QPainterPath path;
        // The bell's base flares from x 0.2 to 0.8 at y 0.72, and its dome tops out at y 0.16.
        path.moveTo(s * 0.2, s * 0.72);
        path.lineTo(s * 0.26, s * 0.62);
        path.lineTo(s * 0.26, s * 0.44);
        path.cubicTo(s * 0.26, s * 0.26, s * 0.36, s * 0.16, s * 0.5, s * 0.16);
        path.cubicTo(s * 0.64, s * 0.16, s * 0.74, s * 0.26, s * 0.74, s * 0.44);
        path.lineTo(s * 0.74, s * 0.62);
        path.lineTo(s * 0.8, s * 0.72);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(s * 0.5, s * 0.08), QPointF(s * 0.5, s * 0.16));
        // Qt gives arc angles in sixteenths of a degree. Starting at 180° and sweeping 180° draws
        // the lower half of the ellipse, the clapper under the rim.
        p.drawArc(QRectF(s * 0.4, s * 0.72, s * 0.2, s * 0.16), 180 * 16, 180 * 16);
        break;
    }
    case ForumIcon::Filter:
        p.drawLine(QPointF(s * 0.15, s * 0.3), QPointF(s * 0.85, s * 0.3));
        p.drawLine(QPointF(s * 0.27, s * 0.5), QPointF(s * 0.73, s * 0.5));
        p.drawLine(QPointF(s * 0.4, s * 0.7), QPointF(s * 0.6, s * 0.7));
        break;
    case ForumIcon::Checklist:
        // Two rows, each a tick and then a line.
        for (double y : {0.3, 0.7}) {
            QPainterPath tick;
            tick.moveTo(s * 0.12, s * y);
            tick.lineTo(s * 0.2, s * (y + 0.08));
            tick.lineTo(s * 0.34, s * (y - 0.08));
            p.drawPath(tick);
            p.drawLine(QPointF(s * 0.46, s * y), QPointF(s * 0.88, s * y));
        }
        break;
    case ForumIcon::Close:
    // Close and Cross are drawn the same way.
    case ForumIcon::Cross:
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    case ForumIcon::Add:
        // A thicker stroke, s/9 and at least 2 (about 2.67 at s 24). The pen is a local copy, so
        // it has to be set again.
        pen.setWidthF(std::max(2.0, s / 9.0));
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.5, s * 0.2), QPointF(s * 0.5, s * 0.8));
        p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
        break;
    case ForumIcon::Send: {
        QPainterPath path;
        path.moveTo(s * 0.12, s * 0.14);
        path.lineTo(s * 0.9, s * 0.5);
        path.lineTo(s * 0.12, s * 0.86);
        // The fourth point, at x 0.22, notches the back of the arrow.
        path.lineTo(s * 0.22, s * 0.5);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(path);
        break;
    }
    case ForumIcon::Heart:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(heartPath(s));
        break;
    case ForumIcon::HeartOutline:
        p.drawPath(heartPath(s));
        break;
    case ForumIcon::Comment: {
        QPainterPath path;
        path.addRoundedRect(QRectF(s * 0.12, s * 0.14, s * 0.76, s * 0.56), s * 0.14, s * 0.14);
        QPainterPath tail;
        tail.moveTo(s * 0.3, s * 0.68);
        tail.lineTo(s * 0.26, s * 0.88);
        tail.lineTo(s * 0.48, s * 0.7);
        // The shapes are united, so the outline does not show a seam where the tail meets the
        // bubble.
        p.drawPath(path.united(tail));
        break;
    }
    case ForumIcon::Delete:
        p.drawLine(QPointF(s * 0.18, s * 0.26), QPointF(s * 0.82, s * 0.26));
        p.drawLine(QPointF(s * 0.4, s * 0.14), QPointF(s * 0.6, s * 0.14));
        // The bin's body starts on the lid line, at y 0.26.
        p.drawRoundedRect(QRectF(s * 0.26, s * 0.26, s * 0.48, s * 0.6), s * 0.06, s * 0.06);
        p.drawLine(QPointF(s * 0.42, s * 0.4), QPointF(s * 0.42, s * 0.72));
        p.drawLine(QPointF(s * 0.58, s * 0.4), QPointF(s * 0.58, s * 0.72));
        break;
    case ForumIcon::Report: {
        p.drawLine(QPointF(s * 0.24, s * 0.1), QPointF(s * 0.24, s * 0.9));
        QPainterPath flag;
        flag.moveTo(s * 0.24, s * 0.14);
        flag.lineTo(s * 0.8, s * 0.14);
        flag.lineTo(s * 0.66, s * 0.32);
        flag.lineTo(s * 0.8, s * 0.5);
        flag.lineTo(s * 0.24, s * 0.5);
        p.drawPath(flag);
        break;
    }
    case ForumIcon::Check: {
        // The same thicker stroke as Add.
        pen.setWidthF(std::max(2.0, s / 9.0));
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(s * 0.22, s * 0.52);
        tick.lineTo(s * 0.42, s * 0.72);
        tick.lineTo(s * 0.8, s * 0.3);
        p.drawPath(tick);
        break;
    }
    }
    p.restore();
}

QPixmap forumPixmap(ForumIcon icon, const QColor &colour, int size)
{
    // The ratio is fixed at 2: the pixmap holds 2·size pixels per side but reports size logical
    // pixels, so callers place it at size.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintForumIcon(p, icon, colour, QRectF(0, 0, size, size));
    // Painting is finished before the pixmap is returned.
    p.end();
    return pixmap;
}

QIcon forumIcon(ForumIcon icon, const QColor &colour, int size)
{
    return QIcon(forumPixmap(icon, colour, size));
}
