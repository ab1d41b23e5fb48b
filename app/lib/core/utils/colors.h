// Colour helpers of the painted widgets and the style sheets.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The colour with its opacity multiplied by `opacity` (0 to 1).
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(qBound(0.0, color.alphaF() * opacity, 1.0)));
    return color;
}

// The colour with its opacity set to `alpha` (0 to 1), whatever it was.
inline QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// "rgba(r, g, b, a)" for a style sheet (alpha from 0 to 255), the colour's own alpha
// scaled by opacity.
QString rgba(const QColor &color, double opacity = 1.0);

// The palette's primary colour (Highlight).
QColor primaryColor(const QWidget *widget);
// The medium body text's colour (WindowText; white when the palette has none).
QColor textColor(const QWidget *widget);

inline const QColor kRedAccent{0xFF, 0x52, 0x52};
