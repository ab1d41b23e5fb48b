/*
 * Builds the card for one poem and paints its frame. The constructor lays out a column: a top row
 * with the publisher area (avatar and name) and the like button, then the title, the author, a
 * speaker mark when the poem has a recording, and the social link when it has one. Stretches above
 * and below centre that text block vertically. The publisher area gets its input through
 * PoemContainer's event filter, which turns a click or an activation key into the profile dialog
 * and paints the area's focus ring. The card holds its shared Poem for its whole life, and the
 * link's handler holds its own reference as well.
 */
#include "lib/poems/poems_cards_screen/poem_container.h"

#include "engine/task_helpers.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/widgets/user_profile_dialog.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/poems_cards_screen/social_link.h"
#include "lib/poems/poems_cards_screen/widgets/like_button.h"
#include "packages/icons/poems_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The grey speaker of a poem with a recording, painted.
class SpeakerMark : public QWidget {
public:
    // A fixed 26 by 26 widget whose whole rectangle is handed to the icon painter.
    explicit SpeakerMark(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("poemCardSpeaker"));
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintPoemIcon(p, PoemIcon::Speaker, QColor(Qt::gray), QRectF(rect()));
    }
};

} // namespace

// The avatar is built from the publisher's name and this class's radius of 20.
AuthorAvatar::AuthorAvatar(const Poem &poem, QWidget *parent)
    : UserAvatar(poem.publisherName(), kRadius, parent)
{
    setObjectName(QStringLiteral("poemAuthorAvatar"));
}

PoemContainer::PoemContainer(std::shared_ptr<Poem> poem, QWidget *parent)
    : QWidget(parent)
    , m_poem(std::move(poem))
{
    setObjectName(QStringLiteral("poemContainer"));
    // The card never grows past kMaxSide (400) in either direction; sizeHint asks for exactly that
    // square.
    setMaximumSize(kMaxSide, kMaxSide);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 22);
    column->setSpacing(0);

    // The top row: who published the poem, and the like button.
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_publisher = new QWidget(this);
    m_publisher->setObjectName(QStringLiteral("poemPublisher"));
    m_publisher->setCursor(Qt::PointingHandCursor);
    // Reached by Tab too: Enter or Space opens the profile, as a click does.
    m_publisher->setFocusPolicy(Qt::TabFocus);
    // Presses, releases, key presses and paints on this area all pass through eventFilter below.
    m_publisher->installEventFilter(this);
    auto *who = new QHBoxLayout(m_publisher);
    who->setContentsMargins(4, 3, 6, 3); // room for the focus ring
    who->setSpacing(8);
    m_avatar = new AuthorAvatar(*m_poem, m_publisher);
    // The avatar and the name are transparent to the mouse, so clicks on them land on m_publisher
    // itself and reach the filter.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    who->addWidget(m_avatar);
    m_publisherName = new TextBlock(m_poem->publisherName(), 14, 600, m_publisher);
    m_publisherName->setObjectName(QStringLiteral("poemPublisherName"));
    m_publisherName->setMaxLines(1);
    m_publisherName->setAttribute(Qt::WA_TransparentForMouseEvents);
    who->addWidget(m_publisherName, 1, Qt::AlignVCenter);
    top->addWidget(m_publisher, 1);
    // The like button gets the same shared Poem as the card.
    m_like = new poem_cards::BuildLikeButton(m_poem, this);
    top->addWidget(m_like, 0, Qt::AlignVCenter);
    column->addLayout(top);
    // This stretch and the one added at the very end split the spare height, which centres the
    // title block between the top row and the foot.
    column->addStretch(1);

    m_title = new TextBlock(Utils::placePalotchkInString(m_poem->title()), 40, 700, this);
    m_title->setObjectName(QStringLiteral("poemCardTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setMaxLines(3);
    m_title->setLineHeight(1.15);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_title);
    column->addSpacing(10);
    m_author = new TextBlock(Utils::placePalotchkInString(m_poem->author()), 15, 700, this);
    m_author->setObjectName(QStringLiteral("poemCardAuthor"));
    m_author->setAlignment(Qt::AlignHCenter);
    m_author->setMaxLines(2);
    m_author->setColorRole(QPalette::WindowText, 0.8);
    m_author->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_author);
    // mediaLink is optional; without it no speaker is built and m_speaker stays null.
    if (m_poem->mediaLink()) {
        column->addSpacing(12);
        m_speaker = new SpeakerMark(this);
        column->addWidget(m_speaker, 0, Qt::AlignHCenter);
    }
    // Also an empty link gets its (empty) line, which can be tapped.
    if (m_poem->socialLink()) {
        // Only reached when socialLink holds a value; otherwise m_link stays null and nothing is
        // added.
        column->addSpacing(12);
        m_link = new TextBlock(Utils::removeHttps(*m_poem->socialLink()), 10, 400, this);
        m_link->setObjectName(QStringLiteral("poemCardLink"));
        m_link->setAlignment(Qt::AlignHCenter);
        m_link->setMaxLines(1);
        m_link->setColorRole(QPalette::Link);
        m_link->setClickable(true);
        m_link->setMinimumHeight(14);
        // The lambda keeps its own shared reference, so the poem outlives the card if a click is
        // still being handled.
        const std::shared_ptr<Poem> shown = m_poem;
        connect(m_link, &TextBlock::clicked, this, [shown] {
            // The link is read when the click happens, not when the card is built; an empty
            // optional falls back to an empty string.
            engine::startDetached(poems::openSocialLink(shown->socialLink().value_or(QString())), QStringLiteral("Opening a poem's link"));
        });
        column->addWidget(m_link);
    }
    column->addStretch(1);
}

