// A real number as the records' text forms write it: shortest form, always with a
// fraction ("1.0", "0.45").
#pragma once

#include <QLocale>
#include <QString>

inline QString realText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}
