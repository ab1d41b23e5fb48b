/*
 * Draws each Glyph as a one-colour vector shape into a transparent pixmap and returns it as a
 * QIcon, kept in a cache keyed by glyph, colour and size. glyphPath builds the outline in an
 * s-by-s square. glyphIcon decides per glyph whether to fill that outline, stroke it or add
 * strokes of its own. Every call shares one function-local hash, so a repeated request returns the
 * stored icon without drawing again.
 */
#include "packages/icons/glyph_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Coordinates are fractions of s, so each shape scales with the size asked for; with s = 24 the
// bookmark's left edge is at 6 and its notch tip at 24*0.9 - 24*0.2 = 16.8. Both bookmark glyphs
// share this outline: glyphIcon fills Bookmark and strokes BookmarkOutline through its default
// case.
QPainterPath glyphPath(Glyph glyph, double s)
{
    QPainterPath path;
    switch (glyph) {
    case Glyph::BookmarkOutline:
    case Glyph::Bookmark: {
        const double l = s * 0.25, r = s * 0.75, t = s * 0.12, b = s * 0.9;
        path.moveTo(l, t);
        path.lineTo(r, t);
        path.lineTo(r, b);
        path.lineTo(s * 0.5, b - s * 0.2);
        path.lineTo(l, b);
        path.closeSubpath();
        break;
    }
    // Only the three dots; glyphIcon draws the two connecting lines with the pen before it fills
    // these dots over their ends.
    case Glyph::Share: {
        const double d = s * 0.24;
        path.addEllipse(QPointF(s * 0.74, s * 0.22), d / 2, d / 2);
        path.addEllipse(QPointF(s * 0.26, s * 0.5), d / 2, d / 2);
        path.addEllipse(QPointF(s * 0.74, s * 0.78), d / 2, d / 2);
        break;
    }
    // Only the ring; glyphIcon adds the stem and the dot.
    case Glyph::Info:
        path.addEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        break;
    // Open subpaths meant only for stroking: the shaft, then a second moveTo starts the two-stroke
    // head.
    case Glyph::BackArrow:
        path.moveTo(s * 0.8, s * 0.5);
        path.lineTo(s * 0.2, s * 0.5);
        path.moveTo(s * 0.45, s * 0.25);
        path.lineTo(s * 0.2, s * 0.5);
        path.lineTo(s * 0.45, s * 0.75);
        break;
    case Glyph::ForwardArrow:
        path.moveTo(s * 0.38, s * 0.22);
        path.lineTo(s * 0.65, s * 0.5);
        path.lineTo(s * 0.38, s * 0.78);
        break;
    }
    return path;
}

} // namespace

QIcon glyphIcon(Glyph glyph, const QColor &color, int size)
{
    // Every card asks for the same few icons: each is drawn once.
    static QHash<QString, QIcon> drawn;
    // The key holds the enum value, the full ARGB value and the size, so two colours that differ
    // only in alpha get separate entries.
    const QString key = QStringLiteral("%1/%2/%3").arg(int(glyph)).arg(color.rgba()).arg(size);
    if (const auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;

    // The pixmap is twice the logical size with device pixel ratio 2, so the icon reports size x
    // size logical pixels but stays sharp on dense screens.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QPainterPath path = glyphPath(glyph, s);
    // The stroke width follows the size but never goes below 1.2; at size 22 it is 22/11 = 2.
    QPen pen(color, qMax(1.2, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    // Filled with no outline; BookmarkOutline falls through to the default stroke.
    case Glyph::Bookmark:
        p.fillPath(path, color);
        break;
    case Glyph::Share:
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.26, s * 0.5), QPointF(s * 0.74, s * 0.22));
        p.drawLine(QPointF(s * 0.26, s * 0.5), QPointF(s * 0.74, s * 0.78));
        // The dots are filled after the lines so they cover the line ends.
        p.fillPath(path, color);
        break;
    case Glyph::Info:
        p.setPen(pen);
        p.drawPath(path);
        p.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.7));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(s * 0.5, s * 0.31), s * 0.05, s * 0.05);
        break;
    default:
        p.setPen(pen);
        p.drawPath(path);
        break;
    }
    // The painter must end before the pixmap is wrapped into an icon.
    p.end();
    const QIcon icon(pixmap);
    // Once more than 256 entries are held, the whole cache is dropped rather than single entries,
    // and then the new icon is added.
    if (drawn.size() > 256)
        drawn.clear();
    drawn.insert(key, icon);
    return icon;
}
