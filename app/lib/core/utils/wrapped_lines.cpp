#include "lib/core/utils/wrapped_lines.h"

#include <QFontMetrics>
#include <QTextLayout>

// Lays the text out with QTextLayout one line at a time. It stops at maxLines and elides the last
// line when text remains.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    // An empty text, a non-positive width or a non-positive maxLines gives an empty list.
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const bool last = lines.size() + 1 == maxLines;
        // On the last allowed line, a line that ends before the text does means more would follow.
        // The rest is collapsed to single blanks and cut to the width with an ellipsis.
        if (last && start + line.textLength() < text.size()) {
            // What is left does not fit on the line (else the line would hold it).
            lines << QFontMetrics(font).elidedText(text.mid(start).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(start, line.textLength()).trimmed();
    }
    // The layout is closed even after the early break.
    layout.endLayout();
    return lines;
}
