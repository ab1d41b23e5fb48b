#include "lib/core/widgets/card_frame.h"

#include "lib/core/widgets/lazy_list_view.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QPixmap>
#include <QHash>
#include <QImage>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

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

// A backdrop's picture with a fill composed over it, by the same blending a fill painted
// over the backdrop gets: copied where a card over the backdrop would blend its fill.
// Lines are composed as cards first need them, so no paint composes the whole picture.
struct Composed {
    qint64 picture = 0;
    QRgb fill = 0;
    QImage source;
    QImage image;
    std::vector<bool> done; // per line of the image
    std::vector<std::pair<int, int>> wanted; // lines asked for, to compose later
    // The part of the picture that is one colour (logical pixels, whole lines to its
    // end), and the fill composed over that colour once known: filled there, not copied.
    QRect flat;
    std::optional<QRgb> flatFill;
};

// A few looks at once (both dictionary tabs, a theme change).
std::array<Composed, 4> &composedCache()
{
    static std::array<Composed, 4> cache;
    return cache;
}

// The backdrop picture behind what the painter paints on now, with `fill` composed over
// it (in the lines composed so far), and where the painter's origin lies in it; null
// unless the painter paints plainly on a card of a lazy list that stands on an opaque
// backdrop picture.
Composed *composedBehind(QPainter &painter, const QColor &fill, qreal ratio, QPoint *origin)
{
    auto *widget = dynamic_cast<QWidget *>(painter.device());
    if (!widget || !painter.transform().isIdentity() || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    const LazyListView *list = nullptr;
    for (QWidget *w = widget->parentWidget(); w && !list; w = w->parentWidget()) {
        list = qobject_cast<const LazyListView *>(w);
        if (w->isWindow())
            break;
    }
    QWidget *backdrop = list ? list->backdrop() : nullptr;
    if (!backdrop)
        return nullptr;
    const QImage picture = dynamic_cast<const ListBackdrop *>(backdrop)->picture();
    if (picture.isNull() || picture.hasAlphaChannel() || picture.devicePixelRatio() != ratio)
        return nullptr;
    std::array<Composed, 4> &cache = composedCache();
    static std::size_t next = 0;
    Composed *composed = nullptr;
    for (Composed &c : cache)
        if (c.picture == picture.cacheKey() && c.fill == fill.rgba() && !c.image.isNull())
            composed = &c;
    if (!composed) {
        composed = &cache[next];
        next = (next + 1) % cache.size();
        composed->picture = picture.cacheKey();
        composed->fill = fill.rgba();
        composed->source = picture;
        composed->image = QImage(picture.size(), picture.format());
        composed->image.setDevicePixelRatio(ratio);
        composed->done.assign(std::size_t(picture.height()), false);
        composed->wanted.clear();
        composed->flat = QRect();
        composed->flatFill.reset();
    }
    // Only a flat part of whole lines down to the picture's end is filled.
    QRect flat = dynamic_cast<const ListBackdrop *>(backdrop)->flatPart();
    const QRect whole(QPoint(0, 0), picture.deviceIndependentSize().toSize());
    if (flat.left() > 0 || flat.right() < whole.right() || flat.bottom() < whole.bottom() || !whole.contains(flat))
        flat = QRect();
    if (flat != composed->flat) {
        composed->flat = flat;
        composed->flatFill.reset();
    }
    *origin = widget->mapTo(backdrop, QPoint(0, 0));
    return composed;
}

// Composes the lines [top, bottom) (in device pixels) of a composed picture not composed yet.
void composeLines(Composed &composed, int top, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, composed.image.height());
    for (int line = top; line < bottom;) {
        if (composed.done[std::size_t(line)]) {
            ++line;
            continue;
        }
        int end = line;
        while (end < bottom && !composed.done[std::size_t(end)])
            composed.done[std::size_t(end++)] = true;
        const qreal ratio = composed.image.devicePixelRatio();
        QPainter over(&composed.image);
        over.setCompositionMode(QPainter::CompositionMode_Source);
        const QRectF lines(0, line / ratio, composed.image.width() / ratio, (end - line) / ratio);
        over.drawImage(lines, composed.source, QRectF(0, line, composed.source.width(), end - line));
        over.setCompositionMode(QPainter::CompositionMode_SourceOver);
        over.fillRect(lines, QColor::fromRgba(composed.fill));
        line = end;
    }
}

