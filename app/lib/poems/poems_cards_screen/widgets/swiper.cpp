/*
 * Pages live in m_pages, which maps an index to its built widget and key, for a window round the
 * fractional position m_position. Every movement goes through setPosition, which lays the pages
 * out again. A drag sets the position directly, while settle runs m_slide from the shown position
 * to a whole page; m_index changes and indexChanged fires only when that slide ends, or at once on
 * a jump without a slide. next, previous and the wheel step from m_target, so steps chain onto a
 * running slide. Pages out of sight have their focus policies stored and cleared until they come
 * back.
 */
#include "lib/poems/poems_cards_screen/widgets/swiper.h"

#include "lib/core/widgets/keyboard_focus.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A drag shorter than this is a tap.
constexpr double kTapSlop = 8;
// A drag over this share of the page, or a quick flick, changes the page.
constexpr double kChangeShare = 0.2;
// Example: 100 pixels in 150 ms is about 0.67 pixels per millisecond, which is a flick.
constexpr double kFlickSpeed = 0.5; // pixels per millisecond
// The pile: each card behind is narrower by this on each side and lower by this.
constexpr double kPileInset = 14;
// With these values, the card one behind is 28 narrower and 28 lower, and sits 44 down (16 plus
// twice the inset).
constexpr double kPileDrop = 16;

// The ring around the current page while the swiper has the focus: above the pages,
// which cover the swiper, and transparent to the mouse.
class PageFocusRing : public QWidget {
public:
    PageFocusRing(qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {
        // Clicks pass through the ring to the page and the swiper under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintFocusRing(p, this, QRectF(rect()), m_radius);
    }

private:
    qreal m_radius;
};

} // namespace

Swiper::Swiper(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
{
    setFocusPolicy(Qt::StrongFocus);
    // The ring has rounded corners on cards and square corners on full pages.
    m_focusRing = new PageFocusRing(look == Look::CardStack ? 16 : 0, this);
    m_slide.setDuration(kChangeMs);
    m_slide.setEasingCurve(QEasingCurve::InOutQuad);
    // Slide frames only move the position; the index is updated in finished.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setPosition(value.toDouble()); });
    connect(&m_slide, &QVariantAnimation::finished, this, [this] {
        // The position is set to the exact whole target, whatever the last frame's value was.
        setPosition(m_target);
        if (m_index != m_target) {
            m_index = m_target;
            emit indexChanged(m_index);
        }
    });
}

void Swiper::setBuilder(Builder builder)
{
    m_builder = std::move(builder);
}

void Swiper::setKeyOf(KeyOf keyOf)
{
    m_keyOf = std::move(keyOf);
}

void Swiper::setCount(int count)
{
    count = std::max(0, count);
    m_count = count;
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        const int index = it->first;
        // The iterator moves on before release erases the entry. Without a KeyOf, only the index
        // decides whether a page stays.
        const bool gone = index >= count || (m_keyOf && m_keyOf(index) != it->second.key);
        ++it;
        if (gone)
            release(index);
    }
    const int last = std::max(0, count - 1);
    // When the current page falls off the end, the swiper jumps there without a slide and without
    // indexChanged. Example: at index 4 of 5 pages, a count of 3 moves it to 2. A count of 0 moves
    // it to 0.
    if (m_target > last || m_index > last) {
        m_slide.stop();
        m_index = m_target = std::min(m_index, last);
        m_position = m_index;
    }
    // Laying out again rebuilds the pages released above.
    layoutPages();
}

void Swiper::setCurrentIndex(int index, bool animated)
{
    if (m_count == 0)
        return;
    index = std::clamp(index, 0, m_count - 1);
    if (!animated) {
        m_slide.stop();
        m_target = index;
        setPosition(index);
        if (m_index != index) {
            m_index = index;
            emit indexChanged(index);
        }
        return;
    }
    // Already heading there: the running slide keeps going and is not restarted.
    if (index == m_target && m_slide.state() == QAbstractAnimation::Running)
        return;
    if (index == m_index && m_position == index)
        return;
    settle(m_position, index);
}

void Swiper::finishSlide()
{
    // In Qt, moving a running animation to its end stops it and emits finished, so the index
    // update and indexChanged follow as they do after a normal end.
    if (m_slide.state() == QAbstractAnimation::Running)
        m_slide.setCurrentTime(m_slide.duration());
}

QWidget *Swiper::pageAt(int index) const
{
    const auto it = m_pages.find(index);
    return it == m_pages.end() ? nullptr : it->second.widget.data();
}

