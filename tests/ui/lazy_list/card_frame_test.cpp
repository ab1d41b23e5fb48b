// The cards' rounded frame drawn from its cached pieces looks as the rounded path drawn
// directly: the same pixels (within rounding) on light and dark grounds, at sizes from
// the smallest that splits into pieces up, and at a pixel ratio of two.
#include "lib/core/widgets/card_frame.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

QImage ground(QSize size, qreal ratio, QColor colour)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(colour);
    return image;
}

int largestDifference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                             std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

TEST(CardFrame, PiecesLookAsTheRoundedPathDrawnDirectly)
{
    const struct {
        QSize size;
        QRect box;
        int radius;
        qreal ratio;
        QColor ground;
        QColor text;
        double fill, border;
    } cases[] = {
        {{400, 60}, {5, 5, 390, 50}, 12, 1, QColor(0x12, 0x12, 0x20), Qt::white, 0.05, 0.06},
        {{400, 60}, {5, 5, 390, 50}, 12, 1, QColor(0xf5, 0xf5, 0xf5), QColor(0x20, 0x20, 0x20), 0.05, 0.06},
        {{31, 31}, {2, 2, 27, 27}, 12, 1, Qt::black, Qt::white, 0.30, 0.60},
        {{300, 140}, {0, 0, 300, 140}, 16, 1, QColor(0x30, 0x10, 0x10), QColor(0xff, 0xee, 0x00), 0.04, 0.08},
        {{200, 80}, {5, 5, 190, 70}, 12, 2, QColor(0x12, 0x12, 0x20), Qt::white, 0.05, 0.06},
    };
    for (const auto &c : cases) {
        QColor fill = c.text, border = c.text;
        fill.setAlphaF(float(c.fill));
        border.setAlphaF(float(c.border));
        QImage direct = ground(c.size, c.ratio, c.ground);
        {
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(border, 1));
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(c.box).adjusted(0.5, 0.5, -0.5, -0.5), c.radius, c.radius);
        }
        QImage pieces = ground(c.size, c.ratio, c.ground);
        {
            QPainter p(&pieces);
            card_frame::paint(p, c.box, fill, border, c.radius);
        }
        EXPECT_LE(largestDifference(direct, pieces), 2) << c.size.width() << "x" << c.size.height() << " at " << c.ratio;
        // The frame is really there: the border differs from the ground.
        EXPECT_NE(pieces.pixel(int(c.box.center().x() * c.ratio), int(c.box.top() * c.ratio)), QColor(c.ground).rgba());
    }
}

} // namespace
