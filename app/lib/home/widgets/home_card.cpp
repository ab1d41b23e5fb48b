/*
 * Shared helpers for the home page's cards: the theme's brightness and text colour read from a
 * widget's palette, the card frame painter, a slim scroll-bar style sheet and a font builder.
 * PaintedText wraps its text with QTextLayout in layoutText. The widget's heightForWidth,
 * lineCount and paintEvent use that same layout, and so do the static measure and paint used by
 * other painters. Measured heights and painted lines therefore always agree. The height is the
 * number of lines times lineStep, and paint draws each line in a row of that height, starting from
 * the rectangle's top.
 */
#include "lib/home/widgets/home_card.h"

#include "lib/core/theme/app_theme.h"

#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>

#include <cmath>

namespace home {

bool isDarkTheme(const QWidget *widget)
{
    // A window colour with lightness under one half counts as dark: 0.2 gives true, 0.8 gives
    // false.
    return widget->palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor bodyTextColor(const QWidget *widget)
{
    const QColor c = widget->palette().color(QPalette::WindowText);
    // An invalid palette colour falls back to white, so text and shadows are still drawn.
    return c.isValid() ? c : QColor(Qt::white);
}

void paintCardFrame(QPainter &p, const QRectF &rect, const QWidget *widget, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor card = widget->palette().color(QPalette::Base);
    const QColor text = bodyTextColor(widget);
    // A dark theme gets only the tinted fill, with no border and no shadow.
    if (isDarkTheme(widget)) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        p.fillPath(path, withOpacity(card, 0.15));
    } else {
        // The soft shadow: rings fading out over the blur, 2 below the card.
        const QRectF shadow = rect.translated(0, 2);
        constexpr int kBlur = 8;
        // Eight rounded rings go from the widest (i = 8, which grows each side by 4) down to i = 1
        // (which grows each side by 0.5). Each ring is filled at 0.04 / 8 = 0.005 opacity. The
        // area near the card is covered by all eight rings and reaches about 4%, while the
        // outermost band gets one ring, so the shadow fades outward.
        for (int i = kBlur; i >= 1; --i) {
            QPainterPath ring;
            ring.addRoundedRect(shadow.adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), radius + i / 2.0, radius + i / 2.0);
            p.fillPath(ring, withOpacity(text, 0.04 / kBlur));
        }
        QPainterPath path;
        // The fill and border are inset by half a pixel, so the 1-pixel border pen stays inside
        // rect.
        path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.fillPath(path, card);
        p.setPen(QPen(withOpacity(text, 0.08), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // Restoring undoes the antialiasing, pen and brush, so the caller's painter comes back
    // unchanged.
    p.restore();
}

void useSlimScrollBar(QScrollArea *area)
{
    // Transparent behind the content; a thin rounded handle in the text colour, no arrows.
    const QColor handle = withOpacity(bodyTextColor(area), 0.25);
    // The handle colour is read once, at call time. The four placeholders take its red, green,
    // blue and alpha in that order. Zero-height add-line and sub-line remove the arrow buttons.
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                       "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 0; }"
                                       "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 3px; min-height: 24px; }"
                                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                            .arg(handle.red())
                            .arg(handle.green())
                            .arg(handle.blue())
                            .arg(handle.alpha()));
}

QFont homeFont(const QWidget *widget, int pixelSize, int weight, bool italic, double letterSpacing)
{
    QFont font(kAppFontFamily);
    // The application family comes first and the widget's own family second, as a fallback.
    font.setFamilies({kAppFontFamily, widget->font().family()});
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    // A spacing of zero leaves the font's default letter spacing untouched.
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

PaintedText::PaintedText(const QString &text, Look look, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_look(look)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width makes layouts ask heightForWidth for the wrapped height at the width they
    // give.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PaintedText::setText(const QString &text)
{
    // An unchanged text returns early and causes no relayout or repaint.
    if (text == m_text)
        return;
    m_text = text;
    // updateGeometry is needed because a new text can change the wrapped height. setColor only
    // repaints, since the colour never changes the size.
    updateGeometry();
    update();
}

void PaintedText::setColor(const QColor &color)
{
    m_fixed = color;
    update();
}

QColor PaintedText::color() const
{
    // A fixed colour from setColor wins over the palette role. The look's opacity is applied to
    // either one, so a white fixed colour with opacity 0.6 paints at 60%.
    const QColor base = m_fixed.isValid() ? m_fixed : palette().color(m_look.role);
    return withOpacity(base, m_look.opacity);
}

int PaintedText::lineStep(const Look &look, const QFont &font)
{
    const int natural = QFontMetrics(font).height();
    // A lineHeight above 1 gives size × lineHeight, rounded, but never less than the font's
    // natural height. For size 14 and lineHeight 1.5, the step is 21 if the metrics height is 21
    // or less. At 1.0 or below, the natural height is used.
    return look.lineHeight > 1.0 ? qMax(natural, int(std::lround(look.size * look.lineHeight))) : natural;
}

PaintedText::Laid PaintedText::layoutText(const QString &source, const Look &look, const QFont &font, int width)
{
    Laid laid;
    // Empty text gives no lines and a height of 0.
    if (source.isEmpty())
        return laid;
    QString text = source;
    // Each '\n' becomes a line separator, so QTextLayout breaks the line inside one paragraph
    // instead of ignoring the newline.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    // A word longer than the width still wraps, at any character.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A width of zero or below is treated as 1, so the layout still makes progress.
        line.setLineWidth(qMax(1, width));
        // With maxLines 3, the line created when two lines are already laid (index 2) is the last
        // allowed one, and it takes everything that is left.
        if (look.maxLines > 0 && laid.lines.size() == look.maxLines - 1) {
            // The last line allowed takes the rest of the text, cut with an ellipsis.
            QString rest = text.mid(line.textStart());
            // Separators in the remainder become spaces, so the elided last line reads as one
            // line.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            laid.lines << metrics.elidedText(rest, Qt::ElideRight, qMax(1, width));
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        // Trailing separators are chopped off, so the stored piece holds only the text to be
        // drawn.
        while (piece.endsWith(QChar::LineSeparator))
            piece.chop(1);
        laid.lines << piece;
    }
    layout.endLayout();
    // For example, 3 lines at a step of 21 give a height of 63.
    laid.height = int(laid.lines.size()) * lineStep(look, font);
    return laid;
}

int PaintedText::measure(const QString &text, const Look &look, const QWidget *fontSource, int width)
{
    return layoutText(text, look, homeFont(fontSource, look.size, look.weight, look.italic, look.letterSpacing), width).height;
}

void PaintedText::paint(QPainter &p, const QRect &rect, const QString &text, const Look &look, const QColor &color,
                        const QWidget *fontSource)
{
    const QFont font = homeFont(fontSource, look.size, look.weight, look.italic, look.letterSpacing);
    const Laid laid = layoutText(text, look, font, rect.width());
    const int step = lineStep(look, font);
    // Only the horizontal part of the alignment is kept. Each line is then centred vertically in
    // its own row.
    const int align = int(look.alignment & Qt::AlignHorizontal_Mask);
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(color);
    for (int i = 0; i < laid.lines.size(); ++i)
        p.drawText(QRect(rect.left(), rect.top() + i * step, rect.width(), step), align | Qt::AlignVCenter, laid.lines[i]);
    p.restore();
}

int PaintedText::lineCount(int width) const
{
    return int(layoutText(m_text, m_look, textFont(), width).lines.size());
}

int PaintedText::heightForWidth(int width) const
{
    return layoutText(m_text, m_look, textFont(), width).height;
}

QSize PaintedText::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    int widest = 0;
    for (const QString &line : m_text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // The width is one pixel more than the widest hard line, capped at 600. The height is the
    // wrapped height at that width.
    const int width = qMin(widest + 1, 600);
    return {width, heightForWidth(width)};
}

QSize PaintedText::minimumSizeHint() const
{
    // The minimum is one line's step, or 0 when there is no text.
    return {0, m_text.isEmpty() ? 0 : lineStep(m_look, textFont())};
}

void PaintedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), m_text, m_look, color(), this);
}

} // namespace home
