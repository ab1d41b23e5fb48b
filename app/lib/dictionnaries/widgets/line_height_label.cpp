/*
 * Lays out and draws the label's text itself with QTextLayout so that lines stand lineSpacing()
 * apart. layOut is the single place where lines are built. lineCount caches its count for size
 * queries, heightForWidth and sizeHint derive from it, and paintEvent lays out again at the
 * content width and draws.
 */
#include "lib/dictionnaries/widgets/line_height_label.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

LineHeightLabel::LineHeightLabel(const QString &text, double lineHeight, QWidget *parent)
    : QLabel(parent)
    , m_lineHeight(lineHeight)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    // Height for width lets parent layouts give the label as many lines as its width needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int LineHeightLabel::lineSpacing() const
{
    ensurePolished(); // the font may come from a style sheet
    const QFont f = textFont();
    if (m_lineHeight <= 0)
        return std::max(1, QFontMetrics(f).lineSpacing());
    // A font set in points has no pixel size (-1), so the pixel size the font resolves to is used
    // instead; 14 px at 1.5 gives 21, and the result is at least 1.
    const int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    return std::max(1, int(std::lround(size * m_lineHeight)));
}

int LineHeightLabel::layOut(QTextLayout &layout, int width) const
{
    ensurePolished();
    QString text = this->text();
    // QTextLayout breaks lines at a line separator, so each newline of the text starts a new line.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(textFont());
    QTextOption option;
    // A word longer than the width is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int spacing = lineSpacing();
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // At least 1 px, so a zero or negative width still gives lines of positive width.
        line.setLineWidth(std::max(1, width));
        // The letters sit in the middle of their line.
        line.setPosition(QPointF(0, lines * spacing + (spacing - line.height()) / 2.0));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

int LineHeightLabel::lineCount(int width) const
{
    ensurePolished();
    const QString text = this->text();
    const QFont font = textFont();
    // Recounts only when the width, text or font has changed since the last count.
    if (width != m_countedWidth || text != m_countedText || font != m_countedFont) {
        QTextLayout layout;
        m_countedLines = layOut(layout, width);
        m_countedWidth = width;
        m_countedText = text;
        m_countedFont = font;
    }
    return m_countedLines;
}

int LineHeightLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Lines are counted at the width left after the margins, and each line costs exactly
    // lineSpacing, whatever the font's own height.
    return lineCount(width - m.left() - m.right()) * lineSpacing() + m.top() + m.bottom();
}

QSize LineHeightLabel::sizeHint() const
{
    // The widest line as written, at most a comfortable reading width.
    ensurePolished();
    const QFontMetricsF metrics(textFont());
    double widest = 0;
    for (const QString &line : text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QMargins m = contentsMargins();
    // Lines are capped at 560 px before the margins, so a long text asks for that width and wraps
    // to as many lines as it needs there.
    const int width = std::min(int(std::ceil(widest)), 560) + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

QSize LineHeightLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // At least one pixel wide and one line high.
    return QSize(m.left() + m.right() + 1, lineSpacing() + m.top() + m.bottom());
}

void LineHeightLabel::paintEvent(QPaintEvent *)
{
    const QRect area = contentsRect();
    QTextLayout layout;
    layOut(layout, area.width());
    QPainter painter(this);
    painter.setPen(textColour());
    // Clipped to the contents, so centred lines or tall glyphs do not paint over the margins.
    painter.setClipRect(area);
    layout.draw(&painter, area.topLeft());
}
