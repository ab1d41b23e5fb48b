/*
 * Builds the scanner's shared text pieces: a widget's own font at a fixed pixel size and weight,
 * and a wrapped plain-text label.
 */
#include "lib/object_scanner/widgets/scan_look.h"

#include <QLabel>

namespace scan_look {

QFont pixelFont(const QWidget *widget, int size, bool bold)
{
    QFont font = widget->font();
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

QLabel *textLabel(const QString &text, int size, bool bold, const QColor &color, QWidget *parent, Qt::Alignment align)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // Without a parent the new label's own font is the base, so pixelFont always gets a widget.
    label->setFont(pixelFont(parent ? parent : label, size, bold));
    label->setAlignment(align);
    label->setWordWrap(true);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

} // namespace scan_look
