// The scanner's icons, painted: flash on and off, camera, refresh, error, search-off
// and label.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRectF>

enum class ScanGlyph { FlashOn, FlashOff, Camera, Refresh, Error, SearchOff, Label };

// Draws the glyph into the square.
void paintScanGlyph(QPainter &painter, ScanGlyph glyph, const QRectF &box, const QColor &color);
QIcon scanIcon(ScanGlyph glyph, const QColor &color, int size);
