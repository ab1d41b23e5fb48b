/*
 * Builds style-sheet rgba strings and reads colours from a widget's palette.
 */
#include "lib/core/utils/colors.h"

#include <QWidget>

#include <cmath>

QString rgba(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(qBound(0, int(std::lround(color.alpha() * opacity)), 255));
}

QColor primaryColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::Highlight);
}

QColor textColor(const QWidget *widget)
{
    const QColor c = widget->palette().color(QPalette::WindowText);
    return c.isValid() ? c : QColor(Qt::white);
}