std::vector<int> Swiper::builtIndexes() const
{
    std::vector<int> indexes;
    for (const auto &[index, page] : m_pages)
        if (page.widget)
            indexes.push_back(index);
    return indexes;
}

double Swiper::extent() const
{
    // The extent is at least 1, so a drag never divides by zero before the widget has a size.
    return std::max(1, m_look == Look::Pages ? width() : height());
}

void Swiper::setPosition(double position)
{
    m_position = position;
    layoutPages();
}

void Swiper::settle(double from, int to)
{
    m_slide.stop();
    m_target = to;
    if (from == to) {
        setPosition(to);
        if (m_index != to) {
            m_index = to;
            emit indexChanged(to);
        }
        return;
    }
    // A part of the way takes its part of the time.
    m_slide.setDuration(std::max(60, int(kChangeMs * std::min(1.0, std::abs(to - from)))));
    m_slide.setStartValue(from);
    m_slide.setEndValue(double(to));
    m_slide.start();
}

void Swiper::layoutPages()
{
    if (m_count == 0) {
        // The iterator is advanced before release erases its entry.
        for (auto it = m_pages.begin(); it != m_pages.end();)
            release((it++)->first);
        return;
    }
    // The pages that can be seen now, and one on each side so that a drag finds its
    // neighbour ready.
    const int low = std::max(0, int(std::floor(m_position)) - 1);
    const int high = std::min(m_count - 1, int(std::ceil(m_position)) + (m_look == Look::CardStack ? kCardsBehind : 1));
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        const int index = (it++)->first;
        if (index < low || index > high)
            release(index);
    }
    for (int index = low; index <= high; ++index) {
        Page &page = m_pages[index];
        if (!page.widget && m_builder) {
            QWidget *widget = m_builder(index);
            // A null from the builder leaves an empty entry, and the next layout tries that index
            // again. builtIndexes skips such entries.
            if (!widget)
                continue;
            ++m_buildCount;
            widget->setParent(this);
            page.widget = widget;
            page.key = m_keyOf ? m_keyOf(index) : QString();
            // Reparenting hides a widget in Qt, so it is shown again here.
            widget->show();
        }
        if (page.widget)
            placePage(index, page.widget);
    }
    // The pile: the current card on top, the ones behind it under it in order.
    if (m_look == Look::CardStack) {
        // Raising from the back to the front leaves the lowest index on top. That is the card
        // sliding out upward, then the current card, then the ones behind it.
        for (int index = high; index >= low; --index)
            if (QWidget *widget = pageAt(index))
                widget->raise();
    }
    // Only the page in sight takes the focus: Tab passes over the cards behind it (which
    // it covers) and the pages beside it.
    const int shown = int(std::lround(m_position));
    for (const auto &[index, page] : m_pages)
        if (page.widget)
            setReachable(page.widget, index == shown);
    placeFocusRing();
}

void Swiper::setReachable(QWidget *page, bool reachable)
{
    // Each widget keeps its own policy in this property while it is unreachable, so it gets back
    // exactly what it had. A widget that was already NoFocus gets no property and stays as it is.
    static const char *const kPolicy = "swiperFocusPolicy";
    QList<QWidget *> widgets = page->findChildren<QWidget *>();
    widgets.prepend(page);
    for (QWidget *w : std::as_const(widgets)) {
        const QVariant kept = w->property(kPolicy);
        if (reachable && kept.isValid()) {
            w->setFocusPolicy(Qt::FocusPolicy(kept.toInt()));
            w->setProperty(kPolicy, QVariant());
        } else if (!reachable && !kept.isValid() && w->focusPolicy() != Qt::NoFocus) {
            w->setProperty(kPolicy, int(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
            if (w->hasFocus())
                setFocus(Qt::OtherFocusReason);
        }
    }
}

void Swiper::placeFocusRing()
{
    QWidget *current = pageAt(int(std::lround(m_position)));
    // The ring is shown only while the swiper has the focus and the page in sight is built and
    // visible. It is placed again after each layout.
    const bool shown = hasFocus() && current && current->isVisible();
    m_focusRing->setVisible(shown);
    if (!shown)
        return;
    m_focusRing->setGeometry(current->geometry());
    m_focusRing->raise();
}

void Swiper::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    placeFocusRing();
}

void Swiper::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    placeFocusRing();
}

