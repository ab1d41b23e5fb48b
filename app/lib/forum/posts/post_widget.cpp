/*
 * Implements the forum post card: one widget that lays out, paints and hit-tests its author row,
 * its text and a small box of counters over its lower edge, without child widgets. Fonts and their
 * measures are built once and shared by every card; the avatar and icons are painted once into the
 * shared pixmap cache and copied after that. layoutFor shapes the texts for one width and keeps
 * the result in m_laid until the width or the texts change, and placeActions then positions the
 * counters from it, so a resize runs layoutFor before placeActions. A like flips at once on
 * screen, then is stored in this device's preferences and sent to the back end without waiting for
 * either. setPost takes a fresh document from the live list, rebuilds the like button and rolls
 * the counts in place.
 */
#include "lib/forum/posts/post_widget.h"

#include "lib/core/utils/bidi_isolation.h"

#include "engine/task_helpers.h"
#include "lib/core/preference_keys.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/preferences_store.h"
#include "lib/core/widgets/card_frame.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/forum/comments/comments_screen.h"
#include "lib/forum/widgets/user_avatar.h"
#include "lib/forum/widgets/user_profile_dialog.h"
#include "packages/preferences/shared_preferences.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kPadding = 14;
constexpr int kBottomPadding = 24; // room for the actions over the lower edge
constexpr int kAvatarRadius = 15;
constexpr int kAvatarGap = 8;
constexpr int kContentGap = 8;
// This is both the count's pixel font size and the icon's side; countWidth and paintCount both
// subtract it, so the two must stay in step.
constexpr int kCountSize = 13;
constexpr int kActionsMarginX = 10;
constexpr int kActionsMarginY = 4;
constexpr int kActionsSpacing = 12;
constexpr int kActionsRadius = 12;

// The card's fonts and their measures, made once: every card shares them.
struct CardFonts {
    QFont name, date, content, count;
    // Steps are whole-pixel line heights, rounded up from the font metrics.
    int nameStep, dateStep, contentStep;
    qreal contentHeight, contentAscent;
    int countHeight;
};

const CardFonts &cardFonts()
{
    // A function-local static is built on the first call only, so all cards share one set of fonts
    // and measures.
    static const CardFonts fonts = [] {
        CardFonts f;
        const auto font = [](int size, QFont::Weight weight) {
            QFont font(kAppFontFamily);
            font.setPixelSize(size);
            font.setWeight(weight);
            return font;
        };
        f.name = font(12, QFont::DemiBold);
        f.date = font(11, QFont::Normal);
        f.content = font(14, QFont::Normal);
        f.count = font(kCountSize, QFont::Normal);
        f.nameStep = int(std::ceil(QFontMetricsF(f.name).height()));
        f.dateStep = int(std::ceil(QFontMetricsF(f.date).height()));
        // The text's line height: 1.4 times its size.
        f.contentStep = int(std::ceil(14 * 1.4));
        f.contentHeight = QFontMetricsF(f.content).height();
        f.contentAscent = QFontMetricsF(f.content).ascent();
        // The row is at least as tall as the 13-pixel icon, plus 2, even when the font's own
        // height is smaller.
        f.countHeight = std::max(QFontMetrics(f.count).height(), kCountSize) + 2;
        return f;
    }();
    return fonts;
}

// T: the theme's body text colour (white when it has none), at an opacity.
QColor bodyText(const QWidget *w, double opacity)
{
    QColor c = w->palette().color(QPalette::WindowText);
    if (!c.isValid())
        c = Qt::white;
    // setAlphaF replaces the colour's alpha, so any alpha the theme colour had is lost.
    c.setAlphaF(float(opacity));
    return c;
}

