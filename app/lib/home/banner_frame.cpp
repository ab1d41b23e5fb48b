/*
 * Gives the two banners their shared base: a card frame whose content is clipped to the rounded
 * corners, an entrance clock, and the tap and long-press gestures. The clock starts on the
 * widget's first show. A QVariantAnimation only repaints until kEntranceMs, and subclasses read
 * elapsed() and map it through progress() to time their own effects. A press turns into at most
 * one signal: a long press when the single-shot timer fires first, otherwise a tap on release
 * inside the frame; cancelGesture suppresses both.
 */
#include "lib/home/banner_frame.h"

#include "engine/engine.h"
#include "packages/localization/localization.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QPixmapCache>

namespace home {

// Example: elapsed 900, delay 800, duration 300 gives 100 / 300 ≈ 0.33. Before the delay the ratio
// is negative and clamps to 0, and past the end it clamps to 1.
double progress(int elapsed, int delay, int duration)
{
    // With no duration the effect jumps straight from 0 to 1 at the delay.
    if (duration <= 0)
        return elapsed >= delay ? 1.0 : 0.0;
    return qBound(0.0, double(elapsed - delay) / duration, 1.0);
}

QPixmap assetPixmap(const QString &asset)
{
    QPixmap pixmap;
    // The asset name is the cache key. A missing picture is never inserted, so each later call
    // loads it again and warns again.
    if (!QPixmapCache::find(asset, &pixmap)) {
        pixmap = QPixmap(engine::Engine::instance()->assetPath(asset));
        if (pixmap.isNull())
            qWarning().noquote() << "picture not found:" << asset;
        else
            QPixmapCache::insert(asset, pixmap);
    }
    return pixmap;
}

BannerFrame::BannerFrame(QWidget *parent)
    : QWidget(parent)
{
    // The frame, which is the contents rect, is inset by half the shadow margin on each side, and
    // the fixed height adds the whole margin to kHeight.
    const int m = kShadowMargin / 2;
    setContentsMargins(m, m, m, m);
    setFixedHeight(kHeight + kShadowMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The animation's value is never read; it only repaints each frame, while elapsed() reads
    // m_clock.
    m_tick.setStartValue(0);
    m_tick.setEndValue(kEntranceMs);
    m_tick.setDuration(kEntranceMs);
    connect(&m_tick, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_tick, &QVariantAnimation::finished, this, [this] {
        m_finished = true;
        update();
    });
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    // The timer counts only if the press is still held. Clearing m_pressed here makes the
    // following release emit no tap.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed)
            return;
        m_pressed = false;
        Q_EMIT longPressed();
    });
}

int BannerFrame::elapsed() const
{
    // Once finished, elapsed() stays at kEntranceMs, so every progress value ends at 1; before the
    // first show it is 0.
    if (m_finished)
        return kEntranceMs;
    if (!m_started)
        return 0;
    return int(qMin<qint64>(m_clock.elapsed(), kEntranceMs));
}

void BannerFrame::finishEntrance()
{
    // stop() does not emit finished, so the flag is set here directly.
    m_tick.stop();
    m_finished = true;
    update();
}

void BannerFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the entrance; hiding and showing again does not replay it.
    if (!m_started) {
        m_started = true;
        m_clock.start();
        m_tick.start();
    }
}

void BannerFrame::cancelGesture()
{
    m_pressed = false;
    m_longPress.stop();
}

void BannerFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        if (m_longPressEnabled)
            m_longPress.start();
    }
    event->accept();
}

void BannerFrame::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress.stop();
    // A tap needs the left button, a press not cancelled or taken by a long press, and a release
    // inside the frame. Releasing outside the frame ends the press with no tap.
    if (event->button() == Qt::LeftButton && m_pressed && frameRect().contains(event->position().toPoint())) {
        m_pressed = false;
        Q_EMIT tapped(event->position().toPoint());
    }
    m_pressed = false;
    event->accept();
}

void BannerFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect frame = frameRect();
    // The frame is painted before the clip is set, so its shadow in the margin is not cut off.
    paintCardFrame(p, QRectF(frame), this, kRadius);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(frame), kRadius, kRadius);
    p.save();
    p.setClipPath(clip);
    paintContent(p, frame);
    p.restore();
}

QSize BannerFrame::pillSize() const
{
    const QFontMetrics metrics(homeFont(this, 12, 600));
    // The pill is the label's advance plus 28 wide, and the line height plus 12 high.
    return {metrics.horizontalAdvance(localization::tr(QStringLiteral("knowMore"))) + 28, metrics.height() + 12};
}

QRect BannerFrame::paintPill(QPainter &p, QPoint topLeft, double opacity) const
{
    const QRect pill(topLeft, pillSize());
    p.save();
    p.setOpacity(opacity);
    QPainterPath path;
    path.addRoundedRect(QRectF(pill), 20, 20);
    p.fillPath(path, primaryColor(this));
    p.setFont(homeFont(this, 12, 600));
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, localization::tr(QStringLiteral("knowMore")));
    p.restore();
    return pill;
}

void BannerFrame::paintSweep(QPainter &p, const QRectF &target, double t, const QPainterPath &clip)
{
    // At t = 0 or t = 1 the band lies fully outside the target, so nothing is drawn.
    if (t <= 0.0 || t >= 1.0)
        return;
    const double band = target.width() * 0.3;
    // The band's left edge travels from one band-width before the target to its right edge.
    // Example: width 200 gives a band of 60, and at t = 0.5 x = left − 60 + 260 × 0.5 = left + 70.
    const double x = target.left() - band + (target.width() + band) * t;
    QLinearGradient gradient(QPointF(x, 0), QPointF(x + band, 0));
    gradient.setColorAt(0.0, QColor(255, 255, 255, 0));
    gradient.setColorAt(0.5, QColor(255, 255, 255, 61));
    gradient.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.save();
    // IntersectClip keeps the frame clip that paintEvent already set.
    p.setClipPath(clip, Qt::IntersectClip);
    p.fillRect(QRectF(x, target.top(), band, target.height()), gradient);
    p.restore();
}

} // namespace home
