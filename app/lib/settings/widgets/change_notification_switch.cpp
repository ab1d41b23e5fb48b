/*
 * Draws and drives the notification switch. A click or an activation key toggles: the callback
 * gets the new value before it is stored, then m_position is animated from wherever the knob
 * stands towards 0 or 1. paintEvent reads m_position both for the knob's place and for the
 * cross-fade of the two knob bells, so a slide stopped midway carries on from there.
 */
#include "lib/settings/widgets/change_notification_switch.h"

#include "engine/engine.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "packages/icons/tinted_svg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVariantAnimation>

namespace {

// Each renderer is a child of the given parent, here the switch, so it is freed with it.
QSvgRenderer *icon(const char *name, QObject *parent)
{
    return new QSvgRenderer(engine::Engine::instance()->assetPath(QStringLiteral("images/setting_icon/svg/") + QLatin1String(name)), parent);
}

} // namespace

ChangeNotificationSwitch::ChangeNotificationSwitch(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_position(value ? 1.0 : 0.0)
    , m_onChanged(std::move(onChanged))
    , m_slide(new QVariantAnimation(this))
    , m_bellOff(icon("notification_outlined_disabled.svg", this))
    , m_bellOn(icon("notification_outlined_enabled.svg", this))
    , m_knobOn(icon("notification_enabled.svg", this))
    , m_knobOff(icon("notification_disabled.svg", this))
{
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toDouble();
        update();
    });
}

void ChangeNotificationSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts only on a release inside the widget, so letting go outside cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void ChangeNotificationSwitch::keyPressEvent(QKeyEvent *event)
{
    if (isActivationKey(event))
        toggle();
    else
        QWidget::keyPressEvent(event);
}

void ChangeNotificationSwitch::toggle()
{
    // The callback sees the value about to be set while value() still returns the old one.
    const bool next = !m_value;
    if (m_onChanged)
        m_onChanged(next);
    m_value = next;
    // Stopping first and starting from the current position lets a second click mid-slide reverse
    // smoothly.
    m_slide->stop();
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(next ? 1.0 : 0.0);
    m_slide->start();
}

void ChangeNotificationSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = devicePixelRatioF();
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 24, 24);
    painter.fillPath(track, palette().color(QPalette::Mid));

    const QColor text = palette().color(QPalette::WindowText);
    const int bell = 20;
    const int y = (height() - bell) / 2;
    // Fixed bells 8 in from each end, both in the text colour.
    painter.drawPixmap(8, y, tintedSvg(*m_bellOff, bell, text, dpr));
    painter.drawPixmap(width() - 8 - bell, y, tintedSvg(*m_bellOn, bell, text, dpr));

    // Knob travel: margin (40 - 28) / 2 = 6, so x runs from 6 to 80 - 28 - 6 = 46, and halfway is
    // 26.
    const qreal margin = (height() - kKnob) / 2.0;
    const qreal x = margin + m_position * (width() - kKnob - 2 * margin);
    const QRectF knob(x, margin, kKnob, kKnob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    const QRectF inner(knob.center() - QPointF(bell / 2.0, bell / 2.0), QSizeF(bell, bell));
    // The knob's bell changes by cross-fading with the slide.
    painter.setOpacity(m_position);
    m_knobOn->render(&painter, inner);
    painter.setOpacity(1.0 - m_position);
    m_knobOff->render(&painter, inner);
    painter.setOpacity(1.0);
    if (hasFocus())
        paintFocusRing(painter, this, QRectF(rect()), 24);
}
