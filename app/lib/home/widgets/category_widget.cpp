/*
 * Builds a tappable category entry that paints itself: a card frame, the title and, in the wide
 * form, a chevron after the title. A mouse release inside the entry, or Return, Enter or Space,
 * calls tap(). tap() draws the entry shrunk and starts a single-shot timer. When the timer fires,
 * the entry is drawn full size again, the action runs and activated() is emitted.
 */
#include "lib/home/widgets/category_widget.h"

#include "lib/core/widgets/keyboard_focus.h"
#include "lib/home/widgets/home_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace home {

namespace {
constexpr double kPressedScale = 0.96;
constexpr int kRadius = 16;
} // namespace

CategoryEntry::CategoryEntry(QString title, std::function<void()> action, bool wide, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_action(std::move(action))
    , m_wide(wide)
{
    setObjectName(wide ? QStringLiteral("categoryRow") : QStringLiteral("categoryCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_title);
    // The shadow of the light themes needs room around the card.
    setContentsMargins(kShadowMargin / 2, kShadowMargin / 2, kShadowMargin / 2, kShadowMargin / 2);
    // The height is 140 for a card or 56 for a row, plus the shadow margin, which the contents
    // margins above split between both sides.
    setFixedHeight((wide ? 56 : 140) + kShadowMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spring.setSingleShot(true);
    m_spring.setInterval(kTapDurationMs);
    connect(&m_spring, &QTimer::timeout, this, [this] {
        m_pressed = false;
        update();
        if (m_action)
            m_action();
        Q_EMIT activated();
    });
}

void CategoryEntry::tap()
{
    // A tap while the timer runs is dropped, so repeated taps within kTapDurationMs run the action
    // only once.
    if (m_spring.isActive())
        return;
    m_pressed = true;
    update();
    m_spring.start();
}

void CategoryEntry::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    event->accept();
}

void CategoryEntry::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only a release inside the entry counts as a tap. A press dragged outside is undone here,
    // unless a pending tap's timer will undo it.
    if (rect().contains(event->position().toPoint())) {
        tap();
    } else if (!m_spring.isActive()) {
        m_pressed = false;
        update();
    }
    event->accept();
}

void CategoryEntry::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CategoryEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = contentsRect();
    if (m_pressed) {
        // Scaling about the box's centre makes the pressed entry shrink to 0.96 in place rather
        // than towards its top-left corner.
        p.translate(box.center());
        p.scale(kPressedScale, kPressedScale);
        p.translate(-box.center());
    }
    paintCardFrame(p, box, this, kRadius);
    const QFont font = homeFont(this, 15, 700);
    p.setFont(font);
    p.setPen(bodyTextColor(this));
    if (!m_wide) {
        p.drawText(box.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, m_title);
    } else {
        // The title and the arrow centred together, 6 apart.
        const QFontMetricsF metrics(font);
        constexpr double kArrow = 12, kGap = 6;
        const double titleWidth = metrics.horizontalAdvance(m_title);
        // Title, gap and arrow are centred as one block: a 100-wide title makes a 118-wide block
        // that starts 59 left of the centre.
        const double left = box.center().x() - (titleWidth + kGap + kArrow) / 2;
        p.drawText(QRectF(left, box.top(), titleWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        const double ax = left + titleWidth + kGap, ay = box.center().y();
        p.setPen(QPen(withOpacity(bodyTextColor(this), 0.3), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A right-pointing chevron spanning 0.35 to 0.7 of the 12-wide arrow space, its arms 0.35
        // × 12 above and below the centre line.
        p.drawPolyline(QPolygonF{QPointF(ax + kArrow * 0.35, ay - kArrow * 0.35), QPointF(ax + kArrow * 0.7, ay),
                                 QPointF(ax + kArrow * 0.35, ay + kArrow * 0.35)});
    }
    if (hasFocus())
        paintFocusRing(p, this, box, kRadius);
}

} // namespace home
