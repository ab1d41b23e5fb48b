// The card of one poem in the stacked swiper: the publisher (avatar and name, which open
// the profile dialog) with the like button and its count, then the title, the author, a
// speaker when the poem has a recording and the social link. Its frame is painted; its
// texts take the theme's palette.
#pragma once

#include "lib/forum/widgets/user_avatar.h"

#include <QWidget>

#include <memory>

class Poem;
class TextBlock;

namespace poem_cards {
class BuildLikeButton;
}

// The avatar of the poem's publisher.
class AuthorAvatar : public UserAvatar {
    Q_OBJECT
public:
    static constexpr int kRadius = 20;
    explicit AuthorAvatar(const Poem &poem, QWidget *parent = nullptr);
};

class PoemContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSide = 400;
    static constexpr int kRadius = 24;

    explicit PoemContainer(std::shared_ptr<Poem> poem, QWidget *parent = nullptr);

    const std::shared_ptr<Poem> &poem() const { return m_poem; }
    QWidget *publisher() const { return m_publisher; }
    AuthorAvatar *avatar() const { return m_avatar; }
    TextBlock *publisherName() const { return m_publisherName; }
    poem_cards::BuildLikeButton *likeButton() const { return m_like; }
    TextBlock *title() const { return m_title; }
    TextBlock *author() const { return m_author; }
    // Shown only when the poem has a recording.
    QWidget *speaker() const { return m_speaker; }
    // Null when the poem has no social link.
    TextBlock *link() const { return m_link; }

    QSize sizeHint() const override { return {kMaxSide, kMaxSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openProfile();

    std::shared_ptr<Poem> m_poem;
    QWidget *m_publisher;
    AuthorAvatar *m_avatar;
    TextBlock *m_publisherName;
    poem_cards::BuildLikeButton *m_like;
    TextBlock *m_title;
    TextBlock *m_author;
    QWidget *m_speaker = nullptr;
    TextBlock *m_link = nullptr;
};