void Swiper::placePage(int index, QWidget *widget)
{
    // r is the page's distance from the position: 0 for the current page, positive after it,
    // negative before it.
    const double r = index - m_position;
    if (m_look == Look::Pages) {
        // Full pages are offset by r widths and are shown only when less than one page from the
        // position.
        widget->setGeometry(int(std::lround(r * width())), 0, width(), height());
        widget->setVisible(std::abs(r) < 1.0);
        return;
    }
    // A card: its largest size (at most the swiper's), centred at the top.
    const QSize card = widget->maximumSize().boundedTo(size());
    const double depth = std::clamp(r, 0.0, double(kCardsBehind));
    const double inset = depth * kPileInset;
    const double w = card.width() - 2 * inset;
    const double h = card.height() - 2 * inset;
    double y = depth * kPileDrop + inset * 2;
    if (r < 0)
        y = r * height(); // going up and out
    const double x = (width() - w) / 2.0;
    widget->setGeometry(int(std::lround(x)), int(std::lround(y)), int(std::lround(w)), int(std::lround(h)));
    // Cards that are fully gone upward, or more than kCardsBehind behind, are hidden.
    widget->setVisible(r > -1.0 && r <= kCardsBehind);
}

void Swiper::release(int index)
{
    const auto it = m_pages.find(index);
    if (it == m_pages.end())
        return;
    if (QWidget *widget = it->second.widget) {
        widget->hide();
        // The widget is hidden at once and deleted later by the event loop. pageAt stops returning
        // it as soon as its entry is erased.
        widget->deleteLater();
    }
    m_pages.erase(it);
}

void Swiper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void Swiper::mousePressEvent(QMouseEvent *event)
{
    // Presses with other buttons, and presses on an empty swiper, go on to the parent.
    if (event->button() != Qt::LeftButton || m_count == 0) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A press stops a running slide where it stands, so a drag continues from the shown position.
    m_slide.stop();
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
    m_pressPosition = m_position;
    m_pressTime = QDateTime::currentMSecsSinceEpoch();
    event->accept();
}

void Swiper::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF moved = event->position() - m_pressAt;
    const double along = m_look == Look::Pages ? moved.x() : moved.y();
    // Moves under 8 pixels along the swipe axis leave the press a tap. Once over that, it stays a
    // drag even if the pointer comes back.
    if (!m_dragging && std::abs(along) < kTapSlop)
        return;
    m_dragging = true;
    // Dragging up (or to the left) brings the next page.
    const double position = std::clamp(m_pressPosition - along / extent(), 0.0, double(m_count - 1));
    setPosition(position);
}

void Swiper::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!m_dragging) {
        // Back to rest if a slide was stopped by the press, then the tap.
        settle(m_position, int(std::lround(m_position)));
        emit tapped(m_index);
        return;
    }
    m_dragging = false;
    const QPointF moved = event->position() - m_pressAt;
    const double along = m_look == Look::Pages ? moved.x() : moved.y();
    const qint64 elapsed = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - m_pressTime);
    const bool flick = std::abs(along) / double(elapsed) > kFlickSpeed;
    // The target counts from the page at the press, so one drag changes at most one page. On
    // 500-high cards, 120 pixels up in 400 ms passes the 100-pixel share and goes on. 60 pixels in
    // 80 ms is a flick and also goes on. 60 pixels in 400 ms goes back.
    int to = int(std::lround(m_pressPosition));
    if (std::abs(along) > extent() * kChangeShare || flick)
        to += along < 0 ? 1 : -1;
    settle(m_position, std::clamp(to, 0, m_count - 1));
}

void Swiper::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Full pages use the wheel only when its horizontal part is larger; cards use the vertical
    // part.
    const int along = m_look == Look::Pages ? (std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : 0) : delta.y();
    if (along == 0 || m_count == 0) {
        event->ignore();
        return;
    }
    event->accept();
    m_wheel += along;
    // Deltas add up until they reach 120, one standard notch in Qt's angleDelta, so small touchpad
    // deltas make one page together. A negative delta (scrolling down) moves forward.
    if (std::abs(m_wheel) < 120)
        return;
    const int step = m_wheel < 0 ? 1 : -1;
    m_wheel = 0;
    setCurrentIndex(m_target + step);
}

void Swiper::keyPressEvent(QKeyEvent *event)
{
    const bool pages = m_look == Look::Pages;
    switch (event->key()) {
    case Qt::Key_Right:
        if (pages) {
            next();
            return;
        }
        break;
    case Qt::Key_Left:
        if (pages) {
            previous();
            return;
        }
        break;
    case Qt::Key_Down:
        if (!pages) {
            next();
            return;
        }
        break;
    case Qt::Key_Up:
        if (!pages) {
            previous();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Return, Enter and Space tap only in the card look. Keys not handled here go on to
        // QWidget.
        if (!pages && m_count > 0) {
            emit tapped(m_index);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