// The fill composed over the picture's flat part, taken from the composed picture's first
// line there (composed now if it is not yet: one line).
std::optional<QRgb> flatFill(Composed &c)
{
    if (c.flat.isEmpty())
        return std::nullopt;
    if (!c.flatFill) {
        const int line = int(c.flat.top() * c.image.devicePixelRatio());
        composeLines(c, line, line + 1);
        c.flatFill = c.image.pixel(c.image.width() / 2, line);
    }
    return c.flatFill;
}

// True when the lines [top, bottom) are all composed.
bool allComposed(const Composed &c, int top, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, c.image.height());
    for (int line = top; line < bottom; ++line)
        if (!c.done[std::size_t(line)])
            return false;
    return true;
}

// Lines asked for are composed after the paint that asked, a band at a time (a paint
// blends its fill as before until they are), so that no paint does more than before.
void composeWantedLater()
{
    static bool scheduled = false;
    if (scheduled)
        return;
    scheduled = true;
    QTimer::singleShot(0, qApp, [] {
        scheduled = false;
        bool more = false;
        for (Composed &each : composedCache()) {
            constexpr int kLinesPerStep = 256;
            int budget = kLinesPerStep;
            while (!each.wanted.empty() && budget > 0) {
                auto &[top, bottom] = each.wanted.back();
                const int end = std::min(bottom, top + budget);
                composeLines(each, top, end);
                budget -= end - top;
                top = end;
                if (top >= bottom)
                    each.wanted.pop_back();
            }
            more = more || !each.wanted.empty();
        }
        // The rest in a later step.
        if (more)
            composeWantedLater();
    });
}

void composeLater(Composed &c, int top, int bottom)
{
    c.wanted.emplace_back(top, bottom);
    composeWantedLater();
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
    // The middle: over a backdrop picture, copied from that picture with the fill
    // composed over it (the parts of it outside the picture blended as elsewhere).
    QPoint origin;
    Composed *behind = composedBehind(painter, patch.middle, ratio, &origin);
    const auto fillMiddle = [&](QRect part) {
        if (behind && part.isValid()) {
            const QRect inPicture = part.translated(origin) & QRect(QPoint(0, 0), behind->image.deviceIndependentSize().toSize());
            if (inPicture == part.translated(origin)) {
                // Over the picture's flat part the composed fill is one colour: filled
                // with it (the same pixels as copying them, without reading them).
                if (!behind->flat.isEmpty() && inPicture.bottom() >= behind->flat.top()) {
                    if (const std::optional<QRgb> flat = flatFill(*behind)) {
                        const int flatFrom = std::max(inPicture.top(), behind->flat.top()) - origin.y();
                        painter.fillRect(QRect(part.left(), flatFrom, part.width(), part.bottom() + 1 - flatFrom), QColor::fromRgb(*flat));
                        part.setBottom(flatFrom - 1);
                        if (part.isEmpty())
                            return;
                    }
                }
                const QRect above = part.translated(origin);
                const int top = above.top() * r, bottom = (above.bottom() + 1) * r;
                if (allComposed(*behind, top, bottom)) {
                    painter.drawImage(part, behind->image, QRect(above.topLeft() * r, above.size() * r));
                    return;
                }
                composeLater(*behind, top, bottom);
            }
        }
        painter.fillRect(part, patch.middle);
    };
    if (r == 1) {
        // The sides are a line of their edge pixel over the middle's fill.
        painter.fillRect(QRect(x0 + m, y0, innerW, 1), patch.top);
        painter.fillRect(QRect(x0 + m, y0 + h - 1, innerW, 1), patch.bottom);
        painter.fillRect(QRect(x0, y0 + m, 1, innerH), patch.left);
        painter.fillRect(QRect(x0 + w - 1, y0 + m, 1, innerH), patch.right);
        fillMiddle(QRect(x0 + m, y0 + 1, innerW, h - 2));
        fillMiddle(QRect(x0 + 1, y0 + m, m - 1, innerH));
        fillMiddle(QRect(x1, y0 + m, m - 1, innerH));
        return;
    }
    // The stretched sides copy their pixel as it is.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(QRect(x0 + m, y0, innerW, m), patch.pixmap, QRect(mp, 0, r, mp));
    painter.drawPixmap(QRect(x0 + m, y1, innerW, m), patch.pixmap, QRect(mp, mp + r, r, mp));
    painter.drawPixmap(QRect(x0, y0 + m, m, innerH), patch.pixmap, QRect(0, mp, mp, r));
    painter.drawPixmap(QRect(x1, y0 + m, m, innerH), patch.pixmap, QRect(mp + r, mp, mp, r));
    fillMiddle(QRect(x0 + m, y0 + m, innerW, innerH));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

} // namespace card_frame
