/*
 * Paints and drives a button that turns from a rounded bar into a circle showing a spinner, a
 * progress ring, a check mark or a cross. Two animations run it: m_narrowing moves a value between
 * 0 (full bar) and 1 (circle), which sets the bar's width, corner radius, clickable area and when
 * the label shows, and m_spin loops a phase for the spinner. setLook is the one place the look
 * changes. It clears any progress, starts narrowing or widening when the look crosses idle, and
 * restarts or stops the spinner. A tap can hold back triggered() until the narrowing ends.
 */
#include "packages/rounded_loading_button/rounded_loading_button.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Room around the bar for the focus ring, which is drawn there over what lies behind the
// button: on the bar it would stand out too little where the bar's colour is light.
constexpr int kRingRoom = 3;
} // namespace

RoundedLoadingButton::RoundedLoadingButton(Options options, QWidget *parent)
    : QAbstractButton(parent)
    , m_options(std::move(options))
{
    // The widget is larger than the bar by kRingRoom on each side, so the focus ring has room
    // outside the bar.
    setFixedSize(m_options.width + 2 * kRingRoom, m_options.height + 2 * kRingRoom);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_narrowing.setDuration(m_options.durationMs);
    m_narrowing.setStartValue(0.0);
    m_narrowing.setEndValue(0.0);
    m_narrowing.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_narrowing, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Fires only a trigger that onClicked held back, so that the handler runs once the circle has
    // formed.
    connect(&m_narrowing, &QVariantAnimation::finished, this, [this] {
        if (m_triggerAfterNarrowing) {
            m_triggerAfterNarrowing = false;
            emit triggered();
        }
    });
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(1.0);
    m_spin.setDuration(1000);
    // A loop count of -1 repeats the 0 to 1 phase with no end; updateSpin decides when it runs.
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, &RoundedLoadingButton::onClicked);
}

RoundedLoadingButton::~RoundedLoadingButton() = default;

void RoundedLoadingButton::onClicked()
{
    if (!m_options.animateOnTap) {
        emit triggered();
        return;
    }
    // A tap always shows progress first; the handler decides what comes next.
    if (m_state != ButtonState::loading)
        setLook(ButtonState::loading);
    // Coming from idle the narrowing has just started, so the trigger waits for it. Coming from
    // success or error the bar is already narrow, nothing animates, and the trigger fires at once.
    if (isAnimating())
        m_triggerAfterNarrowing = true;
    else
        emit triggered();
}

void RoundedLoadingButton::start()
{
    setLook(ButtonState::loading);
}

void RoundedLoadingButton::success()
{
    setLook(ButtonState::success);
}

void RoundedLoadingButton::error()
{
    setLook(ButtonState::error);
}

void RoundedLoadingButton::reset()
{
    m_triggerAfterNarrowing = false;
    setLook(ButtonState::idle);
}

void RoundedLoadingButton::setProgress(std::optional<double> fraction)
{
    // For example, 1.4 becomes 1.0. Two empty values also compare equal, so nothing is emitted for
    // them.
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    if (fraction == m_progress)
        return;
    m_progress = fraction;
    updateSpin();
    update();
    emit progressChanged(fraction);
}

void RoundedLoadingButton::setLook(ButtonState state)
{
    // Cleared on every call, even when the look stays the same.
    m_progress.reset();
    if (state == m_state) {
        update();
        return;
    }
    const bool wasNarrow = m_state != ButtonState::idle;
    const bool narrow = state != ButtonState::idle;
    m_state = state;
    // Only a move across idle changes the width. Loading to success, for example, keeps the
    // circle.
    if (wasNarrow != narrow) {
        // Starts from where a running animation stands, so a reset halfway through narrowing (say
        // at 0.4) widens from 0.4 with no jump.
        const double from = m_narrowing.state() == QAbstractAnimation::Running ? m_narrowing.currentValue().toDouble() : (wasNarrow ? 1.0 : 0.0);
        m_narrowing.stop();
        m_narrowing.setStartValue(from);
        m_narrowing.setEndValue(narrow ? 1.0 : 0.0);
        m_narrowing.start();
    }
    setAccessibleName(state == ButtonState::idle ? text() : QString());
    updateSpin();
    update();
    emit stateChanged(state);
}

void RoundedLoadingButton::updateSpin()
{
    // Spins only while it is seen, loading, and has no known share. A hidden button keeps no timer
    // running.
    const bool spinning = isVisible() && m_state == ButtonState::loading && !m_progress;
    // Checked first so that a running spinner keeps its phase and does not jump back to 0.
    if (spinning && m_spin.state() != QAbstractAnimation::Running)
        m_spin.start();
    else if (!spinning)
        m_spin.stop();
}

void RoundedLoadingButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    updateSpin();
}

void RoundedLoadingButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    updateSpin();
}

int RoundedLoadingButton::currentBarWidth() const
{
    const double t = m_narrowing.currentValue().isValid() ? m_narrowing.currentValue().toDouble() : 0.0;
    // With width 300, height 50 and t 0.5, this gives 300 − 250 × 0.5 = 175. At t 1 the width
    // equals the height, which makes a circle.
    return int(std::lround(m_options.width - (m_options.width - m_options.height) * t));
}

bool RoundedLoadingButton::hitButton(const QPoint &pos) const
{
    const int w = currentBarWidth();
    // Only the bar itself takes clicks. The ring room, and the space beside a narrowed circle, do
    // not.
    const QRect bar((width() - w) / 2, kRingRoom, w, m_options.height);
    return bar.contains(pos);
}

