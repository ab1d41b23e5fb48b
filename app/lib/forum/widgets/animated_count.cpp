/*
 * Shows a count beside an icon and emits clicked on a left-button release inside it. When the
 * value changes, the old number rolls up and out while the new one rises from below, eased with
 * OutCubic over kRollMs. sizeHint reserves room for the wider of the old and new numbers, so the
 * width does not jump during the roll. paintEvent splits the width the same way: digits, a 4-pixel
 * gap, the icon square, then 2 spare pixels.
 */
#include "lib/forum/widgets/animated_count.h"

#include "lib/core/theme/theme_style.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

AnimatedCount::AnimatedCount(qint64 value, ForumIcon icon, int size, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_previous(value)
    , m_icon(icon)
    , m_size(size)
{
    setCursor(Qt::PointingHandCursor);
    m_roll.setDuration(kRollMs);
    m_roll.setStartValue(0.0);
    m_roll.setEndValue(1.0);
    m_roll.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_roll, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont AnimatedCount::font() const
{
    QFont f(kAppFontFamily);
    f.setPixelSize(m_size);
    return f;
}

void AnimatedCount::setValue(qint64 value)
{
    // An unchanged value neither animates nor changes m_previous.
    if (value == m_value)
        return;
    // The previous value is kept both for the roll and for sizing.
    m_previous = m_value;
    m_value = value;
    // The number of digits may change, so the layout is asked to remeasure.
    updateGeometry();
    // Stopping first restarts the roll from 0 even when one is already running.
    m_roll.stop();
    m_roll.start();
}

void AnimatedCount::setLook(ForumIcon icon, const QColor &color)
{
    m_icon = icon;
    m_color = color;
    update();
}

QSize AnimatedCount::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int digits = std::max(metrics.horizontalAdvance(QString::number(m_value)), metrics.horizontalAdvance(QString::number(m_previous)));
    // With m_size 16 and digits 20 pixels wide, the hint is 42 pixels wide; the height is the
    // taller of the text line and the icon, plus 2.
    return {digits + 4 + m_size + 2, std::max(metrics.height(), m_size) + 2};
}

void AnimatedCount::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    p.setPen(m_color);
    const QFontMetrics metrics(font());
    // The text width is derived from the actual width, so the icon stays at the right edge
    // whatever width the layout grants.
    const int digits = width() - 4 - m_size - 2;
    const QRect text(0, 0, digits, height());
    if (isRolling()) {
        // The old value rolls up and out while the new one comes in from below.
        const double t = m_roll.currentValue().toDouble();
        // The shift grows with the eased progress: with a height of 20, t = 0.5 moves the old
        // number up 10 pixels and the new one to 10 pixels below its place.
        const int shift = int(height() * t);
        // Clipping to the text box keeps the moving numbers from spilling over the icon.
        p.setClipRect(text);
        p.drawText(text.translated(0, -shift), Qt::AlignRight | Qt::AlignVCenter, QString::number(m_previous));
        p.drawText(text.translated(0, height() - shift), Qt::AlignRight | Qt::AlignVCenter, QString::number(m_value));
        p.setClipping(false);
    } else {
        p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QString::number(m_value));
    }
    paintForumIcon(p, m_icon, m_color, QRectF(digits + 4, (height() - m_size) / 2.0, m_size, m_size));
}

void AnimatedCount::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press stops it from reaching the parent widget.
    event->accept();
}

void AnimatedCount::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget emits nothing, so dragging away cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}
