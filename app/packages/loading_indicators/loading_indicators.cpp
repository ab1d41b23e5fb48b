/*
 * Two painted loading widgets, each owning a QVariantAnimation that loops from 0 to 1. Every value
 * change schedules a repaint, and paintEvent places the shapes from the current value. Showing a
 * widget starts its animation and hiding it stops it, so hidden indicators do no work. loadingRow
 * puts a 30-pixel dots widget centred in a row with 8-pixel margins.
 */
#include "packages/loading_indicators/loading_indicators.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// A loop count of -1 repeats until stopped. The connection's context is target, so it ends when
// the widget is destroyed.
void loopForever(QVariantAnimation &animation, int milliseconds, QWidget *target)
{
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(milliseconds);
    animation.setLoopCount(-1);
    QObject::connect(&animation, &QVariantAnimation::valueChanged, target, [target] { target->update(); });
}

} // namespace

FourRotatingDots::FourRotatingDots(int size, QWidget *parent, QColor color)
    : QWidget(parent)
    , m_size(size)
    , m_color(color)
{
    setObjectName(QStringLiteral("fourRotatingDots"));
    setFixedSize(size, size);
    loopForever(m_animation, 1200, this);
}

void FourRotatingDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // An invalid colour, the constructor's default, falls back to the palette's Highlight colour.
    const QColor color = m_color.isValid() ? m_color : palette().color(QPalette::Highlight);
    const double t = m_animation.currentValue().toDouble();
    const QPointF centre = QRectF(rect()).center();
    // The dots circle the centre; their orbit breathes in and out once per turn.
    const double orbit = m_size * (0.24 + 0.10 * std::sin(t * 2 * std::numbers::pi));
    const double radius = m_size * 0.11;
    for (int i = 0; i < 4; ++i) {
        // The dots are a quarter turn apart, and the group turns once per 1200 ms loop.
        const double angle = (t + i / 4.0) * 2 * std::numbers::pi;
        QColor c = color;
        // The alphas are 0.55, 0.70, 0.85 and 1.0, so the dots fade towards one end.
        c.setAlphaF(0.55f + 0.15f * float(i));
        p.setBrush(c);
        p.drawEllipse(centre + QPointF(std::cos(angle) * orbit, std::sin(angle) * orbit), radius, radius);
    }
}

void FourRotatingDots::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation.start();
}

void FourRotatingDots::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation.stop();
}

ProgressSpinner::ProgressSpinner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("progressSpinner"));
    setFixedSize(40, 40);
    loopForever(m_animation, 1000, this);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const double t = m_animation.currentValue().toDouble();
    // Qt angles run counter-clockwise in sixteenths of a degree, so the negative start turns the
    // arc clockwise, one full turn per second.
    const int start = int(-t * 360 * 16);
    // The span grows from 60 degrees to 260 at t = 0.5 and shrinks back to 60 by the end of the
    // loop.
    const int span = int((60 + 200 * std::abs(std::sin(t * std::numbers::pi))) * 16);
    // The inset of 4 keeps the 4-pixel pen inside the fixed 40x40 widget.
    p.drawArc(QRectF(rect()).adjusted(4, 4, -4, -4), start, span);
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation.start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation.stop();
}

QWidget *loadingRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("loadingRow"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new FourRotatingDots(30, row), 0, Qt::AlignCenter);
    return row;
}
