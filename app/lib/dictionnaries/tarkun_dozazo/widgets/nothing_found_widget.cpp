/*
 * Shows an empty result: a looping drawing of a magnifying glass over a blank page, above the
 * wrapped translated text. The drawing's timer only asks for a repaint every 34 ms. Each paint
 * takes its phase from a clock that never stops, modulo 2400 ms, so the picture follows real time
 * whatever ticks were missed. The timer starts on show and at any paint while visible, and stops
 * on hide or when a tick finds the drawing out of sight.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"

#include "packages/localization/localization.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

_NothingFoundAnimation::_NothingFoundAnimation(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nothingFoundAnimation"));
    // The size is fixed at 96 by 80 because the drawing uses absolute coordinates inside that box.
    setFixedSize(sizeHint());
    m_frames.setInterval(kFrameMs);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &_NothingFoundAnimation::nextFrame);
    // The clock is started only once, so after a pause the drawing resumes at the current time's
    // phase, not where it stopped.
    m_clock.start();
}

bool _NothingFoundAnimation::canBeSeen() const
{
    const QWidget *top = window();
    const QWindow *handle = top ? top->windowHandle() : nullptr;
    return isVisible() && handle && handle->isExposed() && !top->isMinimized() && !visibleRegion().isEmpty();
}

void _NothingFoundAnimation::nextFrame()
{
    // Out of sight, nothing is drawn and the timer rests; a paint (shown again, scrolled
    // back, uncovered) starts it anew.
    if (!canBeSeen()) {
        m_frames.stop();
        return;
    }
    update();
}

void _NothingFoundAnimation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor primary = palette().color(QPalette::Highlight);
    // This is how a drawing stopped by nextFrame starts again.
    if (!m_frames.isActive() && isVisible())
        m_frames.start();
    // For example, 3000 ms elapsed gives t = 600/2400 = 0.25 and turn = π/2, so the lens sits at
    // (62, 36).
    const double t = double(m_clock.elapsed() % kLoopMs) / kLoopMs;
    const double turn = t * 2 * std::numbers::pi;

    // An empty page with faint lines.
    QColor paper = ink;
    paper.setAlphaF(0.08f);
    QColor lines = ink;
    lines.setAlphaF(0.18f);
    const QRectF page(22, 8, 46, 62);
    p.setPen(QPen(lines, 1.5));
    p.setBrush(paper);
    p.drawRoundedRect(page, 6, 6);
    for (int i = 0; i < 4; ++i) {
        const double y = page.top() + 14 + i * 11;
        p.drawLine(QPointF(page.left() + 9, y), QPointF(page.right() - (i % 2 ? 16 : 9), y));
    }

    // The glass wanders over the page in a slow figure of eight, its lens glinting.
    const QPointF lens(48 + 14 * std::sin(turn), 36 + 8 * std::sin(2 * turn));
    const double r = 13;
    QColor glass = primary;
    glass.setAlphaF(0.18f);
    p.setBrush(glass);
    p.setPen(QPen(primary, 4));
    p.drawEllipse(lens, r, r);
    // An offset of 0.72 r along each axis is about 1.02 r along the diagonal, so the handle starts
    // at the ring.
    const QPointF handleFrom = lens + QPointF(r * 0.72, r * 0.72);
    p.setPen(QPen(primary, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handleFrom, handleFrom + QPointF(12, 12));
    QColor glint = Qt::white;
    // The alpha swings between 0 and 0.7, twice per loop.
    glint.setAlphaF(float(0.35 + 0.35 * std::sin(turn * 2)));
    p.setPen(QPen(glint, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(lens.x() - r + 4, lens.y() - r + 4, 2 * r - 8, 2 * r - 8), 100 * 16, 60 * 16);

    // A question mark rising from the page and fading.
    QColor mark = ink;
    mark.setAlphaF(float(0.6 * (1.0 - t)));
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(mark);
    // Over one loop the mark rises from y 30 to 12 while its alpha falls from 0.6 to 0.
    p.drawText(QPointF(72, 30 - 18 * t), QStringLiteral("?"));
}

void _NothingFoundAnimation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_frames.start();
}

void _NothingFoundAnimation::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

NothingFoundWidget::NothingFoundWidget(QWidget *parent)
    : QWidget(parent)
    , m_animation(new _NothingFoundAnimation(this))
    , m_label(new QLabel(localization::tr(QStringLiteral("nothingFound")), this))
{
    setObjectName(QStringLiteral("nothingFound"));
    m_label->setObjectName(QStringLiteral("nothingFoundText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the drawing and the text centred vertically.
    layout->addStretch(1);
    auto *animationBox = new QVBoxLayout;
    animationBox->setContentsMargins(8, 8, 8, 8);
    animationBox->addWidget(m_animation, 0, Qt::AlignHCenter);
    layout->addLayout(animationBox);
    layout->addWidget(m_label);
    layout->addStretch(1);
}
