// The like button of a poem card: the poem's like count, then a heart (filled red when
// the user likes the poem, grey outline otherwise). A tap flips the heart and the count
// at once (the count rolls over 500 ms) with a burst of bubbles in the theme's
// secondary colour, and starts the like calls without waiting.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

class Poem;

namespace poem_cards {

class BuildLikeButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 30;
    static constexpr int kBurstMs = 1000;
    static constexpr int kRollMs = 500;

    explicit BuildLikeButton(std::shared_ptr<Poem> poem, QWidget *parent = nullptr);

    bool isLiked() const;
    qint64 shownCount() const;
    bool isBursting() const { return m_burst.state() == QAbstractAnimation::Running; }
    // What a tap does (also on Space or Return while focused).
    void onLikeButtonTapped();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void poemChanged();
    QFont countFont() const;
    QRectF heartRect() const;

    std::shared_ptr<Poem> m_poem;
    qint64 m_count = 0;
    qint64 m_previous = 0;
    QVariantAnimation m_roll;
    QVariantAnimation m_burst;
};

} // namespace poem_cards
