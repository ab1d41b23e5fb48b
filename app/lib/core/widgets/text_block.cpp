/*
 * Lays out and paints plain text with its own font, caching the wrapped lines for the last width
 * asked and, apart from them, the natural size. Setters that change the font, line height, line
 * limit or focus room clear both caches and call updateGeometry; colour and alignment setters only
 * repaint. heightForWidth, shownText and paintEvent all go through linesFor at the width left
 * after room(), so the size asked for matches what is drawn. clicked() fires only once
 * setClickable is on.
 */
#include "lib/core/widgets/text_block.h"

#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/bidi_isolation.h"
#include "lib/core/widgets/keyboard_focus.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

TextBlock::TextBlock(QString text, int pixelSize, int weight, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(kAppFontFamily)
{
    m_font.setPixelSize(pixelSize);
    m_font.setWeight(QFont::Weight(weight));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_lines = {};
    m_hint = {};
    updateGeometry();
    update();
}

void TextBlock::setColorRole(QPalette::ColorRole role, double opacity)
{
    // A role clears any fixed colour, so the last setter called wins.
    m_fixed.reset();
    m_role = role;
    m_opacity = opacity;
    update();
}

void TextBlock::setFixedColor(const QColor &color)
{
    m_fixed = color;
    update();
}

QColor TextBlock::color() const
{
    if (m_fixed)
        return *m_fixed;
    QColor c = palette().color(m_role);
    // The role's own alpha is scaled: alpha 0.8 at opacity 0.5 gives 0.4.
    c.setAlphaF(float(c.alphaF() * m_opacity));
    return c;
}

void TextBlock::setLineHeight(double factor)
{
    m_lineHeight = factor;
    m_lines = {};
    m_hint = {};
    updateGeometry();
}

void TextBlock::setMaxLines(int lines)
{
    m_maxLines = lines;
    m_lines = {};
    m_hint = {};
    updateGeometry();
}

void TextBlock::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TextBlock::setFontFamily(const QString &family)
{
    m_font.setFamily(family);
    m_lines = {};
    m_hint = {};
    updateGeometry();
}

void TextBlock::setFontSize(int pixelSize, int weight)
{
    if (m_font.pixelSize() == pixelSize && m_font.weight() == QFont::Weight(weight))
        return;
    m_font.setPixelSize(pixelSize);
    m_font.setWeight(QFont::Weight(weight));
    m_lines = {};
    m_hint = {};
    updateGeometry();
    update();
}

void TextBlock::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
    // Clickability changes room(), so the cached lines and size no longer hold.
    m_lines = {};
    m_hint = {};
    updateGeometry();
}

void TextBlock::setKeyboardStop(bool stop)
{
    // A text that is not clickable never takes focus, whatever stop says.
    setFocusPolicy(stop && m_clickable ? Qt::TabFocus : Qt::NoFocus);
}

QMargins TextBlock::room() const
{
    const int ring = int(kFocusRingRoom);
    return m_clickable ? QMargins(ring, ring - 1, ring, ring - 1) : QMargins();
}

int TextBlock::lineStep() const
{
    const QFontMetricsF metrics(m_font);
    // A factor of 1.5 at 14 px gives ceil(21.0) = 21 px per line; a factor of 0 takes the font's
    // own height, rounded up.
    return m_lineHeight > 0 ? int(std::ceil(m_font.pixelSize() * m_lineHeight)) : int(std::ceil(metrics.height()));
}