// Paints once into a pixmap kept in the shared cache (by key, size and pixel ratio) and
// from then on copies that: the card's avatar and icons are drawn, antialiased, once per
// look instead of at every paint.
template<typename Paint>
void paintCached(QPainter &p, const QString &key, QPoint at, QSize size, Paint paint)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The pixel ratio is part of the key, so a screen with another scale gets a pixmap of its own
    // instead of a stretched one.
    const QString fullKey = QStringLiteral("%1:%2x%3@%4").arg(key).arg(size.width()).arg(size.height()).arg(dpr);
    QPixmap pixmap;
    // QPixmapCache may drop entries at any time; a miss just paints the same pixmap again.
    if (!QPixmapCache::find(fullKey, &pixmap)) {
        pixmap = QPixmap(size * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter q(&pixmap);
        q.setRenderHint(QPainter::Antialiasing);
        paint(q);
        q.end();
        QPixmapCache::insert(fullKey, pixmap);
    }
    // Drawn at a whole-pixel position, so the cached pixels land on device pixels unchanged.
    p.drawPixmap(at, pixmap);
}

// An icon at a position that may fall between pixels: cached with that fraction.
void paintIcon(QPainter &p, ForumIcon icon, const QColor &colour, const QPointF &topLeft, int size)
{
    const QPoint whole(int(std::floor(topLeft.x())), int(std::floor(topLeft.y())));
    // For example, a top-left of (100.5, 20) gives whole (100, 20) and fraction (0.5, 0). The icon
    // is drawn 0.5 in from the left of the cached pixmap, and the extra pixel of size + 1 holds
    // its spill.
    const QPointF fraction = topLeft - QPointF(whole);
    // The colour is in the key, so a red and a grey heart are cached apart.
    const QString key = QStringLiteral("lumivar-icon:%1:%2:%3:%4:%5").arg(int(icon)).arg(colour.rgba(), 0, 16).arg(size).arg(fraction.x()).arg(fraction.y());
    paintCached(p, key, whole, QSize(size + 1, size + 1),
                [&](QPainter &q) { paintForumIcon(q, icon, colour, QRectF(fraction.x(), fraction.y(), size, size)); });
}

// The author's avatar, painted once per look.
void paintAvatar(QPainter &p, const QPoint &topLeft, const QString &name, const QString &initials, const QColor &colour)
{
    const int side = 2 * kAvatarRadius;
    // The key holds the initials and the colour but not the name, so any avatars with the same
    // pair share one pixmap.
    const QString key = QStringLiteral("lumivar-avatar:%1:%2").arg(initials).arg(colour.rgba(), 0, 16);
    paintCached(p, key, topLeft, QSize(side, side), [&](QPainter &q) { UserAvatar::paint(q, QPointF(kAvatarRadius, kAvatarRadius), kAvatarRadius, name); });
}

int countWidth(const PostCount &count, qint64 previous)
{
    const QFontMetrics metrics(cardFonts().count);
    // Measured for the wider of the two values, so the box does not change width while one number
    // rolls into the other.
    const int digits = std::max(metrics.horizontalAdvance(QString::number(count.value())), metrics.horizontalAdvance(QString::number(previous)));
    // The layout is digits, a 4-pixel gap, the icon and 2 pixels of margin. For example, 16 pixels
    // of digits give 16 + 4 + 13 + 2 = 35.
    return digits + 4 + kCountSize + 2;
}

QStaticText plainStaticText(const QString &text)
{
    QStaticText t(text);
    // Plain text, so a name or date holding markup characters is shown literally and not read as
    // rich text.
    t.setTextFormat(Qt::PlainText);
    return t;
}

} // namespace

// ---- PressEffect ----------------------------------------------------------------------

