/*
 * Draws the like heart for one poem and hands each tap to the shared like logic. m_liked starts
 * from the record, follows the record's changed signal, and after a tap takes whatever the like
 * call returns. A like starts a burst animation whose value drives each repaint. A left release
 * inside the widget, or Space, Return or Enter, counts as a tap.
 */
#include "lib/poems/poems_fullscreen/widgets/like_button.h"

#include "lib/poems/model/poem.h"
#include "lib/poems/poems_cards_screen/like_toggle.h"
#include "packages/icons/forum_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace poems {

namespace fullscreen {

BuildLikeButton::BuildLikeButton(std::shared_ptr<Poem> poem, CloudFunctionsRepository &functions, QWidget *parent)
    : QWidget(parent)
    , m_poem(std::move(poem))
    , m_functions(functions)
    , m_liked(m_poem->haveILikedThisPoem().value_or(false))
{
    setObjectName(QStringLiteral("poemLikeButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_burst.setStartValue(0.0);
    m_burst.setEndValue(1.0);
    m_burst.setDuration(kAnimationMs);
    connect(&m_burst, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The record is shared with the poem's card: a like made there shows here too.
    connect(m_poem.get(), &ChangeNotifier::changed, this, [this] {
        const bool liked = m_poem->haveILikedThisPoem().value_or(false);
        // Only a change in the liked state repaints, so a change to any other field of the shared
        // record costs nothing.
        if (liked != m_liked) {
            m_liked = liked;
            update();
        }
    });
}

bool BuildLikeButton::onLikeButtonTapped(bool isLiked)
{
    return poems::onLikeButtonTapped(*m_poem, isLiked, m_functions);
}

void BuildLikeButton::tap()
{
    // The value the like call returns becomes the state, not simply the opposite of m_liked.
    const bool liked = onLikeButtonTapped(m_liked);
    m_liked = liked;
    if (liked)
        m_burst.start();
    else
        m_burst.stop();
    update();
}

void BuildLikeButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    event->accept();
}

void BuildLikeButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BuildLikeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = palette().color(QPalette::LinkVisited);
    // When the burst isn't running, t is 1, so the heart is drawn at full size.
    const double t = m_burst.state() == QAbstractAnimation::Running ? m_burst.currentValue().toDouble() : 1.0;
    // The heart grows back from small during the first third of the burst.
    const double scale = m_liked ? std::min(1.0, 0.4 + t * 1.8) : 1.0;
    const double side = kSize * 0.8 * scale;
    const QRectF heart((width() - side) / 2, (height() - side) / 2, side, side);
    if (m_liked)
        paintForumIcon(p, ForumIcon::Heart, secondary, heart);
    else
        paintForumIcon(p, ForumIcon::HeartOutline, QColor(Qt::gray), heart);
    if (m_liked && t < 1.0) {
        // Six bubbles fly out and fade.
        p.setPen(Qt::NoPen);
        QColor bubble = secondary;
        bubble.setAlphaF(1.0 - t);
        p.setBrush(bubble);
        const QPointF centre = rect().center();
        // The bubbles move out from 0.2 to 0.55 of kSize as t goes from 0 to 1, one every 60
        // degrees, and their alpha falls from 1 to 0.
        const double radius = kSize * (0.2 + 0.35 * t);
        for (int i = 0; i < 6; ++i) {
            const double angle = i * M_PI / 3.0;
            p.drawEllipse(centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius), 2.0, 2.0);
        }
    }
}

} // namespace fullscreen
} // namespace poems
