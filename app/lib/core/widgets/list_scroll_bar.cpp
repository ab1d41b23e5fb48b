#include "lib/core/widgets/list_scroll_bar.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <cstring>

void ListScrollBar::paintEvent(QPaintEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    if (style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this)) {
        QScrollBar::paintEvent(event);
        return;
    }
    // Everything the groove is painted from, and the arrows (which look disabled at
    // the ends); not the handle's place.
    const Key key{size(), devicePixelRatioF(), palette().cacheKey(), int(option.state), int(option.activeSubControls), option.direction};
    const Ends ends{option.sliderValue <= option.minimum, option.sliderValue >= option.maximum, option.minimum == option.maximum};
    if (!m_groove || !(key == m_key)) {
        m_key = key;
        m_groove = paintedParts(option, QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage | QStyle::SC_ScrollBarSubPage);
        for (std::optional<Pieces> &arrows : m_arrows)
            arrows.reset();
        m_handle = QPixmap();
        m_handleModel = QImage();
    }
    // One picture of the arrows per kind of end (a list that grows at its end comes
    // back from it at every page).
    std::optional<Pieces> &arrows = m_arrows[ends.index()];
    if (!arrows)
        arrows = paintedParts(option, QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine | QStyle::SC_ScrollBarFirst | QStyle::SC_ScrollBarLast);
    QPainter p(this);
    draw(p, *m_groove);
    // The handle, with a little of what lies around it (its outline may reach out),
    // then the arrows over it, in the style's own order.
    const QRect handle = option.minimum == option.maximum
        ? QRect()
        : style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (!handle.isEmpty() && devicePixelRatioF() != std::floor(devicePixelRatioF())) {
        // A picture copied at a place between device pixels would be resampled.
        QStyleOptionSlider only = option;
        only.subControls = QStyle::SC_ScrollBarSlider;
        style()->drawComplexControl(QStyle::CC_ScrollBar, &only, &p, this);
    } else if (!handle.isEmpty()) {
        const QRect area = handle.adjusted(-kHandleMargin, -kHandleMargin, kHandleMargin, kHandleMargin);
        if (m_handle.isNull() || m_handleSize != area.size()) {
            m_handleSize = area.size();
            m_handle = QPixmap::fromImage(handleImage(option, area));
        }
        p.drawPixmap(area.topLeft(), m_handle);
    }
    draw(p, *arrows);
}

QImage ListScrollBar::paintedImage(const QStyleOptionSlider &option, QStyle::SubControls parts, const QRect &area) const
{
    const qreal ratio = devicePixelRatioF();
    QImage picture((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter into(&picture);
    into.translate(-area.topLeft());
    QStyleOptionSlider only = option;
    only.subControls = parts;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &only, &into, this);
    return picture;
}

QImage ListScrollBar::handleImage(const QStyleOptionSlider &option, const QRect &area)
{
    const bool vertical = orientation() == Qt::Vertical;
    const qreal ratio = devicePixelRatioF();
    const auto lengthOf = [vertical](const QImage &i) { return vertical ? i.height() : i.width(); };
    const auto acrossOf = [vertical](const QImage &i) { return vertical ? i.width() : i.height(); };
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    const int length = vertical ? pixels.height() : pixels.width();
    const int across = vertical ? pixels.width() : pixels.height();
    const int end = kHandleEnd * int(ratio);
    if (m_handleModel.isNull() || acrossOf(m_handleModel) != across || length < 2 * end + 1) {
        QImage painted = paintedImage(option, QStyle::SC_ScrollBarSlider, area);
        if (length >= 2 * end + 1 && (m_handleModel.isNull() || acrossOf(m_handleModel) != across)) {
            m_handleModel = painted;
            // Kept only when every line between the ends is the same.
            for (int line = end + 1; line < lengthOf(painted) - end && !m_handleModel.isNull(); ++line)
                for (int at = 0; at < across; ++at)
                    if ((vertical ? painted.pixel(at, line) : painted.pixel(line, at))
                        != (vertical ? painted.pixel(at, end) : painted.pixel(end, at))) {
                        m_handleModel = QImage();
                        break;
                    }
        }
        return painted;
    }
    // The model's ends, and its middle line between them.
    QImage image(pixels, m_handleModel.format());
    image.setDevicePixelRatio(ratio);
    const int modelLength = lengthOf(m_handleModel);
    const auto copyLine = [&](int to, int from) {
        if (vertical)
            std::memcpy(image.scanLine(to), m_handleModel.constScanLine(from), std::size_t(image.bytesPerLine()));
        else
            for (int y = 0; y < across; ++y)
                reinterpret_cast<QRgb *>(image.scanLine(y))[to] = reinterpret_cast<const QRgb *>(m_handleModel.constScanLine(y))[from];
    };
    for (int line = 0; line < length; ++line) {
        if (line < end)
            copyLine(line, line);
        else if (line >= length - end)
            copyLine(line, modelLength - (length - line));
        else
            copyLine(line, end);
    }
    return image;
}

ListScrollBar::Pieces ListScrollBar::paintedParts(const QStyleOptionSlider &option, QStyle::SubControls parts) const
{
    const QImage image = paintedImage(option, parts, rect());
    const qreal ratio = image.devicePixelRatio();
    const bool vertical = orientation() == Qt::Vertical;
    const int lines = vertical ? image.height() : image.width();
    const int across = vertical ? image.width() : image.height();
    const auto alpha = [&](int line, int at) { return qAlpha(vertical ? image.pixel(at, line) : image.pixel(line, at)); };
    Pieces pieces;
    const int r = std::max(1, int(ratio));
    const auto add = [&](int from, int to, bool opaque) {
        const QRect inImage = vertical ? QRect(0, from, across, to - from) : QRect(from, 0, to - from, across);
        QImage part = image.copy(inImage);
        if (opaque)
            part = part.convertToFormat(QImage::Format_RGB32);
        part.setDevicePixelRatio(ratio);
        pieces.push_back({inImage.topLeft() / r, QPixmap::fromImage(std::move(part))});
    };
    if (ratio != qreal(r)) {
        add(0, lines, false);
        return pieces;
    }
    int from = -1;
    bool opaque = true;
    for (int line = 0; line <= lines; ++line) {
        bool painted = false, full = true;
        if (line < lines)
            for (int at = 0; at < across; ++at) {
                const int a = alpha(line, at);
                painted = painted || a != 0;
                full = full && a == 255;
            }
        // A band ends at a line with nothing on it; its lines are whole multiples
        // of the ratio, so that it starts at a logical pixel.
        if (painted && from < 0) {
            from = line - line % r;
            opaque = line % r == 0;
        }
        if (from >= 0 && !painted && line % r == 0) {
            add(from, line, opaque);
            from = -1;
        }
        // An empty line kept in a band (to end it at a logical pixel) is not opaque.
        if (from >= 0)
            opaque = opaque && painted && full;
    }
    if (from >= 0)
        add(from, lines, opaque);
    return pieces;
}

void ListScrollBar::draw(QPainter &p, const Pieces &pieces)
{
    for (const Piece &piece : pieces)
        p.drawPixmap(piece.at, piece.pixmap);
}