void PoemContainer::openProfile()
{
    // The dialog is given the publisher's name and email from the poem.
    showUserProfileDialog(m_poem->publisherName(), m_poem->publisherEmail());
}

bool PoemContainer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_publisher) {
        // The press is accepted and consumed; the profile opens only on release, so a press that
        // is dragged off the area does nothing.
        if (event->type() == QEvent::MouseButtonPress) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A release opens the profile only for the left button and only inside the area's
            // rectangle; releases of any other button are still consumed.
            if (mouse->button() == Qt::LeftButton && m_publisher->rect().contains(mouse->position().toPoint()))
                openProfile();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Auto-repeat is ignored, so holding the key opens the dialog once; any other key
            // falls through to the default handling.
            if (isActivationKey(key) && !key->isAutoRepeat()) {
                openProfile();
                return true;
            }
        }
        // The filter returns false for paint events, so the ring is drawn and the area's own
        // painting still runs afterwards.
        if (event->type() == QEvent::Paint && m_publisher->hasFocus()) {
            // The area paints nothing of its own: its ring, under the avatar and the name.
            QPainter p(m_publisher);
            paintFocusRing(p, m_publisher, QRectF(m_publisher->rect()), 8);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PoemContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset by 1 px on three sides and 3 px at the foot, which leaves room for the
    // shadow shifted 3 px down.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
    // A soft shadow under the card, then the card in the card colour blended toward the
    // primary colour at its foot.
    p.setPen(Qt::NoPen);
    // Black at alpha 40 out of 255, drawn first so the card covers all of it but the bottom strip.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(box.translated(0, 3), kRadius, kRadius);
    const QColor card = palette().color(QPalette::Base);
    // The gradient runs diagonally from the top-left corner to the bottom-right one, ending at 18%
    // of the way from the card colour to Highlight.
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, card);
    fill.setColorAt(1, blendColors(card, palette().color(QPalette::Highlight), 0.18));
    p.setBrush(fill);
    QColor edge = palette().color(QPalette::WindowText);
    // The edge is the text colour at 8% opacity, drawn 1 px wide over the filled card.
    edge.setAlphaF(0.08f);
    p.setPen(QPen(edge, 1));
    p.drawRoundedRect(box, kRadius, kRadius);
}