PressEffect::PressEffect(QWidget *target)
    : QObject(target)
    , m_target(target)
{
    m_animation.setDuration(kDurationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    // Puts the animation at its start, so amount() reads 0 before any press.
    m_animation.setCurrentTime(0);
    // Every step of the animation repaints the whole target.
    connect(&m_animation, &QVariantAnimation::valueChanged, m_target, qOverload<>(&QWidget::update));
}

void PressEffect::press()
{
    m_animation.setDirection(QAbstractAnimation::Forward);
    m_animation.start();
}

void PressEffect::release()
{
    // The same animation runs back toward 0.
    m_animation.setDirection(QAbstractAnimation::Backward);
    m_animation.start();
}

// ---- PostCount ------------------------------------------------------------------------

void PostCount::setValue(qint64 value, QWidget *owner)
{
    // Setting the same value does nothing: no roll, and m_previous keeps its value.
    if (value == m_value)
        return;
    // m_previous is the value that rolls out; paintCount draws it above the new one.
    m_previous = m_value;
    m_value = value;
    // With no owner, only the numbers change; nothing animates or repaints.
    if (!owner)
        return;
    // The animation exists only once a count changes: most cards never need one.
    if (!m_roll) {
        m_roll = std::make_unique<QVariantAnimation>();
        m_roll->setDuration(kRollMs);
        m_roll->setStartValue(0.0);
        m_roll->setEndValue(1.0);
        m_roll->setEasingCurve(QEasingCurve::OutCubic);
        // Each step repaints only the count's own rectangle, read at each step, so a count that
        // moved repaints where it is now. The animation is owned by this count and dies with it,
        // so the captured this cannot outlive it.
        QObject::connect(m_roll.get(), &QVariantAnimation::valueChanged, owner, [owner, this] { owner->update(m_rect); });
        // A last repaint when the roll ends draws the final digits without the clip.
        QObject::connect(m_roll.get(), &QVariantAnimation::finished, owner, [owner, this] { owner->update(m_rect); });
    }
    // stop then start restarts a roll that is still running from 0, with m_previous set to the
    // value just replaced.
    m_roll->stop();
    m_roll->start();
}

// ---- PostLikeButton -------------------------------------------------------------------

preferences::SharedPreferences *PostLikeButton::preferencesStore()
{
    return sharedPreferences();
}

PostLikeButton::PostLikeButton(const Post &post, PostWidget *card)
    : m_card(card)
    , m_postId(post.id())
{
    // Both values are set directly, bypassing setValue, so a new button shows its count without
    // rolling.
    m_counter.m_value = m_counter.m_previous = post.likes;
    if (preferences::SharedPreferences *prefs = preferencesStore())
        m_liked = prefs->getBool(prefkeys::likedKey(m_postId)).value_or(false);
    showState();
}

void PostLikeButton::showState()
{
    m_counter.m_icon = m_liked ? ForumIcon::Heart : ForumIcon::HeartOutline;
    m_counter.m_color = m_liked ? QColor(Qt::red) : QColor(Qt::gray);
}

void PostLikeButton::toggleLikePost()
{
    // The flag flips first, so showState and the count below both follow the new state.
    m_liked = !m_liked;
    showState();
    // Liking adds 1 and unliking takes 1 away, never below 0. For example, 4 becomes 5, and
    // unliking at 0 stays 0.
    m_counter.setValue(std::max<qint64>(0, m_counter.value() + (m_liked ? 1 : -1)), m_card);
    // The box is placed again because the width can change, as when 9 becomes 10.
    if (m_card)
        m_card->placeActions();
    if (preferences::SharedPreferences *prefs = preferencesStore())
        engine::startDetached(prefs->setBool(prefkeys::likedKey(m_postId), m_liked), QStringLiteral("Keeping a post's like"));
    FirestoreRepository &repository = FirestoreRepository::instance();
    // Only the back end's count changes here. Once the list delivers the changed document, setPost
    // rebuilds this button.
    if (m_liked)
        engine::startDetached(repository.incrementLikesOfQuestion(m_postId), QStringLiteral("Liking a post"));
    else
        engine::startDetached(repository.decrementLikesOfQuestion(m_postId), QStringLiteral("Unliking a post"));
}

// ---- PostWidget -----------------------------------------------------------------------

PostWidget::PostWidget(const Post &post, QWidget *parent)
    : QWidget(parent)
    , m_post(post)
{
    setObjectName(QStringLiteral("postWidget"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width set, the list asks heightForWidth for the card's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Only the keyboard gives focus; a click does not, so a click never shows the focus ring.
    setFocusPolicy(Qt::TabFocus);
    // The card is not opaque: the corners of the rounded box and the gap below it show what lies
    // behind.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_actions.m_comments.m_icon = ForumIcon::Comment;
    readPost();
    // The first count is set directly, so it does not roll when the card is built.
    m_actions.m_comments.m_value = m_actions.m_comments.m_previous = m_post.nbComments;
    makeLikeButton();
}

PostWidget::~PostWidget() = default;

void PostWidget::readPost()
{
    m_profile.m_name.m_text = m_post.authorName;
    m_profile.m_date.m_text = m_post.date;
    m_profile.m_avatar.m_initials = UserAvatar::_initials(m_post.authorName);
    m_profile.m_avatar.m_colour = UserAvatar::_backgroundColorFromName(m_post.authorName);
    // A post with no content shows an empty text.
    m_content.m_text = m_post.content.value_or(QString());
}

void PostWidget::makeLikeButton()
{
    // Made before the old one goes: a new state is never mistaken for the one it replaces.
    auto like = std::make_unique<PostLikeButton>(m_post, this);
    if (m_actions.m_like) {
        // The count rolls from what was shown to the document's.
        const qint64 shown = m_actions.m_like->shownCount();
        // The new button starts at the count the old one showed. For example, after a local like
        // shows 5, a document with 5 does not roll, while a shown 4 and a document with 6 roll
        // from 4 to 6.
        like->m_counter.m_value = like->m_counter.m_previous = shown;
        like->m_counter.setValue(m_post.likes, this);
    }
    // Destroys the old button, along with its count's animation.
    m_actions.m_like = std::move(like);
}

void PostWidget::setPost(const Post &post)
{
    // Only the texts decide whether to lay out again; the counts are handled below either way.
    const bool textsChanged = post.authorName != m_post.authorName || post.date != m_post.date || post.content != m_post.content;
    m_post = post;
    if (textsChanged) {
        readPost();
        // Resetting m_laid sets its width to -1, so the next layoutFor shapes the texts again.
        m_laid = {};
        // The list is asked for the card's height again, since new text can change it.
        updateGeometry();
    }
    m_actions.m_comments.setValue(post.nbComments, this);
    makeLikeButton();
    // The old rectangle is kept so that a box that shrank also repaints the part it left; the 2
    // pixels cover the frame's antialiased edge.
    const QRect before = m_actions.m_rect;
    placeActions();
    if (textsChanged)
        update();
    else
        update(before.united(m_actions.m_rect).adjusted(-2, -2, 2, 2));
}

PressEffect *PostWidget::pressEffect()
{
    // Made on first use and parented to the card, so it goes with the card.
    if (!m_press)
        m_press = new PressEffect(this);
    return m_press;
}

void PostWidget::setOpacity(double opacity)
{
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

QRect PostWidget::boxRect() const
{
    // The box leaves out the bottom kOverhang + kGap = 24 pixels.
    return rect().adjusted(0, 0, 0, -(kOverhang + kGap));
}

void PostWidget::layoutFor(int width) const
{
    // The layout is reused for the same width; -1 means nothing is laid out yet.
    if (m_laid.width == width)
        return;
    const CardFonts &fonts = cardFonts();
    Laid laid;
    laid.width = width;
    // For example, a width of 400 gives 372. The floor of 10 keeps very narrow cards laid out.
    const int inner = std::max(10, width - 2 * kPadding);
    // The author row is as tall as the taller of the 30-pixel avatar and the name, 1 pixel and the
    // date.
    laid.profileHeight = std::max(2 * kAvatarRadius, fonts.nameStep + 1 + fonts.dateStep);

    // Name and age: one line each, cut with an ellipsis.
    const qreal nameRoom = std::max(1, inner - 2 * kAvatarRadius - kAvatarGap);
    QString name = m_post.authorName;
    // Line breaks become spaces, so the name is cut as a single line.
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shownName = QFontMetricsF(fonts.name).elidedText(name, Qt::ElideRight, nameRoom);
    QString date = m_post.date;
    date.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shownDate = QFontMetricsF(fonts.date).elidedText(date, Qt::ElideRight, nameRoom);
    laid.name = plainStaticText(isolatedLine(shownName, shownName != name));
    // prepare shapes the text for its font once, so painting copies glyphs instead of shaping
    // again.
    laid.name.prepare(QTransform(), fonts.name);
    laid.date = plainStaticText(shownDate);
    laid.date.prepare(QTransform(), fonts.date);
    m_profile.m_name.m_shown = shownName;
    m_profile.m_date.m_shown = shownDate;

    // The text, shaped once for this width: its lines keep their glyphs for painting.
    // Each line the author wrote is an isolate of its own, as a paragraph would be: the
    // lines break within one layout, and a direction mark must not run on into the next.
    QString text = isolatedText(m_content.m_text);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    laid.content = std::make_unique<QTextLayout>(text, fonts.content);
    QTextOption option;
    // A word wider than the line is broken anywhere, not left to run past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.content->setTextOption(option);
    // The shaped glyphs are kept after the layout, so painting does not shape them again.
    laid.content->setCacheEnabled(true);
    laid.content->beginLayout();
    int y = 0;
    QStringList shown;
    for (QTextLine line = laid.content->createLine(); line.isValid(); line = laid.content->createLine()) {
        line.setLineWidth(inner);
        // Each line's text sits in the middle of its line height.
        line.setPosition(QPointF(0, y + (fonts.contentStep - fonts.contentHeight) / 2));
        QString part = text.mid(line.textStart(), line.textLength());
        // Line separators are dropped from the recorded text so that shownText joins lines with
        // "\n" only.
        part.remove(QChar::LineSeparator);
        shown << part;
        y += fonts.contentStep;
    }
    laid.content->endLayout();
    // Empty text still takes the height of one line.
    if (shown.isEmpty()) {
        shown << QString();
        y = fonts.contentStep;
    }
    m_content.m_shown = shown.join(QLatin1Char('\n'));
    // For example, a 30-pixel row and 3 lines give 14 + 30 + 8 + 60 + 24 = 136. One line gives 96,
    // which the 110 floor raises to 110.
    laid.boxHeight = std::max(kMinBoxHeight, kPadding + laid.profileHeight + kContentGap + y + kBottomPadding);
    m_laid = std::move(laid);
}

int PostWidget::heightForWidth(int width) const
{
    layoutFor(width);
    // The card's full height adds the overhang and the gap, for example 136 + 24 = 160.
    return m_laid.boxHeight + kOverhang + kGap;
}

QSize PostWidget::sizeHint() const
{
    // Measured at the width it has (or was last measured at), never at another one.
    const int w = width() > 1 ? width() : (m_laid.width > 0 ? m_laid.width : 400);
    return {400, heightForWidth(w)};
}

void PostWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Laid out first, so that placeActions finds m_laid at this width and gives the author row its
    // height.
    layoutFor(width());
    placeActions();
}

void PostWidget::placeActions()
{
    const CardFonts &fonts = cardFonts();
    PostCount &comments = m_actions.m_comments;
    PostCount &likes = m_actions.m_like->m_counter;
    const int cw = countWidth(comments, comments.isRolling() ? comments.m_previous : comments.m_value);
    const int lw = countWidth(likes, likes.isRolling() ? likes.m_previous : likes.m_value);
    const int w = kActionsMarginX + cw + kActionsSpacing + lw + kActionsMarginX;
    const int h = kActionsMarginY + fonts.countHeight + kActionsMarginY;
    const QRect box = boxRect();
    // The box sits 12 pixels in from the box's right. Its bottom is the overhang's lower edge, so
    // it straddles the card's edge; the + 1 offsets QRect's inclusive right and bottom.
    m_actions.m_rect = QRect(box.right() - 12 - w + 1, box.bottom() + kOverhang - h + 1, w, h);
    comments.m_rect = QRect(m_actions.m_rect.left() + kActionsMarginX, m_actions.m_rect.top() + kActionsMarginY, cw, fonts.countHeight);
    likes.m_rect = QRect(comments.m_rect.right() + 1 + kActionsSpacing, comments.m_rect.top(), lw, fonts.countHeight);
    // The author row is 0 pixels high until the texts are laid out for this width, so a tap cannot
    // land on a stale row.
    m_profile.m_rect = QRect(kPadding, kPadding, std::max(10, width() - 2 * kPadding), m_laid.width == width() ? m_laid.profileHeight : 0);
}

QRect PostWidget::partRect(Part part) const
{
    switch (part) {
    case Part::Card:
        return boxRect();
    case Part::Profile:
        return m_profile.m_rect;
    case Part::Comments:
        return m_actions.m_comments.m_rect;
    case Part::Like:
        return m_actions.m_like->m_counter.m_rect;
    case Part::None:
        break;
    }
    return {};
}

PostWidget::Part PostWidget::partAt(QPoint position) const
{
    // The counters are tested first, since they lie over the box, and the card itself last.
    for (Part part : {Part::Like, Part::Comments, Part::Profile})
        if (partRect(part).contains(position))
            return part;
    // Below the box, in the overhang and the gap, only the counters answer; everything else there
    // is None.
    return boxRect().contains(position) ? Part::Card : Part::None;
}

void PostWidget::activate(Part part)
{
    switch (part) {
    case Part::Profile:
        showUserProfileDialog(m_post.authorName, m_post.authorEmail);
        return;
    case Part::Card:
    case Part::Comments:
        // A card reaches here only from the keyboard: mousePressEvent passes taps on the card
        // itself on to the widget holding it.
        engine::startDetached(CommentsBottomSheet::show(this, m_post.id()), QStringLiteral("Comments sheet"));
        return;
    case Part::Like:
        m_actions.m_like->toggleLikePost();
        return;
    case Part::None:
        return;
    }
}

void PostWidget::mousePressEvent(QMouseEvent *event)
{
    // Only the left button picks a part; any other button counts as None.
    const Part part = event->button() == Qt::LeftButton ? partAt(event->position().toPoint()) : Part::None;
    if (part == Part::Profile || part == Part::Comments || part == Part::Like) {
        m_pressed = part;
        event->accept();
        return;
    }
    // The rest of the card belongs to what holds it (the tap and the menu of the list).
    m_pressed = Part::None;
    event->ignore();
}

void PostWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed == Part::None || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press is cleared either way; the part runs only when the release lands on the part that
    // was pressed.
    const Part pressed = std::exchange(m_pressed, Part::None);
    event->accept();
    if (partAt(event->position().toPoint()) == pressed)
        activate(pressed);
}

void PostWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter, Return or Space acts on the part that has the focus ring.
        activate(m_focused);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PostWidget::focusInEvent(QFocusEvent *event)
{
    // The ring shows where the keyboard brought the focus, not where a click put it. Focus
    // that comes back (the window active again, the sheet the card opened closed) shows
    // as it did before.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_showFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // Tab enters at the card and Backtab at the like, the ends of the order below; any other
    // reason keeps the last part.
    if (event->reason() == Qt::TabFocusReason)
        m_focused = Part::Card;
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focused = Part::Like;
    QWidget::focusInEvent(event);
    update();
}

void PostWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool PostWidget::focusNextPrevChild(bool next)
{
    // Tab goes through the card, its author, its comments and its like before the list
    // moves on to the next card.
    static constexpr Part order[] = {Part::Card, Part::Profile, Part::Comments, Part::Like};
    if (hasFocus()) {
        // A part not in the order gives 4, so the focus moves off the card.
        const int at = int(std::find(std::begin(order), std::end(order), m_focused) - std::begin(order));
        const int to = next ? at + 1 : at - 1;
        // Past either end, for example next from Like, QWidget passes the focus on to the next
        // widget.
        if (to >= 0 && to < int(std::size(order))) {
            m_focused = order[to];
            m_showFocus = true;
            update();
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void PostWidget::paintCount(QPainter &p, const PostCount &count) const
{
    const QRect r = count.m_rect;
    // The inverse of countWidth: what is left once the gap, icon and margin are taken off.
    const int digits = r.width() - 4 - kCountSize - 2;
    const QRect text(r.left(), r.top(), digits, r.height());
    p.setPen(count.m_color);
    if (count.isRolling()) {
        // The old value rolls up and out while the new one comes in from below.
        const double t = count.m_roll->currentValue().toDouble();
        // For example, with a height of 17 and t at 0.5, both values move up by 8. The clip below
        // hides the parts outside the digits.
        const int shift = int(r.height() * t);
        p.save();
        p.setClipRect(text);
        p.drawText(text.translated(0, -shift), Qt::AlignRight | Qt::AlignVCenter, QString::number(count.m_previous));
        p.drawText(text.translated(0, r.height() - shift), Qt::AlignRight | Qt::AlignVCenter, QString::number(count.m_value));
        p.restore();
    } else {
        p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QString::number(count.m_value));
    }
    // The icon follows the digits after the 4-pixel gap, centred in height. The centre can fall
    // between pixels, which paintIcon caches separately.
    paintIcon(p, count.m_icon, count.m_color, QPointF(r.left() + digits + 4, r.top() + (r.height() - kCountSize) / 2.0), kCountSize);
}

void PostWidget::paintEvent(QPaintEvent *event)
{
    const CardFonts &fonts = cardFonts();
    layoutFor(width());
    QPainter p(this);
    if (m_opacity < 1.0)
        p.setOpacity(m_opacity);
    const QRect dirty = event->rect();

    // Pressed, the box draws in by up to 2 on each side.
    const int inset = m_press ? int(std::lround(2.0 * m_press->amount())) : 0;
    if (dirty.intersects(boxRect())) {
        // T at 5 % over the page's colour, mixed here: the card sits on the page's plain
        // window colour, and an opaque fill is a plain copy where a translucent one blends.
        const QColor page = palette().color(QPalette::Window);
        const QColor t = bodyText(this, 1.0);
        const auto mix = [](float a, float b) { return a + (b - a) * 0.05f; };
        QColor fill = page;
        // For example, white text on an opaque black page gives a fill 5 % of the way to white.
        if (page.alpha() == 255)
            fill = QColor::fromRgbF(mix(page.redF(), t.redF()), mix(page.greenF(), t.greenF()), mix(page.blueF(), t.blueF()));
        else
            fill = bodyText(this, 0.05);
        // The border is the text colour at 6 %.
        card_frame::paint(p, boxRect().adjusted(inset, inset, -inset, -inset), fill, bodyText(this, 0.06), kRadius);
    }

    const QRect profile(kPadding, kPadding, width() - 2 * kPadding, m_laid.profileHeight);
    if (dirty.intersects(profile)) {
        // The avatar is centred in the author row's height.
        paintAvatar(p, QPoint(kPadding, kPadding + (m_laid.profileHeight - 2 * kAvatarRadius) / 2), m_post.authorName, m_profile.m_avatar.m_initials,
                    m_profile.m_avatar.m_colour);
        const int x = kPadding + 2 * kAvatarRadius + kAvatarGap;
        const int columnTop = kPadding + (m_laid.profileHeight - (fonts.nameStep + 1 + fonts.dateStep)) / 2;
        const QFontMetricsF nameMetrics(fonts.name);
        const QFontMetricsF dateMetrics(fonts.date);
        p.setFont(fonts.name);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawStaticText(QPointF(x, columnTop + (fonts.nameStep - nameMetrics.height()) / 2), m_laid.name);
        p.setFont(fonts.date);
        p.setPen(QColor(Qt::gray));
        p.drawStaticText(QPointF(x, columnTop + fonts.nameStep + 1 + (fonts.dateStep - dateMetrics.height()) / 2), m_laid.date);
    }

    const int contentTop = kPadding + m_laid.profileHeight + kContentGap;
    // Painted only once the text has been laid out.
    if (m_laid.content && dirty.intersects(QRect(kPadding, contentTop, width() - 2 * kPadding, m_laid.boxHeight - contentTop))) {
        p.setFont(fonts.content);
        p.setPen(bodyText(this, 0.85));
        m_laid.content->draw(&p, QPointF(kPadding, contentTop));
    }

    // Where the keyboard is, in the focus colour; the card's ring goes under the box of
    // its actions, which straddles the card's edge.
    const bool focusShown = hasFocus() && m_showFocus;
    // The card's ring is painted before the counters' box, so the box covers it where they
    // overlap.
    if (focusShown && m_focused == Part::Card)
        paintFocusRing(p, this, QRectF(partRect(Part::Card)), kRadius);
    if (dirty.intersects(m_actions.m_rect)) {
        // The box is filled with the page colour, so the card's edge and ring do not show through
        // it.
        card_frame::paint(p, m_actions.m_rect, palette().color(QPalette::Window), bodyText(this, 0.08), kActionsRadius);
        p.setFont(fonts.count);
        paintCount(p, m_actions.m_comments);
        paintCount(p, m_actions.m_like->m_counter);
    }

    // Rings on the author row or on a counter are painted last, over everything else.
    if (focusShown && m_focused != Part::Card)
        paintFocusRing(p, this, QRectF(partRect(m_focused)), 6);
}
