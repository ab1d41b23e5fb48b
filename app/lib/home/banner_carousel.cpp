/*
 * Pages a row of banners sideways. With one banner it simply shows that banner. With more, each
 * banner sits in a pager at x = (i - position) × width, and the carousel filters the banners'
 * mouse events to drag that fractional position. On release, settleTo animates the position to a
 * whole page over 250 ms and moves the active dot. Each _DotIndicator animates between a faint 6
 * px dot and an opaque 20 px bar.
 */
#include "lib/home/banner_carousel.h"

#include "lib/home/banner_frame.h"
#include "lib/home/widgets/home_card.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Pixels of horizontal travel before a press becomes a drag; smaller moves stay clicks for the
// banner.
constexpr int kDragThreshold = 8;
} // namespace

_DotIndicator::_DotIndicator(bool active, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_active(active)
    , m_color(std::move(color))
{
    setObjectName(QStringLiteral("dotIndicator"));
    setFixedSize(26, 6);
    m_change.setDuration(kDurationMs);
    m_change.setStartValue(active ? 1.0 : 0.0);
    // The start and end values are equal, so the dot shows its state without animating until
    // setActive changes it.
    m_change.setEndValue(active ? 1.0 : 0.0);
    connect(&m_change, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void _DotIndicator::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Starting from the running value lets a reversal midway carry on smoothly instead of jumping
    // to an end.
    const double from = m_change.state() == QAbstractAnimation::Running ? m_change.currentValue().toDouble() : (active ? 0.0 : 1.0);
    m_change.stop();
    m_change.setStartValue(from);
    m_change.setEndValue(active ? 1.0 : 0.0);
    m_change.start();
}

double _DotIndicator::dotWidth() const
{
    const double t = m_change.state() == QAbstractAnimation::Running ? m_change.currentValue().toDouble() : (m_active ? 1.0 : 0.0);
    // t runs from 0 to 1 and maps the width from 6 to 20; halfway, t = 0.5 gives 13.
    return 6 + 14 * t;
}

void _DotIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // t is recovered from the width and sets the opacity, from 0.3 when inactive to 1.0 when
    // active.
    const double t = (dotWidth() - 6) / 14;
    const double w = dotWidth();
    QPainterPath dot;
    // Centred in the 26 px widget; the 3 px radius on a 6 px height gives round ends.
    dot.addRoundedRect(QRectF((width() - w) / 2, 0, w, 6), 3, 3);
    p.fillPath(dot, home::withOpacity(m_color, 0.3 + 0.7 * t));
}

BannerCarousel::BannerCarousel(QList<QWidget *> banners, QWidget *parent)
    : QWidget(parent)
    , m_banners(std::move(banners))
{
    setObjectName(QStringLiteral("BannerCarousel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With one banner there is no pager, dot or drag, and m_pager stays null, so placePages does
    // nothing.
    if (m_banners.size() == 1) {
        column->addWidget(m_banners.front());
        return;
    }
    m_pager = new QWidget(this);
    m_pager->setObjectName(QStringLiteral("bannerPager"));
    m_pager->setFixedHeight(home::BannerFrame::kHeight + home::kShadowMargin);
    for (QWidget *banner : m_banners) {
        // The pager has no layout, so placePages positions the banners by hand. The event filter
        // sends their mouse events to this carousel first.
        banner->setParent(m_pager);
        banner->installEventFilter(this);
    }
    column->addWidget(m_pager);
    // 8 below the cards' frames (the frames keep room for their shadow).
    column->addSpacing(8 - home::kShadowMargin / 2);
    auto *dots = new QHBoxLayout;
    dots->setSpacing(0);
    dots->addStretch(1);
    for (int i = 0; i < m_banners.size(); ++i) {
        auto *dot = new _DotIndicator(i == 0, home::primaryColor(this), this);
        m_dots << dot;
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    column->addLayout(dots);

    m_settle.setDuration(250);
    m_settle.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Each step of the settle writes the position and places the pages again.
        m_position = value.toDouble();
        placePages();
    });
}

void BannerCarousel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePages();
}

void BannerCarousel::placePages()
{
    if (!m_pager)
        return;
    const int w = m_pager->width();
    for (int i = 0; i < m_banners.size(); ++i)
        m_banners[i]->setGeometry(int(std::lround((i - m_position) * w)), 0, w, m_pager->height());
}

void BannerCarousel::settleTo(int index)
{
    // Out-of-range targets are clamped, so -1 becomes page 0.
    index = qBound(0, index, int(m_banners.size()) - 1);
    m_settle.stop();
    // The settle starts from the current fractional position, wherever the drag left it.
    m_settle.setStartValue(m_position);
    m_settle.setEndValue(double(index));
    m_settle.start();
    // The animation always runs, but the dots and the signal change only when the page changes.
    if (index != m_index) {
        m_index = index;
        for (int i = 0; i < m_dots.size(); ++i)
            m_dots[i]->setActive(i == index);
        Q_EMIT currentIndexChanged(index);
    }
}

bool BannerCarousel::eventFilter(QObject *watched, QEvent *event)
{
    auto *page = qobject_cast<QWidget *>(watched);
    // Only the banners' events are handled here; anything else goes to the base filter.
    if (!page || !m_banners.contains(page))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressing = true;
            m_dragging = false;
            m_pressAt = mouse->globalPosition().toPoint();
            m_pressPosition = m_position;
            // A press stops a running settle, so the drag starts from where the pages are.
            m_settle.stop();
        }
        // Returning false lets the press still reach the banner, so taps keep working.
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_pressing)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int dx = mouse->globalPosition().toPoint().x() - m_pressAt.x();
        if (!m_dragging && qAbs(dx) > kDragThreshold) {
            m_dragging = true;
            // Once the press becomes a drag, the banner's own gesture is cancelled, so the swipe
            // does not also act on the banner.
            if (auto *banner = qobject_cast<home::BannerFrame *>(page))
                banner->cancelGesture();
        }
        if (m_dragging) {
            const double last = double(m_banners.size() - 1);
            // Dragging left raises the position: a width of 400 and dx = -100 from position 0 give
            // 0.25. The bounds allow 0.15 of a page of overscroll past the first and last pages.
            m_position = qBound(-0.15, m_pressPosition - double(dx) / qMax(1, m_pager->width()), last + 0.15);
            placePages();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressing)
            return false;
        m_pressing = false;
        // A release without a drag passes to the banner as an ordinary click.
        if (!m_dragging)
            return false;
        m_dragging = false;
        // A swipe of a fifth of the width turns the page.
        const double moved = m_position - m_pressPosition;
        int target = m_index;
        // A press at 1.0 moved to 1.3 gives ceil(1.01) = 2, and moved to 0.7 gives floor(0.99) =
        // 0. From a whole start, the 0.01 steps to the neighbouring page.
        if (moved > 0.2)
            target = int(std::ceil(m_pressPosition + 0.01));
        else if (moved < -0.2)
            target = int(std::floor(m_pressPosition - 0.01));
        // A move of 0.2 of a page or less settles back to the current page.
        settleTo(target);
        // Consumed, so the banner sees no release after a drag.
        return true;
    }
    default:
        return false;
    }
}
