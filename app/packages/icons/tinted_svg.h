// SVG assets drawn in one colour.
#pragma once

#include <QColor>
#include <QPixmap>

class QSvgRenderer;

// An SVG asset drawn in one colour, keeping its proportions at the given width.
QPixmap tintedSvg(QSvgRenderer &renderer, int width, const QColor &color, qreal devicePixelRatio);
