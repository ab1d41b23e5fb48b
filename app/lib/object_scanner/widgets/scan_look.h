// What the scanner's page and its widgets share: their fixed colours, a font at a pixel
// size and a plain-text label.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace scan_look {

inline const QColor kWhite(Qt::white);
inline const QColor kOrange(0xFF, 0x98, 0x00);

// The widget's font at a pixel size, bold or not.
QFont pixelFont(const QWidget *widget, int size, bool bold = false);
// A plain-text label in a size, weight and colour (an invalid colour keeps the palette's).
QLabel *textLabel(const QString &text, int size, bool bold, const QColor &color, QWidget *parent, Qt::Alignment align = Qt::AlignCenter);

} // namespace scan_look