const TextBlock::Lines &TextBlock::linesFor(int width) const
{
    // Cached by width alone; clearing m_lines sets the width back to -1, which no real width asks
    // for.
    if (m_lines.width == width)
        return m_lines;
    Lines lines;
    lines.width = width;
    const QFontMetricsF metrics(m_font);
    // At least 1 px, so a zero or negative width still lays out.
    const qreal room = std::max(1, width);
    // Offset of the paragraph in m_text, counting each newline, so lastStart can index the whole
    // text.
    qsizetype paragraphStart = 0;
    qsizetype lastStart = 0;
    bool cut = false;
    for (const QString &paragraph : m_text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid() && !cut; line = layout.createLine()) {
            line.setLineWidth(room);
            any = true;
            // A line laid out past the limit is not kept; it only marks the text as cut.
            if (m_maxLines > 0 && lines.texts.size() == m_maxLines)
                cut = true;
            else {
                lastStart = paragraphStart + line.textStart();
                lines.texts.append(paragraph.mid(line.textStart(), line.textLength()));
            }
        }
        layout.endLayout();
        // An empty paragraph creates no line but still takes one empty line.
        if (!any && !cut) {
            if (m_maxLines > 0 && lines.texts.size() == m_maxLines)
                cut = true;
            else {
                lastStart = paragraphStart;
                lines.texts.append(QString());
            }
        }
        if (cut)
            break;
        paragraphStart += paragraph.size() + 1;
    }
    if (cut || (m_maxLines == 1 && !lines.texts.isEmpty())) {
        // The last line shown carries the rest of the text, cut with an ellipsis.
        QString rest = m_text.mid(lastStart);
        rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QString shown = metrics.elidedText(rest, Qt::ElideRight, room);
        // When the rest still fits, elidedText adds no ellipsis; eliding the rest with ellipsis
        // characters appended makes the cut show one.
        if (cut && !shown.endsWith(QChar(0x2026)))
            shown = metrics.elidedText(rest + QStringLiteral(" \u2026\u2026"), Qt::ElideRight, room);
        lines.texts.last() = shown;
        lines.elided = shown != rest;
    }
    lines.height = int(lines.texts.size()) * lineStep();
    m_lines = std::move(lines);
    return m_lines;
}

QString TextBlock::shownText() const
{
    return linesFor(width() - room().left() - room().right()).texts.join(QLatin1Char('\n'));
}

int TextBlock::heightForWidth(int width) const
{
    const QMargins r = room();
    return linesFor(width - r.left() - r.right()).height + r.top() + r.bottom();
}

QSize TextBlock::sizeHint() const
{
    if (m_hint.isValid())
        return m_hint;
    const QFontMetricsF metrics(m_font);
    qreal widest = 0;
    for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    // Natural width: the widest paragraph plus one pixel, at most 600.
    const int w = std::min(int(std::ceil(widest)) + 1, 600);
    // Measured without disturbing the lines kept for the shown width.
    Lines shown = std::move(m_lines);
    m_lines = {};
    const int h = linesFor(w).height;
    m_lines = std::move(shown);
    const QMargins r = room();
    m_hint = QSize(w + r.left() + r.right(), h + r.top() + r.bottom());
    return m_hint;
}

QSize TextBlock::minimumSizeHint() const
{
    const QMargins r = room();
    return {(m_maxLines == 1 ? 20 : 10) + r.left() + r.right(), lineStep() + r.top() + r.bottom()};
}

void TextBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QMargins r = room();
    if (m_clickable && hasFocus())
        paintFocusRing(p, this, QRectF(rect()), 4);
    p.translate(r.left(), r.top());
    p.setFont(m_font);
    p.setPen(color());
    const int width = this->width() - r.left() - r.right();
    const Lines &lines = linesFor(width);
    const int step = lineStep();
    const QFontMetricsF metrics(m_font);
    // Each line's text sits in the middle of its line height.
    const qreal baselineOffset = (step - metrics.height()) / 2 + metrics.ascent();
    int y = 0;
    for (qsizetype i = 0; i < lines.texts.size(); ++i) {
        // Drawn as an isolate: no direction mark of the text reorders the ellipsis.
        const QString line = isolatedLine(lines.texts[i], lines.elided && i == lines.texts.size() - 1);
        qreal x = 0;
        if (m_alignment & (Qt::AlignHCenter | Qt::AlignRight)) {
            const qreal w = metrics.horizontalAdvance(line);
            x = (m_alignment & Qt::AlignRight) ? width - w : (width - w) / 2;
        }
        p.drawText(QPointF(x, y + baselineOffset), line);
        y += step;
    }
}

void TextBlock::mousePressEvent(QMouseEvent *event)
{
    if (!m_clickable)
        return QWidget::mousePressEvent(event);
    // Only a left press arms the release.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TextBlock::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_clickable)
        return QWidget::mouseReleaseEvent(event);
    const bool inside = rect().contains(event->position().toPoint());
    // A click needs a left press and a left release inside the widget; releasing after dragging
    // out emits nothing.
    if (m_pressed && inside && event->button() == Qt::LeftButton)
        emit clicked();
    m_pressed = false;
    event->accept();
}

void TextBlock::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is passed on, so holding a key emits once.
    if (!m_clickable || !isActivationKey(event) || event->isAutoRepeat())
        return QWidget::keyPressEvent(event);
    emit clicked();
}
