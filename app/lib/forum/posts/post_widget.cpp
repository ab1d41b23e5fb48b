#include "lib/forum/posts/post_widget.h"

#include "engine/task_helpers.h"
#include "lib/core/preference_keys.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/forum/comments/comments_screen.h"
#include "lib/forum/widgets/animated_count.h"
#include "lib/forum/widgets/text_block.h"
#include "lib/forum/widgets/user_avatar.h"
#include "lib/forum/widgets/user_profile_dialog.h"
#include "lib/main/main.h"
#include "packages/preferences/shared_preferences.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// T: the theme's body text colour (white when it has none).
QColor bodyText(const QWidget *w, double opacity)
{
    QColor c = w->palette().color(QPalette::WindowText);
    if (!c.isValid())
        c = Qt::white;
    c.setAlphaF(float(opacity));
    return c;
}

constexpr int kPadding = 14;
constexpr int kBottomPadding = 24; // room for the actions over the lower edge

} // namespace

// ---- PressEffect ----------------------------------------------------------------------

PressEffect::PressEffect(QWidget *target)
    : QObject(target)
    , m_target(target)
{
    m_animation.setDuration(kDurationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setCurrentTime(0);
    connect(&m_animation, &QVariantAnimation::valueChanged, m_target, qOverload<>(&QWidget::update));
}

void PressEffect::press()
{
    m_animation.setDirection(QAbstractAnimation::Forward);
    m_animation.start();
}

void PressEffect::release()
{
    m_animation.setDirection(QAbstractAnimation::Backward);
    m_animation.start();
}

// ---- PostUserProfil -------------------------------------------------------------------

PostUserProfil::PostUserProfil(const Post &post, QWidget *parent)
    : QWidget(parent)
    , m_post(post)
    , m_press(new PressEffect(this))
{
    setObjectName(QStringLiteral("postUserProfil"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_avatar = new UserAvatar(post.authorName, 15, this);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    m_name = new TextBlock(post.authorName, 12, 600, this);
    m_name->setMaxLines(1);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_date = new TextBlock(post.date, 11, 400, this);
    m_date->setFixedColor(Qt::gray);
    m_date->setMaxLines(1);
    m_date->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_name);
    column->addWidget(m_date);
    row->addLayout(column, 1);
}

void PostUserProfil::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_press->press();
    event->accept();
}

void PostUserProfil::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_press->release();
    if (rect().contains(event->position().toPoint()))
        showUserProfileDialog(m_post.authorName, m_post.authorEmail);
    event->accept();
}

// ---- PostLikeButton -------------------------------------------------------------------

preferences::SharedPreferences *PostLikeButton::preferencesStore()
{
    return locator.isRegistered<preferences::SharedPreferences>() ? locator.get<preferences::SharedPreferences>() : nullptr;
}

PostLikeButton::PostLikeButton(const Post &post, QWidget *parent)
    : QWidget(parent)
    , m_postId(post.id())
    , m_count(post.likes)
{
    setObjectName(QStringLiteral("postLikeButton"));
    if (preferences::SharedPreferences *prefs = preferencesStore())
        m_liked = prefs->getBool(prefkeys::likedKey(m_postId)).value_or(false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_counter = new AnimatedCount(m_count, ForumIcon::HeartOutline, 13, this);
    row->addWidget(m_counter);
    connect(m_counter, &AnimatedCount::clicked, this, &PostLikeButton::toggleLikePost);
    showState();
}

void PostLikeButton::showState()
{
    m_counter->setLook(m_liked ? ForumIcon::Heart : ForumIcon::HeartOutline, m_liked ? QColor(Qt::red) : QColor(Qt::gray));
    m_counter->setValue(m_count);
}

void PostLikeButton::toggleLikePost()
{
    m_liked = !m_liked;
    m_count = std::max<qint64>(0, m_count + (m_liked ? 1 : -1));
    showState();
    if (preferences::SharedPreferences *prefs = preferencesStore())
        engine::startDetached(prefs->setBool(prefkeys::likedKey(m_postId), m_liked), QStringLiteral("Keeping a post's like"));
    FirestoreRepository &repository = FirestoreRepository::instance();
    if (m_liked)
        engine::startDetached(repository.incrementLikesOfQuestion(m_postId), QStringLiteral("Liking a post"));
    else
        engine::startDetached(repository.decrementLikesOfQuestion(m_postId), QStringLiteral("Unliking a post"));
}

// ---- PostActions ----------------------------------------------------------------------

PostActions::PostActions(const Post &post, QWidget *parent)
    : QWidget(parent)
    , m_post(post)
{
    setObjectName(QStringLiteral("postActions"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(12);
    m_comments = new AnimatedCount(post.nbComments, ForumIcon::Comment, 13, this);
    m_comments->setObjectName(QStringLiteral("postCommentCount"));
    connect(m_comments, &AnimatedCount::clicked, this, [this] {
        engine::startDetached(CommentsBottomSheet::show(this, m_post.id()), QStringLiteral("Comments sheet"));
    });
    row->addWidget(m_comments);
    m_like = new PostLikeButton(post, this);
    row->addWidget(m_like);
}

void PostActions::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(palette().color(QPalette::Window));
    p.setPen(QPen(bodyText(this, 0.08), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- PostWidget -----------------------------------------------------------------------

PostWidget::PostWidget(const Post &post, QWidget *parent)
    : QWidget(parent)
    , m_post(post)
    , m_press(new PressEffect(this))
{
    setObjectName(QStringLiteral("postWidget"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kBottomPadding + kOverhang + kGap);
    column->setSpacing(8);
    m_profile = new PostUserProfil(post, this);
    column->addWidget(m_profile);
    m_content = new TextBlock(post.content.value_or(QString()), 14, 400, this);
    m_content->setObjectName(QStringLiteral("postContent"));
    m_content->setColorRole(QPalette::WindowText, 0.85);
    m_content->setLineHeight(1.4);
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_content);
    column->addStretch(1);
    m_actions = new PostActions(post, this);
}

QRect PostWidget::boxRect() const
{
    return rect().adjusted(0, 0, 0, -(kOverhang + kGap));
}

int PostWidget::heightForWidth(int width) const
{
    const int inner = std::max(10, width - 2 * kPadding);
    const int content = kPadding + m_profile->sizeHint().height() + 8 + m_content->heightForWidth(inner) + kBottomPadding;
    return std::max(kMinBoxHeight, content) + kOverhang + kGap;
}

QSize PostWidget::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void PostWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeActions();
}

void PostWidget::placeActions()
{
    const QSize hint = m_actions->sizeHint();
    const QRect box = boxRect();
    m_actions->setGeometry(box.right() - 12 - hint.width() + 1, box.bottom() + kOverhang - hint.height() + 1, hint.width(), hint.height());
    m_actions->raise();
}

void PostWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed, the box draws in by up to 2 on each side.
    const double inset = 2.0 * m_press->amount();
    const QRectF box = QRectF(boxRect()).adjusted(0.5 + inset, 0.5 + inset, -0.5 - inset, -0.5 - inset);
    p.setBrush(bodyText(this, 0.05));
    p.setPen(QPen(bodyText(this, 0.06), 1));
    p.drawRoundedRect(box, kRadius, kRadius);
}
