// The card of one forum post: its author row, its text and, over its lower edge, the
// comment counter and the like button. One widget paints it all (frame, avatar, texts,
// counters) and finds the part under a click itself: a screen of cards is built, laid
// out and painted without child widgets, layouts or style polishing. Each text is
// shaped once per width; a changed count repaints only its own corner.
#pragma once

#include "lib/forum/models/post.h"
#include "packages/icons/forum_icons.h"

#include <QPointer>
#include <QStaticText>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

class PostWidget;

namespace preferences { class SharedPreferences; }

// A short shrink under the pointer, 130 ms, for whatever paints itself inset by it.
class PressEffect : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 130;
    explicit PressEffect(QWidget *target);
    // The inset now, from 0 (at rest) to 1 (pressed).
    double amount() const { return m_animation.currentValue().toDouble(); }
    void press();
    void release();

private:
    QWidget *m_target;
    QVariantAnimation m_animation;
};

// A text the card paints: what it holds and the lines it shows at the card's width.
class PostCardText {
public:
    const QString &text() const { return m_text; }
    // The lines shown now, joined by "\n" (with the ellipsis of a cut line).
    QString shownText() const { return m_shown; }

private:
    friend class PostWidget;
    QString m_text;
    mutable QString m_shown;
};

// The initials avatar the card paints for the author.
class PostAvatar {
public:
    const QString &initials() const { return m_initials; }
    const QColor &backgroundColor() const { return m_colour; }

private:
    friend class PostWidget;
    QString m_initials;
    QColor m_colour;
};

// A count the card paints followed by its icon; its digits roll (the old value up and
// out, the new one in from below) over 500 ms when the value changes.
class PostCount {
public:
    static constexpr int kRollMs = 500;
    qint64 value() const { return m_value; }
    ForumIcon icon() const { return m_icon; }
    const QColor &color() const { return m_color; }
    bool isRolling() const { return m_roll && m_roll->state() == QAbstractAnimation::Running; }
    // Where it is painted, in the card's coordinates (where a tap on it lands).
    QRect rect() const { return m_rect; }

private:
    friend class PostWidget;
    friend class PostLikeButton;
    void setValue(qint64 value, QWidget *owner);
    qint64 m_value = 0;
    qint64 m_previous = 0;
    ForumIcon m_icon = ForumIcon::Comment;
    QColor m_color{Qt::gray};
    QRect m_rect;
    std::unique_ptr<QVariantAnimation> m_roll;
};

// The author's avatar, name and the post's age; a tap on the row opens the author's
// profile.
class PostUserProfil {
public:
    const PostAvatar *avatar() const { return &m_avatar; }
    const PostCardText *name() const { return &m_name; }
    const PostCardText *date() const { return &m_date; }
    QRect rect() const { return m_rect; }

private:
    friend class PostWidget;
    PostAvatar m_avatar;
    PostCardText m_name;
    PostCardText m_date;
    QRect m_rect;
};

// The like of this device for one post: the count and the heart, red once this device
// liked it (the preference "liked_" + the post id). Made from the post and the
// preference each time the card takes the post's document.
class PostLikeButton {
public:
    PostLikeButton(const Post &post, PostWidget *card);

    bool isLiked() const { return m_liked; }
    qint64 shownCount() const { return m_counter.value(); }
    const PostCount *counter() const { return &m_counter; }

    // Flips the like, shows it at once, then stores the marker and changes the count in
    // the back end, waiting for neither.
    void toggleLikePost();

    // The preferences of the like buttons (the locator's store); null when none is set.
    static preferences::SharedPreferences *preferencesStore();

private:
    friend class PostWidget;
    void showState();

    PostWidget *m_card;
    QString m_postId;
    bool m_liked = false;
    PostCount m_counter;
};

// The comment counter and the like button, in a small box over the card's lower edge.
class PostActions {
public:
    const PostCount *comments() const { return &m_comments; }
    PostLikeButton *likeButton() const { return m_like.get(); }
    QRect rect() const { return m_rect; }

private:
    friend class PostWidget;
    PostCount m_comments;
    std::unique_ptr<PostLikeButton> m_like;
    QRect m_rect;
};

class PostWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinBoxHeight = 110;
    static constexpr int kRadius = 16;
    // Below the box: the actions' overhang and the gap to the next card.
    static constexpr int kOverhang = 10;
    static constexpr int kGap = 14;

    // What a tap or a key can reach on the card, in tab order.
    enum class Part { None, Card, Profile, Comments, Like };

    explicit PostWidget(const Post &post, QWidget *parent = nullptr);
    ~PostWidget() override;

    const Post &post() const { return m_post; }
    QString postId() const { return m_post.id(); }
    // Takes the post's document anew (the list's live change): the texts are laid out
    // again only when they changed, the counts roll in place, and the like state is made
    // again from the document and this device's marker.
    void setPost(const Post &post);

    const PostUserProfil *profile() const { return &m_profile; }
    const PostCardText *content() const { return &m_content; }
    const PostActions *actions() const { return &m_actions; }
    PressEffect *pressEffect();
    // The rounded box, without the overhang and the gap.
    QRect boxRect() const;
    // Where a part is painted (and where a tap on it lands), in the card's coordinates.
    QRect partRect(Part part) const;
    Part partAt(QPoint position) const;
    // The part that has the keyboard focus (None when the card has no focus).
    Part focusedPart() const { return hasFocus() ? m_focused : Part::None; }
    // Whether the focus ring shows: only once the keyboard moved the focus here.
    bool showsFocus() const { return hasFocus() && m_showFocus; }

    // Painted at this opacity (the selection mode dims selected cards).
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class PostLikeButton;
    void readPost();
    void makeLikeButton();
    // Lays the texts out for this width (nothing when they are laid out for it).
    void layoutFor(int width) const;
    void placeActions();
    void activate(Part part);
    void paintCount(QPainter &p, const PostCount &count) const;

    Post m_post;
    PostUserProfil m_profile;
    PostCardText m_content;
    PostActions m_actions;
    PressEffect *m_press = nullptr;
    double m_opacity = 1.0;
    Part m_pressed = Part::None;
    Part m_focused = Part::Card;
    bool m_showFocus = false;

    // The texts as laid out for one width.
    struct Laid {
        int width = -1;
        int profileHeight = 0;
        int boxHeight = 0;
        QStaticText name;
        QStaticText date;
        std::unique_ptr<QTextLayout> content;
    };
    mutable Laid m_laid;
};
