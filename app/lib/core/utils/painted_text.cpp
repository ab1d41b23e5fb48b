/*
 * Paints a styled text as a widget, line by line. layOut is the one place that splits the text
 * into lines and decides elision. It runs again for size hints, height-for-width, painting,
 * visibleLines and isElided, so nothing is cached and each setter only has to request geometry and
 * paint updates. Each line is drawn through isolatedLine, so direction marks in the text cannot
 * move the ellipsis.
 */
#include "lib/core/utils/painted_text.h"

#include "lib/core/utils/bidi_isolation.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

QFont::Weight weightOf(int css)
{
    // Clamps to the 100–900 scale of QFont::Weight; 950 becomes 900.
    return QFont::Weight(std::clamp(css, 100, 900));
}

} // namespace

PaintedText::PaintedText(const QString &text, Style style, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(std::move(style))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width is switched on because wrapped height depends on width. setWordWrap turns
    // it off again when wrapping stops.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void PaintedText::textChanged()
{
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void PaintedText::setText(const QString &text)
{
    // Only setText skips an equal value. setStyle and setMaxLines always lay the text out again.
    if (text == m_text)
        return;
    m_text = text;
    textChanged();
}

void PaintedText::setStyle(const Style &style)
{
    m_style = style;
    textChanged();
}

void PaintedText::setMaxLines(int lines)
{
    // A negative count is clamped to 0, which sets no line limit.
    m_maxLines = std::max(0, lines);
    textChanged();
}

void PaintedText::setAlignment(Qt::Alignment alignment)
{
    // Alignment changes only where the lines are drawn, not how many there are, so no geometry
    // update is needed.
    m_alignment = alignment;
    update();
}

void PaintedText::setWordWrap(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    textChanged();
}

QFont PaintedText::textFont() const
{
    QFont f = font();
    if (!m_style.family.isEmpty())
        f.setFamily(m_style.family);
    f.setPixelSize(m_style.size);
    f.setWeight(weightOf(m_style.weight));
    return f;
}

QColor PaintedText::textColor() const
{
    // A valid style colour wins over the palette role. The opacity then multiplies the alpha:
    // alpha 1 with opacity 0.6 gives 0.6.
    QColor c = m_style.color.isValid() ? m_style.color : palette().color(m_style.role);
    c.setAlphaF(float(c.alphaF() * m_style.opacity));
    return c;
}

PaintedText::Laid PaintedText::layOut(int width) const
{
    Laid laid;
    const QFont f = textFont();
    const QFontMetricsF metrics(f);
    // A line-height factor scales the pixel size: size 16 with lineHeight 1.5 gives a 24-pixel
    // step.
    laid.lineStep = m_style.lineHeight > 0 ? m_style.size * m_style.lineHeight : metrics.lineSpacing();
    // Centres the font's box in the step. With step 24, font height 19 and ascent 15, the baseline
    // lands at 17.5.
    laid.ascent = metrics.ascent() + (laid.lineStep - metrics.height()) / 2;
    QString text = m_text;
    // Hard newlines become line separators, so QTextLayout breaks there.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (!m_wrap || width <= 0) {
        const QString line = text.section(QChar::LineSeparator, 0, 0);
        const QString shown = width > 0 ? metrics.elidedText(line, Qt::ElideRight, width) : line;
        // The single line counts as elided when it was cut or when later lines were dropped.
        laid.elided = shown != line || line.size() != text.size();
        laid.lines << shown;
        return laid;
    }
    QTextLayout layout(text, f);
    QTextOption option;
    // A word longer than the width is broken inside the word rather than overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With m_maxLines 3, the third line is built once two lines exist.
        if (m_maxLines > 0 && laid.lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest, cut to fit.
            const QString rest = text.mid(line.textStart());
            const QString firstPart = rest.section(QChar::LineSeparator, 0, 0);
            const QString shown = metrics.elidedText(firstPart, Qt::ElideRight, width);
            laid.elided = shown != firstPart || firstPart.size() != rest.size();
            // If the first part fits but more text follows, an ellipsis is appended and the result
            // elided again, so the cut is visible.
            if (laid.elided && shown == firstPart)
                laid.lines << metrics.elidedText(firstPart + QStringLiteral("\u2026"), Qt::ElideRight, width);
            else
                laid.lines << shown;
            break;
        }
        // Separators are stripped and the line trimmed, so breaks and spaces at the wrap are not
        // drawn.
        laid.lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    // An empty text still yields one line, so its height is one line step.
    if (laid.lines.isEmpty())
        laid.lines << QString();
    return laid;
}

QStringList PaintedText::visibleLines() const
{
    return layOut(width()).lines;
}

bool PaintedText::isElided() const
{
    return layOut(width()).elided;
}

int PaintedText::heightForWidth(int width) const
{
    const Laid laid = layOut(width);
    return int(std::ceil(laid.lineStep * laid.lines.size()));
}

QSize PaintedText::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    double widest = 0;
    QString text = m_text;
    for (const QString &line : text.replace(QChar::LineSeparator, QLatin1Char('\n')).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The widest hard line plus 1 is used as the wrap width, so wrapping at that width keeps those
    // lines whole.
    const Laid laid = layOut(m_wrap ? int(std::ceil(widest)) + 1 : 0);
    return {int(std::ceil(widest)) + 1, int(std::ceil(laid.lineStep * laid.lines.size()))};
}

QSize PaintedText::minimumSizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // Uses the same step as layOut without laying the text out.
    const double step = m_style.lineHeight > 0 ? m_style.size * m_style.lineHeight : metrics.lineSpacing();
    return {0, int(std::ceil(step))};
}

void PaintedText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The font is the base of textFont, so a change alters both size and painting.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
}

void PaintedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(textFont());
    p.setPen(textColor());
    const Laid laid = layOut(width());
    const QFontMetricsF metrics(textFont());
    const double total = laid.lineStep * laid.lines.size();
    double y = 0;
    // Lines start at the top unless vertical centre or bottom alignment is set.
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - total;
    for (qsizetype i = 0; i < laid.lines.size(); ++i) {
        // Drawn as an isolate: no direction mark of the text reorders the ellipsis.
        const QString line = isolatedLine(laid.lines[i], laid.elided && i == laid.lines.size() - 1);
        const double w = metrics.horizontalAdvance(line);
        double x = 0;
        // Each line is aligned on its own measured width, after isolation has added its marks.
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - w) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = width() - w;
        p.drawText(QPointF(x, y + laid.ascent), line);
        y += laid.lineStep;
    }
}
