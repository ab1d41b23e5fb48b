/*
 * Implements the square's painting and input. Its size is fixed at construction to sizeHint(), 26
 * by 26 pixels with the focus margin, and setSelected() repaints only when the state really
 * changes.
 */
#include "lib/settings/widgets/theme_square.h"

#include "lib/core/widgets/keyboard_focus.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ThemeSquare::ThemeSquare(QColor firstColor, QColor secondColor, bool selected, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_first(firstColor)
    , m_second(secondColor)
    , m_selected(selected)
    , m_onTap(std::move(onTap))
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ThemeSquare::setSelected(bool selected)
{
    // An unchanged state returns early, so a caller setting every square repaints only those that
    // change.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void ThemeSquare::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so that the two-pixel frame, centred on the path, ends at the square's
    // own edge.
    const QRectF box = QRectF(squareRect()).adjusted(1, 1, -1, -1);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, m_first);
    gradient.setColorAt(1, m_second);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter.fillPath(path, gradient);
    if (m_selected) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), kBorder));
        painter.drawPath(path);
    }
    // The ring takes the whole widget, with a radius of half its 26 pixels, so it is round.
    if (hasFocus())
        paintFocusRing(painter, this, QRectF(rect()), (kSize + 2 * kFocusMargin) / 2.0);
}

void ThemeSquare::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void ThemeSquare::keyPressEvent(QKeyEvent *event)
{
    // With no callback, activation keys pass on to QWidget like any other key, and clicks do
    // nothing.
    if (isActivationKey(event) && m_onTap)
        m_onTap();
    else
        QWidget::keyPressEvent(event);
}
