/*
 * Builds fonts from a base font at a pixel size, weight and slant. Also gives plain labels their
 * own style sheet of size, weight, colour with opacity, and optional italics.
 */
#include "lib/core/utils/text_style.h"

#include "lib/core/utils/colors.h"

#include <QLabel>

QFont lookFont(const QFont &base, int size, int weight, bool italic)
{
    QFont f = base;
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

void styleLabel(QLabel *label, int size, int weight, const QColor &color, double opacity, bool italic)
{
    // A transparent background lets the label's parent show through. rgba folds the opacity into
    // the colour.
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3;%4 background: transparent;")
                             .arg(size)
                             .arg(weight)
                             .arg(rgba(color, opacity), italic ? QStringLiteral(" font-style: italic;") : QString()));
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text format shows any markup in the text literally instead of rendering it.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}
