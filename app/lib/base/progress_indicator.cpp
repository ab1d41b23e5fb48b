/*
 * Draws a 270-degree arc in the Highlight colour that turns once every kTurnMs. A looping
 * QVariantAnimation feeds the angle and asks for a repaint on each step, and it runs only while
 * the widget is shown, so a hidden spinner costs no timer.
 */
#include "lib/base/progress_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

ProgressIndicator::ProgressIndicator(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("progressIndicator"));
    setFixedSize(kDiameter, kDiameter);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(kTurnMs);
    // -1 loops without end until hideEvent stops it.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
}

bool ProgressIndicator::isSpinning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void ProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // start() restarts from angle 0 on each show.
    m_turn->start();
}

void ProgressIndicator::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void ProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Inset by 3 on each side so the 4-wide pen with round caps stays inside the 36 square; the
    // start angle is negated so the arc turns clockwise as the angle grows.
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Qt counts angles in sixteenths of a degree, anticlockwise.
    painter.drawArc(circle, int(-m_angle * 16), 270 * 16);
}
