// The card of one forum post: its author row, its text and, over its lower edge, the
// comment counter and the like button. Painted from the theme's text colour; a press
// shrinks it briefly.
#pragma once

#include "lib/forum/models/post.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class AnimatedCount;
class TextBlock;
class UserAvatar;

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

// The author's avatar, name and the post's age; opens the author's profile.
class PostUserProfil : public QWidget {
    Q_OBJECT
public:
    explicit PostUserProfil(const Post &post, QWidget *parent = nullptr);
    UserAvatar *avatar() const { return m_avatar; }
    TextBlock *name() const { return m_name; }
    TextBlock *date() const { return m_date; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Post m_post;
    UserAvatar *m_avatar;
    TextBlock *m_name;
    TextBlock *m_date;
    PressEffect *m_press;
};

// The like of this device for one post: the count and the heart, red once this device
// liked it (the preference "liked_" + the post id).
class PostLikeButton : public QWidget {
    Q_OBJECT
public:
    explicit PostLikeButton(const Post &post, QWidget *parent = nullptr);

    bool isLiked() const { return m_liked; }
    qint64 shownCount() const { return m_count; }
    AnimatedCount *counter() const { return m_counter; }

    // Flips the like, shows it at once, then stores the marker and changes the count in
    // the back end, waiting for neither.
    void toggleLikePost();

    // The preferences of the like buttons (the locator's store); null when none is set.
    static preferences::SharedPreferences *preferencesStore();

private:
    void showState();

    QString m_postId;
    bool m_liked = false;
    qint64 m_count = 0;
    AnimatedCount *m_counter;
};

// The comment counter and the like button.
class PostActions : public QWidget {
    Q_OBJECT
public:
    explicit PostActions(const Post &post, QWidget *parent = nullptr);
    AnimatedCount *comments() const { return m_comments; }
    PostLikeButton *likeButton() const { return m_like; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Post m_post;
    AnimatedCount *m_comments;
    PostLikeButton *m_like;
};

class PostWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinBoxHeight = 110;
    static constexpr int kRadius = 16;
    // Below the box: the actions' overhang and the gap to the next card.
    static constexpr int kOverhang = 10;
    static constexpr int kGap = 14;

    explicit PostWidget(const Post &post, QWidget *parent = nullptr);

    const Post &post() const { return m_post; }
    QString postId() const { return m_post.id(); }
    PostUserProfil *profile() const { return m_profile; }
    TextBlock *content() const { return m_content; }
    PostActions *actions() const { return m_actions; }
    PressEffect *pressEffect() const { return m_press; }
    // The rounded box, without the overhang and the gap.
    QRect boxRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeActions();

    Post m_post;
    PostUserProfil *m_profile;
    TextBlock *m_content;
    PostActions *m_actions;
    PressEffect *m_press;
};