QColor RoundedLoadingButton::barColor() const
{
    const QColor base = m_options.color.isValid() ? m_options.color : palette().color(QPalette::Highlight);
    switch (m_state) {
    case ButtonState::success:
        return m_options.successColor.isValid() ? m_options.successColor : base;
    case ButtonState::error:
        // Error ignores the base colour. Success falls back to it.
        return m_options.errorColor;
    default:
        return base;
    }
}

void RoundedLoadingButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = m_narrowing.currentValue().isValid() ? m_narrowing.currentValue().toDouble() : 0.0;
    const int w = currentBarWidth();
    const QRectF bar((width() - w) / 2.0, kRingRoom, w, m_options.height);
    // The radius grows toward half the height and is capped there. With the defaults (radius 35,
    // height 50) the cap gives 25 at every t, so the bar is always a pill.
    const double radius = std::min<double>(m_options.borderRadius + (bar.height() / 2.0 - m_options.borderRadius) * t, bar.height() / 2.0);
    QColor fill = barColor();
    if (isDown())
        fill = fill.darker(112);
    if (!isEnabled())
        fill.setAlphaF(0.5f);
    QPainterPath path;
    path.addRoundedRect(bar, radius, radius);
    p.fillPath(path, fill);
    if (hasFocus() && m_state == ButtonState::idle) {
        // The focus: a ring of the text colour in the room around the bar, which stands out
        // from the page around the button.
        p.setPen(QPen(palette().color(QPalette::WindowText), 2));
        QPainterPath ring;
        // Set out 2 px from the bar with a 2 px pen, so the ring covers 1 to 3 px outside the bar
        // and stays inside the widget's 3 px room.
        ring.addRoundedRect(bar.adjusted(-kRingRoom + 1, -kRingRoom + 1, kRingRoom - 1, kRingRoom - 1), radius + kRingRoom - 1, radius + kRingRoom - 1);
        p.drawPath(ring);
    }

    const QPointF centre = bar.center();
    const QColor value = m_options.valueColor;
    switch (m_state) {
    case ButtonState::idle: {
        // Hidden while t is above 0.3, which covers most of the narrowing and widening, so the
        // label never overflows a shrinking bar.
        if (t > 0.3)
            break; // still widening: the label comes back once there is room
        QFont font = this->font();
        font.setPixelSize(m_options.labelSize);
        font.setWeight(QFont::Weight(m_options.labelWeight));
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const QString label = text();
        const double textWidth = label.isEmpty() ? 0 : metrics.horizontalAdvance(label);
        const bool hasIcon = !icon().isNull();
        const double gap = hasIcon && !label.isEmpty() ? 8 : 0;
        // Centres icon, gap and text as one group. An icon of 20, a gap of 8 and text 100 wide
        // give 128, starting 64 left of centre.
        const double total = (hasIcon ? m_options.iconSize : 0) + gap + textWidth;
        double x = centre.x() - total / 2;
        if (hasIcon) {
            const QRect iconBox(int(std::lround(x)), int(std::lround(centre.y() - m_options.iconSize / 2.0)), m_options.iconSize, m_options.iconSize);
            icon().paint(&p, iconBox);
            x += m_options.iconSize + gap;
        }
        if (!label.isEmpty()) {
            p.setPen(value);
            p.drawText(QRectF(x, bar.top(), textWidth + 1, bar.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        }
        break;
    }
    case ButtonState::loading: {
        const double s = m_options.spinnerSize;
        const QRectF ring(centre.x() - s / 2, centre.y() - s / 2, s, s);
        if (m_progress) {
            // A known share: a faint full ring, the part done drawn over it, the percentage inside.
            QColor faint = value;
            faint.setAlphaF(0.35f);
            p.setPen(QPen(faint, m_options.strokeWidth));
            p.drawEllipse(ring);
            p.setPen(QPen(value, m_options.strokeWidth, Qt::SolidLine, Qt::RoundCap));
            // Angles are in sixteenths of a degree. The arc starts at 12 o'clock, and the negative
            // span runs clockwise: 0.25 gives −1440, a quarter turn.
            p.drawArc(ring, 90 * 16, -int(std::lround(*m_progress * 360 * 16)));
            QFont font = this->font();
            // With the default spinner of 24, 24/3.4 gives 7, which is raised to the floor of 8.
            font.setPixelSize(std::max(8, int(s / 3.4)));
            font.setWeight(QFont::Bold);
            p.setFont(font);
            // Floored, so 0.999 shows 99% and 100% appears only at exactly 1.
            p.drawText(ring, Qt::AlignCenter, QStringLiteral("%1%").arg(int(std::floor(*m_progress * 100))));
        } else {
            const double phase = m_spin.currentValue().isValid() ? m_spin.currentValue().toDouble() : 0.0;
            p.setPen(QPen(value, m_options.strokeWidth, Qt::SolidLine, Qt::RoundCap));
            const int startAngle = int(-phase * 360 * 16);
            // The span swings from 60° at phase 0 and 1 to 260° at 0.5. Both ends match, so the
            // loop has no visible seam.
            const int span = int((60 + 200 * std::abs(std::sin(phase * std::numbers::pi))) * 16);
            p.drawArc(ring, startAngle, span);
        }
        break;
    }
    case ButtonState::success: {
        const double s = bar.height() * 0.45;
        p.setPen(QPen(value, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({centre + QPointF(-s * 0.45, 0), centre + QPointF(-s * 0.1, s * 0.35), centre + QPointF(s * 0.5, -s * 0.35)}));
        break;
    }
    case ButtonState::error: {
        // With a bar height of 50, each stroke reaches 9 px from the centre along both axes.
        const double s = bar.height() * 0.18;
        p.setPen(QPen(value, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(-s, -s), centre + QPointF(s, s));
        p.drawLine(centre + QPointF(s, -s), centre + QPointF(-s, s));
        break;
    }
    }
}
