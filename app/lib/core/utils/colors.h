// Colour helpers of the painted widgets.
#pragma once

#include <QColor>

// The colour with its opacity multiplied by `opacity` (0 to 1).
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
