#include "lib/core/widgets/card_frame.h"

#include <QPainter>
#include <QPixmap>
#include <QHash>
#include <QImage>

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
// side and one of the middle; with the colours of its side pixels and of its middle, so
// that at a pixel ratio of one the sides and the middle are plain fills.
struct Patch {
    QPixmap pixmap;
    QColor top, bottom, left, right, middle;
};

QColor pixelColour(const QImage &image, int x, int y)
{
    return QColor::fromRgba(qUnpremultiply(image.pixel(x, y)));
}

// What a patch is drawn from (looked up at every card's paint: no text made for it).
struct PatchKey {
    QRgb fill;
    QRgb border;
    int radius;
    qreal ratio;
    bool operator==(const PatchKey &) const = default;
};

size_t qHash(const PatchKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.fill, key.border, key.radius, key.ratio);
}

const Patch &ninePatch(const QColor &fill, const QColor &border, int radius, qreal ratio)
{
    // Few looks are in use at once; a theme change that passes through many colours
    // starts the cache afresh. The last look asked for is kept at hand.
    static QHash<PatchKey, Patch> cache;
    static PatchKey lastKey{};
    static const Patch *last = nullptr;
    const PatchKey key{fill.rgba(), border.rgba(), radius, ratio};
    if (last && key == lastKey)
        return *last;
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        lastKey = key;
        last = &*it;
        return *it;
    }
    if (cache.size() >= 64) {
        cache.clear();
        last = nullptr;
    }
    const int side = 2 * (radius + 1) + 1;
    Patch patch;
    patch.pixmap = QPixmap(int(std::ceil(side * ratio)), int(std::ceil(side * ratio)));
    patch.pixmap.setDevicePixelRatio(ratio);
    patch.pixmap.fill(Qt::transparent);
    {
        QPainter p(&patch.pixmap);
        paintDirectly(p, QRectF(0, 0, side, side), fill, border, radius);
    }
    const QImage image = patch.pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int c = radius + 1;
    patch.top = pixelColour(image, c, 0);
    patch.bottom = pixelColour(image, c, side - 1);
    patch.left = pixelColour(image, 0, c);
    patch.right = pixelColour(image, side - 1, c);
    patch.middle = pixelColour(image, c, c);
    // Inserting may move the others: the one inserted is the one at hand now.
    const auto it = cache.insert(key, patch);
    lastKey = key;
    last = &*it;
    return *it;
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
    const Patch &patch = ninePatch(fill, border, radius, ratio);
    const int x0 = box.left(), y0 = box.top(), w = box.width(), h = box.height();
    const int x1 = x0 + w - m, y1 = y0 + h - m;
    const int innerW = w - 2 * m, innerH = h - 2 * m;
    const int r = int(ratio);
    const int mp = m * r; // a margin in the picture's pixels
    // Corners, copied as they are.
    painter.drawPixmap(QRect(x0, y0, m, m), patch.pixmap, QRect(0, 0, mp, mp));
    painter.drawPixmap(QRect(x1, y0, m, m), patch.pixmap, QRect(mp + r, 0, mp, mp));
    painter.drawPixmap(QRect(x0, y1, m, m), patch.pixmap, QRect(0, mp + r, mp, mp));
    painter.drawPixmap(QRect(x1, y1, m, m), patch.pixmap, QRect(mp + r, mp + r, mp, mp));
    if (r == 1) {
        // The sides are a line of their edge pixel over the middle's fill.
        painter.fillRect(QRect(x0 + m, y0, innerW, 1), patch.top);
        painter.fillRect(QRect(x0 + m, y0 + h - 1, innerW, 1), patch.bottom);
        painter.fillRect(QRect(x0, y0 + m, 1, innerH), patch.left);
        painter.fillRect(QRect(x0 + w - 1, y0 + m, 1, innerH), patch.right);
        painter.fillRect(QRect(x0 + m, y0 + 1, innerW, h - 2), patch.middle);
        painter.fillRect(QRect(x0 + 1, y0 + m, m - 1, innerH), patch.middle);
        painter.fillRect(QRect(x1, y0 + m, m - 1, innerH), patch.middle);
        return;
    }
    // The stretched sides copy their pixel as it is.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(QRect(x0 + m, y0, innerW, m), patch.pixmap, QRect(mp, 0, r, mp));
    painter.drawPixmap(QRect(x0 + m, y1, innerW, m), patch.pixmap, QRect(mp, mp + r, r, mp));
    painter.drawPixmap(QRect(x0, y0 + m, m, innerH), patch.pixmap, QRect(0, mp, mp, r));
    painter.drawPixmap(QRect(x1, y0 + m, m, innerH), patch.pixmap, QRect(mp + r, mp, mp, r));
    painter.fillRect(QRect(x0 + m, y0 + m, innerW, innerH), patch.middle);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

} // namespace card_frame
