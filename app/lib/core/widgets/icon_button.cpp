/*
 * Implements two hand-painted buttons. RoundIconButton draws a circle, either filled with an
 * optional shadow or shaded under the mouse, and calls its Painter to draw the icon in a centred
 * square. IconLabelButton draws a raised pill holding an icon and a label elided to fit. Both keep
 * kRoom free around their shape for the focus ring and derive their sizes from the constants
 * below. Setters store the new state and repaint; setFill also resizes the button.
 */
#include "lib/core/widgets/icon_button.h"

#include "lib/core/widgets/keyboard_focus.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kIconSize = 16;
constexpr int kLabelSize = 12;
// The raised pill is 34 high; around it the room of the focus ring.
constexpr int kRoom = int(kFocusRingRoom);
// paintEvent shrinks the rect by kRoom on each side, leaving the pill exactly 34 high.
constexpr int kHeight = 34 + 2 * kRoom;
constexpr int kPaddingX = 14 + kRoom;
constexpr int kGap = 8;

// A filled button is as large as its fill and the ring's room around it (the fill
// itself was the button's square less a pixel on each side).
int filledSide(int side)
{
    // E.g. side 56 gives 54 + 2 * kRoom; inset by kRoom in paintEvent, the circle is 54 across.
    return side - 2 + 2 * kRoom;
}

QFont labelFont(const QWidget *widget)
{
    QFont f = widget->font();
    f.setPixelSize(kLabelSize);
    f.setWeight(QFont::Medium);
    return f;
}
} // namespace

RoundIconButton::RoundIconButton(Painter painter, int iconSize, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_painter(std::move(painter))
    , m_iconSize(iconSize)
    , m_side(side)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Unfilled, the button is exactly its side; setFill may enlarge it.
    setFixedSize(side, side);
}

RoundIconButton *RoundIconButton::floating(Painter icon, QWidget *parent)
{
    // A 24 px icon on a 56 px highlight circle with a white icon and a shadow.
    auto *button = new RoundIconButton(std::move(icon), 24, 56, parent);
    button->setFill(QPalette::Highlight);
    button->setIconColour(QColor(Qt::white));
    button->setShadow(true);
    return button;
}

void RoundIconButton::setPainter(Painter painter)
{
    m_painter = std::move(painter);
    update();
}

void RoundIconButton::setFill(std::optional<QPalette::ColorRole> role, QPalette::ColorRole onFill)
{
    m_fill = role;
    m_onFill = onFill;
    // Removing the fill shrinks the button back to its plain side.
    const int side = role ? filledSide(m_side) : m_side;
    setFixedSize(side, side);
    update();
}

void RoundIconButton::setShadow(bool shadow)
{
    m_shadow = shadow;
    update();
}

void RoundIconButton::setIconColour(std::optional<QColor> colour)
{
    m_iconColour = colour;
    update();
}

QSize RoundIconButton::sizeHint() const
{
    const int side = m_fill ? filledSide(m_side) : m_side;
    return {side, side};
}

void RoundIconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundIconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RoundIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A filled button's circle leaves the ring's room around it (its shadow lies in it).
    const QRectF circle = m_fill ? QRectF(rect()).adjusted(kRoom, kRoom, -kRoom, -kRoom) : QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor icon = m_iconColour.value_or(palette().color(QPalette::WindowText));
    if (m_fill) {
        if (m_shadow) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 55));
            // The same circle shifted 2 px down and drawn first, so only its lower rim shows
            // beneath the fill.
            p.drawEllipse(circle.translated(0, 2));
        }
        QColor fill = palette().color(*m_fill);
        if (isDown())
            fill = fill.darker(115);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        if (!m_iconColour)
            icon = palette().color(m_onFill);
        if (hasFocus())
            paintFocusRingAround(p, this, circle, circle.width() / 2);
    } else {
        // Under the mouse or pressed, a shade; with the focus, the ring alone.
        if (m_hovered || isDown()) {
            QColor shade = palette().color(QPalette::WindowText);
            shade.setAlphaF(isDown() ? 0.22f : 0.12f);
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawEllipse(circle);
        }
        if (hasFocus())
            paintFocusRing(p, this, QRectF(rect()), width() / 2.0);
    }
    if (!isEnabled())
        icon.setAlphaF(0.4f);
    if (m_painter) {
        const double side = m_iconSize;
        // E.g. a 24 px icon in a 56 px widget starts 16 px in on each axis.
        m_painter(p, icon, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
    }
}

IconLabelButton::IconLabelButton(RoundIconButton::Painter painter, QString label, QWidget *parent)
    : QAbstractButton(parent)
    , m_painter(std::move(painter))
{
    setText(std::move(label));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Vertically fixed at kHeight from sizeHint; horizontally it may grow or shrink.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void IconLabelButton::setPainter(RoundIconButton::Painter painter)
{
    m_painter = std::move(painter);
    update();
}

void IconLabelButton::setBackground(QPalette::ColorRole role, double opacity)
{
    m_background = role;
    m_opacity = opacity;
    update();
}

QSize IconLabelButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont(this));
    // A little slack: the advance is rounded and the label would lose its last letter.
    return {2 * kPaddingX + kIconSize + kGap + metrics.horizontalAdvance(text()) + 4, kHeight};
}

QSize IconLabelButton::minimumSizeHint() const
{
    // The label is cut with an ellipsis rather than pushing the row wider.
    return {2 * kPaddingX + kIconSize + kGap + 24, kHeight};
}

void IconLabelButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The theme's font arrives through the style sheet after the first layout.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

void IconLabelButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(m_background);
    // The opacity scales the role colour's own alpha, e.g. 1.0 at 0.5 gives 0.5.
    fill.setAlphaF(float(fill.alphaF() * m_opacity));
    if (isDown())
        fill = fill.darker(115);
    const QRectF box = QRectF(rect()).adjusted(kRoom, kRoom, -kRoom, -kRoom);
    // A soft shadow under the raised button.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // A corner radius of half the height turns the box into a pill.
    p.drawRoundedRect(box.translated(0, 1.5), box.height() / 2, box.height() / 2);
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // Only the Button role gets ButtonText; every other background role gets HighlightedText.
    const QColor foreground = palette().color(m_background == QPalette::Button ? QPalette::ButtonText : QPalette::HighlightedText);
    if (hasFocus())
        paintFocusRingAround(p, this, box, box.height() / 2);
    const QFont font = labelFont(this);
    const QFontMetrics metrics(font);
    const int room = width() - 2 * kPaddingX - kIconSize - kGap;
    // The floor of zero covers widgets narrower than padding, icon and gap together.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(0, room));
    const int contentWidth = kIconSize + kGap + metrics.horizontalAdvance(shown);
    // Icon and label are centred as one group, so a short label leaves equal space on both sides.
    const double left = (width() - contentWidth) / 2.0;
    if (m_painter)
        m_painter(p, foreground, QRectF(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize));
    p.setFont(font);
    p.setPen(foreground);
    // The rectangle starts after the icon and gap; left alignment keeps the text there even though
    // the width overshoots.
    p.drawText(QRectF(left + kIconSize + kGap, 0, contentWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}
