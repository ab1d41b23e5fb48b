/*
 * Draws a poem's like count to the left of a heart and turns a click, Space, Return or Enter into
 * the like toggle. The shown count lives in m_count, and the number before its last change lives
 * in m_previous, so the roll can slide the old number up while the new one comes in. Both follow
 * the poem's changed signal, not the tap itself. The burst runs only when the toggle reports a
 * like. Both animations only ask for repaints: paintEvent reads their current values on each
 * frame.
 */
#include "lib/poems/poems_cards_screen/widgets/like_button.h"

#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/theme/app_theme.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/poems_cards_screen/like_toggle.h"
#include "packages/icons/forum_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace poem_cards {

namespace {
// Pixel size of the count's font.
constexpr int kCountSize = 16;
// Space between the count's right edge and the heart.
constexpr int kGap = 4;
// Number of bubbles spread round the heart in a burst.
constexpr int kBubbles = 7;
} // namespace

BuildLikeButton::BuildLikeButton(std::shared_ptr<Poem> poem, QWidget *parent)
    : QWidget(parent)
    , m_poem(std::move(poem))
    , m_count(m_poem->likes())
    , m_previous(m_count)
{
    setObjectName(QStringLiteral("poemCardLikeButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_roll.setDuration(kRollMs);
    m_roll.setStartValue(0.0);
    m_roll.setEndValue(1.0);
    m_roll.setEasingCurve(QEasingCurve::OutCubic);
    m_burst.setDuration(kBurstMs);
    m_burst.setStartValue(0.0);
    m_burst.setEndValue(1.0);
    connect(&m_roll, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_burst, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The repaint on finished swaps the last faded frame for the plain heart, once isBursting has
    // turned false.
    connect(&m_burst, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
    // The page of the same poem changes the record too: follow it.
    connect(m_poem.get(), &Poem::changed, this, &BuildLikeButton::poemChanged);
}

bool BuildLikeButton::isLiked() const
{
    // A like state that is not known counts as not liked.
    return m_poem->haveILikedThisPoem().value_or(false);
}

qint64 BuildLikeButton::shownCount() const
{
    return m_count;
}

void BuildLikeButton::onLikeButtonTapped()
{
    const bool liked = poems::onLikeButtonTapped(*m_poem, isLiked(), CloudFunctionsRepository::instance());
    if (liked) {
        // Stopping first restarts a burst from zero when a new like comes while the last burst
        // still plays.
        m_burst.stop();
        m_burst.start();
    }
}

void BuildLikeButton::poemChanged()
{
    const qint64 likes = m_poem->likes();
    // Only a changed count rolls, and updateGeometry is called because the number of digits, and
    // so the width, may change. The repaint below runs in every case, so a change of the liked
    // state alone still redraws the heart.
    if (likes != m_count) {
        m_previous = m_count;
        m_count = likes;
        updateGeometry();
        m_roll.stop();
        m_roll.start();
    }
    update();
}

QFont BuildLikeButton::countFont() const
{
    QFont font(kAppFontFamily);
    font.setPixelSize(kCountSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize BuildLikeButton::sizeHint() const
{
    const QFontMetrics metrics(countFont());
    // The width fits the wider of the old and new numbers, so neither is cut during a roll from 99
    // to 100. With kSize 30 the hint is digits + 46 wide and 42 high.
    const int digits = std::max(metrics.horizontalAdvance(QString::number(m_count)), metrics.horizontalAdvance(QString::number(m_previous)));
    // Room round the heart for the bubbles.
    return {digits + kGap + kSize + 12, kSize + 12};
}

QRectF BuildLikeButton::heartRect() const
{
    // The heart sits 6 from the right edge and is centred vertically. At the hinted size this
    // leaves 6 round it on every side for the bubbles.
    return QRectF(width() - kSize - 6, (height() - kSize) / 2.0, kSize, kSize);
}

void BuildLikeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool liked = isLiked();
    const QRectF heart = heartRect();
    const QColor ink = liked ? QColor(Qt::red) : QColor(Qt::gray);

    // The count, to the left of the heart; while it changes the old number rolls up and
    // the new one comes in from below.
    p.setFont(countFont());
    p.setPen(palette().color(QPalette::WindowText));
    const QRectF text(0, 0, heart.left() - kGap, height());
    if (m_roll.state() == QAbstractAnimation::Running) {
        // The shift grows from 0 to the full height. The old number is drawn shift higher and the
        // new one a height lower less shift: at 0.5 on a 42-high button each is 21 away from the
        // middle. The clip keeps both inside the count's area.
        const double shift = height() * m_roll.currentValue().toDouble();
        p.save();
        p.setClipRect(text);
        p.drawText(text.translated(0, -shift), Qt::AlignRight | Qt::AlignVCenter, QString::number(m_previous));
        p.drawText(text.translated(0, height() - shift), Qt::AlignRight | Qt::AlignVCenter, QString::number(m_count));
        p.restore();
    } else {
        p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QString::number(m_count));
    }

    // A burst when liked: the heart swells back from small while bubbles fly out and fade.
    double scale = 1.0;
    if (isBursting()) {
        const double t = m_burst.currentValue().toDouble();
        // During the first 30% of the burst (300 ms) the heart grows from 0.6 to 1.0 of its size:
        // at t = 0.15 it is 0.8. After that it stays at full size.
        scale = t < 0.3 ? 0.6 + 0.4 * (t / 0.3) : 1.0;
        QColor bubble = palette().color(QPalette::LinkVisited);
        // The bubbles fade linearly over the whole burst.
        bubble.setAlphaF(float(std::max(0.0, 1.0 - t)));
        p.setPen(Qt::NoPen);
        p.setBrush(bubble);
        const QPointF centre = heart.center();
        // The bubbles move out from 13.5 to 24 pixels from the centre, and their radius shrinks
        // from 3 to 0.5.
        const double reach = kSize * (0.45 + 0.35 * t);
        for (int i = 0; i < kBubbles; ++i) {
            // Seven even angles, the first pointing straight up.
            const double angle = 2 * M_PI * i / kBubbles - M_PI / 2;
            const double r = 2.5 * (1.0 - t) + 0.5;
            p.drawEllipse(centre + QPointF(std::cos(angle) * reach, std::sin(angle) * reach), r, r);
        }
    }
    const QPointF centre = heart.center();
    // The heart's rectangle is scaled about its own centre, so the swelling does not move it.
    const QRectF drawn(centre.x() - heart.width() * scale / 2, centre.y() - heart.height() * scale / 2, heart.width() * scale, heart.height() * scale);
    paintForumIcon(p, liked ? ForumIcon::Heart : ForumIcon::HeartOutline, ink, drawn);
    if (hasFocus())
        paintFocusRing(p, this, QRectF(rect()), 8);
}

void BuildLikeButton::mousePressEvent(QMouseEvent *event)
{
    // Taking the press keeps it from the page under the button, so a click on the heart neither
    // starts a drag nor counts as a tap on the card.
    event->accept();
}

void BuildLikeButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release outside the button drops the tap, as with a push button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onLikeButtonTapped();
}

void BuildLikeButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onLikeButtonTapped();
        return;
    }
    // Other keys go on to QWidget, which passes them to the parent.
    QWidget::keyPressEvent(event);
}

} // namespace poem_cards
