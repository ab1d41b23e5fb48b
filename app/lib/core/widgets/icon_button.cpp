#include "lib/core/widgets/icon_button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kIconSize = 16;
constexpr int kLabelSize = 12;
constexpr int kHeight = 36;
constexpr int kPaddingX = 14;
constexpr int kGap = 8;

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
    setFixedSize(side, side);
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
    update();
}

void RoundIconButton::setIconColour(std::optional<QColor> colour)
{
    m_iconColour = colour;
    update();
}

QSize RoundIconButton::sizeHint() const
{
    return {m_side, m_side};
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
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor icon = m_iconColour.value_or(palette().color(QPalette::WindowText));
    if (m_fill) {
        QColor fill = palette().color(*m_fill);
        if (isDown())
            fill = fill.darker(115);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        if (!m_iconColour)
            icon = palette().color(m_onFill);
    } else if (m_hovered || isDown() || hasFocus()) {
        QColor shade = palette().color(QPalette::WindowText);
        shade.setAlphaF(isDown() ? 0.22f : 0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawEllipse(circle);
    }
    if (hasFocus() && m_fill) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    if (!isEnabled())
        icon.setAlphaF(0.4f);
    if (m_painter) {
        const double side = m_iconSize;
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
    fill.setAlphaF(float(fill.alphaF() * m_opacity));
    if (isDown())
        fill = fill.darker(115);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A soft shadow under the raised button.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(box.translated(0, 1.5), box.height() / 2, box.height() / 2);
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor foreground = palette().color(m_background == QPalette::Button ? QPalette::ButtonText : QPalette::HighlightedText);
    if (hasFocus()) {
        p.setPen(QPen(foreground, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), box.height() / 2 - 2, box.height() / 2 - 2);
    }
    const QFont font = labelFont(this);
    const QFontMetrics metrics(font);
    const int room = width() - 2 * kPaddingX - kIconSize - kGap;
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(0, room));
    const int contentWidth = kIconSize + kGap + metrics.horizontalAdvance(shown);
    const double left = (width() - contentWidth) / 2.0;
    if (m_painter)
        m_painter(p, foreground, QRectF(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize));
    p.setFont(font);
    p.setPen(foreground);
    p.drawText(QRectF(left + kIconSize + kGap, 0, contentWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}
