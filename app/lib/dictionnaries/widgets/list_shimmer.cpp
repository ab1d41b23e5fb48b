/*
 * Draws the placeholder shown while a list loads: a column of grey cards, each with two bars of
 * fixed pseudo-random width and an arrow, under a translucent band sweeping across them.
 * ListShimmer stacks the cards, lays one ShimmerOverlay over them all and drives a looping 0-to-1
 * animation. Every step of that animation repaints the overlay, which reads the owner's phase to
 * place the band. The animation runs only while the widget is shown.
 */
#include "lib/dictionnaries/widgets/list_shimmer.h"

#include "lib/core/utils/colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <cmath>

namespace {

// All sizes are in pixels: the margin around each card, its corner radius, the inner padding, the
// two bars with the gap between them, and the square kept for the arrow.
constexpr int kEdge = 5;
constexpr int kCardRadius = 10;
constexpr int kInsideX = 16;
constexpr int kInsideY = 14;
constexpr int kFirstBarHeight = 14;
constexpr int kGap = 8;
constexpr int kSecondBarHeight = 10;
constexpr int kArrow = 24;

// The band drawn over the cards: from the card colour at 15 % to 30 % and back.
class ShimmerOverlay : public QWidget {
public:
    explicit ShimmerOverlay(ListShimmer *owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        // Clicks pass through the band to the cards beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor card = palette().color(QPalette::Base);
        const double w = width();
        // The band spans one width around centre. For a phase from 0 to 1, the centre goes from
        // -w/2 to 1.5w, so the band starts just off the left edge and ends just off the right. The
        // gradient's end point sits lower, which slants the band.
        const double centre = -w * 0.5 + m_owner->phase() * w * 2.0;
        QLinearGradient band(QPointF(centre - w * 0.5, 0), QPointF(centre + w * 0.5, height() * 0.2));
        band.setColorAt(0.0, withAlpha(card, 0.15));
        band.setColorAt(0.5, withAlpha(card, 0.30));
        band.setColorAt(1.0, withAlpha(card, 0.15));
        p.fillRect(rect(), band);
    }

private:
    ListShimmer *m_owner;
};

} // namespace

_ShimmerCard::_ShimmerCard(double firstBarWidth, double secondBarWidth, QWidget *parent)
    : QWidget(parent)
    , m_first(firstBarWidth)
    , m_second(secondBarWidth)
{
    setObjectName(QStringLiteral("shimmerCard"));
    // Grows with the list's width but keeps the height from sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize _ShimmerCard::sizeHint() const
{
    // Height is 2·5 + 2·14 + max(14 + 8 + 10, 24) = 70; width for bars of 150 and 80 is 10 + 32 +
    // 150 + 24 = 216.
    const int height = kEdge * 2 + kInsideY * 2 + qMax(kFirstBarHeight + kGap + kSecondBarHeight, kArrow);
    const int width = kEdge * 2 + kInsideX * 2 + int(std::ceil(qMax(m_first, m_second))) + kArrow;
    return {width, height};
}

void _ShimmerCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF box = QRectF(rect()).adjusted(kEdge, kEdge, -kEdge, -kEdge);
    // The card is the base colour at half opacity, and the half-white bars are drawn on top of it.
    p.setBrush(withAlpha(palette().color(QPalette::Base), 0.5));
    p.drawRoundedRect(box, kCardRadius, kCardRadius);

    const QRectF inside = box.adjusted(kInsideX, kInsideY, -kInsideX, -kInsideY);
    const QColor bar = withAlpha(Qt::white, 0.5);
    p.setBrush(bar);
    // The two bars and their gap are centred as one block on the card's middle.
    const double top = inside.center().y() - (kFirstBarHeight + kGap + kSecondBarHeight) / 2.0;
    p.drawRoundedRect(QRectF(inside.left(), top, m_first, kFirstBarHeight), 4, 4);
    p.drawRoundedRect(QRectF(inside.left(), top + kFirstBarHeight + kGap, m_second, kSecondBarHeight), 4, 4);

    // The downward arrow at the end of the row.
    QPen pen(withAlpha(Qt::white, 0.15), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The chevron, 12 px wide and 6 px high, is centred in the last arrow square of the inner
    // area.
    const QPointF c(inside.right() - kArrow / 2.0, inside.center().y());
    QPainterPath chevron;
    chevron.moveTo(c + QPointF(-6, -3));
    chevron.lineTo(c + QPointF(0, 3));
    chevron.lineTo(c + QPointF(6, -3));
    p.drawPath(chevron);
}

ListShimmer::ListShimmer(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    setObjectName(QStringLiteral("listShimmer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
    layout->setSpacing(0);
    // The same widths at every build.
    QRandomGenerator random(42);
    for (int i = 0; i < count; ++i) {
        // bounded(n) gives 0 to n-1, so first bars are 100 to 179 px and second bars 60 to 109 px.
        const double first = 100 + random.bounded(80);
        const double second = 60 + random.bounded(50);
        layout->addWidget(new _ShimmerCard(first, second, this));
    }
    // The stretch keeps the cards at the top when the widget is taller than they need.
    layout->addStretch(1);
    // Created after the cards and raised, so it paints over them.
    m_overlay = new ShimmerOverlay(this);
    m_overlay->raise();

    m_sweep.setStartValue(0.0);
    m_sweep.setEndValue(1.0);
    m_sweep.setDuration(1500);
    // Each sweep takes 1.5 s and loops without end until stopped.
    m_sweep.setLoopCount(-1);
    connect(&m_sweep, &QVariantAnimation::valueChanged, m_overlay, [this] { m_overlay->update(); });
}

QList<_ShimmerCard *> ListShimmer::cards() const
{
    // Only _ShimmerCard children are found, so the overlay is left out.
    return findChildren<_ShimmerCard *>(Qt::FindDirectChildrenOnly);
}

void ListShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Started on show and stopped on hide, so a hidden shimmer causes no repaints.
    m_sweep.start();
}

void ListShimmer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_sweep.stop();
}

void ListShimmer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay always covers the whole widget, and raising it again keeps it above the cards.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}
