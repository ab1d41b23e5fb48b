// Contrast of two colours as WCAG 2 measures it: the relative luminances of the sRGB
// colours, (lighter + 0.05) / (darker + 0.05), from 1 (the same) to 21 (black on white).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace testing_support {

inline double relativeLuminance(const QColor &colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of a over b at a's opacity (what a translucent fill shows).
inline QColor over(const QColor &a, const QColor &b)
{
    const double t = a.alphaF();
    const auto mix = [t](int x, int y) { return int(std::lround(y + (x - y) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The highest contrast any pixel of the area of the image has against the background
// colour: for text, the contrast of its glyphs' cores.
inline double highestContrastIn(const QImage &image, const QRect &area, const QColor &background)
{
    double best = 1;
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
    return best;
}

} // namespace testing_support
