/*
 * Draws the scanner's glyphs as strokes on a 24-unit grid scaled into any box, and turns one into
 * an icon by painting it into a double-resolution transparent pixmap. paintScanGlyph saves and
 * restores the painter, so a caller such as the result card can draw a glyph mid-paint and keep
 * its own pen, brush and transform.
 */
#include "lib/object_scanner/widgets/scan_icons.h"

#include <QPainterPath>
#include <QPixmap>

void paintScanGlyph(QPainter &p, ScanGlyph glyph, const QRectF &box, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // The smaller side sets the scale, so a non-square box gets a square glyph at its top-left:
    // for a 28 by 14 box, s is 14 and one grid unit is 14/24 of a pixel.
    const double s = std::min(box.width(), box.height());
    p.scale(s / 24.0, s / 24.0);
    // The pen width of 2 is in grid units, so strokes thicken and thin with the glyph.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ScanGlyph::FlashOn:
    case ScanGlyph::FlashOff: {
        QPainterPath bolt;
        bolt.moveTo(13.5, 2);
        bolt.lineTo(5.5, 13.5);
        bolt.lineTo(11, 13.5);
        bolt.lineTo(9.5, 22);
        bolt.lineTo(18.5, 9.5);
        bolt.lineTo(12.5, 9.5);
        bolt.closeSubpath();
        // FlashOn fills the bolt with no outline; FlashOff strokes it and crosses it with a
        // diagonal slash.
        if (glyph == ScanGlyph::FlashOn) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(bolt);
        } else {
            p.drawPath(bolt);
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
        }
        break;
    }
    case ScanGlyph::Camera:
        p.drawRoundedRect(QRectF(2.5, 6.5, 19, 14), 2.5, 2.5);
        p.drawLine(QPointF(8, 6.5), QPointF(9.5, 3.5));
        p.drawLine(QPointF(9.5, 3.5), QPointF(14.5, 3.5));
        p.drawLine(QPointF(14.5, 3.5), QPointF(16, 6.5));
        p.drawEllipse(QPointF(12, 13.5), 4, 4);
        break;
    case ScanGlyph::Refresh: {
        // Arc angles are in sixteenths of a degree: the arc starts at 60 degrees and sweeps 300,
        // leaving a gap at the top right where the arrowhead is drawn.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(20.5, 2.5);
        head.lineTo(20.5, 8.5);
        head.lineTo(14.5, 8.5);
        p.drawPath(head);
        break;
    }
    case ScanGlyph::Error:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(2, 2, 20, 20));
        // Clear mode erases instead of painting, so the bar and dot are punched through the filled
        // disc to transparency; restore() at the end resets the mode.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawRoundedRect(QRectF(11, 6, 2, 8), 1, 1);
        p.drawEllipse(QRectF(10.9, 16, 2.2, 2.2));
        break;
    case ScanGlyph::SearchOff:
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.drawLine(QPointF(13.5, 13.5), QPointF(21, 21));
        p.drawLine(QPointF(6, 6), QPointF(12, 12));
        p.drawLine(QPointF(12, 6), QPointF(6, 12));
        break;
    case ScanGlyph::Label: {
        QPainterPath tag;
        tag.moveTo(3, 6);
        tag.lineTo(15, 6);
        tag.lineTo(21, 12);
        tag.lineTo(15, 18);
        tag.lineTo(3, 18);
        tag.closeSubpath();
        p.drawPath(tag);
        p.setBrush(color);
        p.drawEllipse(QPointF(15, 12), 1.2, 1.2);
        break;
    }
    }
    p.restore();
}

QIcon scanIcon(ScanGlyph glyph, const QColor &color, int size)
{
    // The pixmap is twice the logical size with a device pixel ratio of 2, so the glyph is drawn
    // into a size-by-size box yet stays sharp on dense screens; the transparent fill is what shows
    // through the Error glyph's cleared parts.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintScanGlyph(p, glyph, QRectF(0, 0, size, size), color);
    return QIcon(pixmap);
}
