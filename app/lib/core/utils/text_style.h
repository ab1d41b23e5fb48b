// Font and label helpers: a font of the base family at a pixel size and weight, and
// plain labels styled by a style sheet of their own.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The base font (its family) at a pixel size and weight.
QFont lookFont(const QFont &base, int size, int weight, bool italic = false);

// Plain text in the given size, weight and colour (opacity applied to the colour), by a
// style sheet of its own: for screens and sheets, never for cards of a list.
void styleLabel(QLabel *label, int size, int weight, const QColor &color, double opacity = 1.0, bool italic = false);
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);
