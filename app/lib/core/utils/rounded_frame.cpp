/*
 * Paints a rounded rectangle in one palette role, with either all four corners rounded or only the
 * top two.
 */
#include "lib/core/utils/rounded_frame.h"

#include <QPainter>
#include <QPainterPath>

RoundedFrame::RoundedFrame(int radius, QPalette::ColorRole role, Corners corners, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_role(role)
    , m_corners(corners)
{
}

void RoundedFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Background filling is turned off on every show, so the square area outside the rounded shape
    // is left unpainted.
    setAutoFillBackground(false);
}

void RoundedFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF shape(rect());
    if (m_corners == Corners::top)
        shape.adjust(0, 0, 0, m_radius); // the bottom corners fall outside
    QPainterPath path;
    path.addRoundedRect(shape, m_radius, m_radius);
    p.fillPath(path, palette().color(m_role));
}
