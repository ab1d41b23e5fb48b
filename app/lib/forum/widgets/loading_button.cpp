/*
 * Paints the send button in its four states and drives its loading arc. setState starts or stops a
 * looping 0 to 360 animation, and each step of it repaints. paintEvent reads the animation's
 * current value as the arc's start angle. In the wide look the state picks the pill's fill and the
 * icon is white; in the icon look the state picks the icon's own colour. The focus ring is painted
 * last.
 */
#include "lib/forum/widgets/loading_button.h"

#include "lib/core/widgets/keyboard_focus.h"
#include "packages/icons/forum_icons.h"

#include <QPainter>
#include <QPainterPath>

LoadingButton::LoadingButton(Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    // Tab focus only, so a mouse click does not take focus and the ring shows only when the
    // keyboard is used.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    // A loop count of -1 repeats forever, one turn per 900 ms, until setState leaves Loading.
    m_spin.setLoopCount(-1);
    // qOverload picks the no-argument update() among QWidget's overloads, so every value change
    // repaints the arc.
    connect(&m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The wide look is pinned to its hint, which is the pill plus focus-ring room on each side;
    // the icon look keeps 40 by 40 only as a hint.
    if (look == Look::Wide)
        setFixedSize(sizeHint());
}

void LoadingButton::setState(State state)
{
    // Setting the same state again neither restarts the spin nor emits stateChanged.
    if (state == m_state)
        return;
    m_state = state;
    if (state == State::Loading)
        m_spin.start();
    else
        m_spin.stop();
    update();
    emit stateChanged(state);
}

QSize LoadingButton::sizeHint() const
{
    // The wide button's pill (300 by 50) with the focus ring's room around it.
    const int room = 2 * int(kFocusRingRoom);
    return m_look == Look::Wide ? QSize(300 + room, 50 + room) : QSize(40, 40);
}

void LoadingButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Highlight);
    QColor ink = primary;
    // The pill is inset by kFocusRingRoom on every side, so the ring drawn around it stays inside
    // the widget.
    const QRectF pill = QRectF(rect()).adjusted(kFocusRingRoom, kFocusRingRoom, -kFocusRingRoom, -kFocusRingRoom);
    if (m_look == Look::Wide) {
        QColor fill = primary;
        if (m_state == State::Success)
            fill = kSuccessGreen;
        else if (m_state == State::Error)
            fill = Qt::red;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // A corner radius of 35 is more than half of the 50 height, and Qt caps it there, so both
        // ends are full half circles.
        p.drawRoundedRect(pill, 35, 35);
        ink = Qt::white;
    } else if (m_state == State::Success) {
        ink = kSuccessGreen;
    } else if (m_state == State::Error) {
        ink = Qt::red;
    }
    const int side = m_look == Look::Wide ? 24 : 22;
    // The icon or arc gets a centred square, 24 px in the wide look and 22 px in the icon look.
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    switch (m_state) {
    case State::Idle:
        paintForumIcon(p, ForumIcon::Send, ink, square);
        break;
    case State::Loading: {
        QPen pen(ink, 2.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF arc = square.adjusted(3, 3, -3, -3);
        // Qt angles are in sixteenths of a degree and run counter-clockwise, so negating the value
        // turns the arc clockwise. The 270 degree span leaves a quarter gap. At value 90 the start
        // is -1440, which is six o'clock.
        p.drawArc(arc, int(-m_spin.currentValue().toDouble() * 16), 270 * 16);
        break;
    }
    case State::Success:
        paintForumIcon(p, ForumIcon::Check, ink, square);
        break;
    case State::Error:
        paintForumIcon(p, ForumIcon::Cross, ink, square);
        break;
    }
    // The wide ring hugs the pill with a radius of half its height; the icon ring circles the
    // whole widget.
    if (hasFocus() && m_look == Look::Wide)
        paintFocusRingAround(p, this, pill, pill.height() / 2);
    else if (hasFocus())
        paintFocusRing(p, this, QRectF(rect()), width() / 2.0);
}
