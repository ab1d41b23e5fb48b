// The like of a poem on its page: the heart without a count.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

class CloudFunctionsRepository;
class Poem;

namespace poems {

namespace fullscreen {

// The page's heart, size 30: filled in the theme's secondary colour while liked, an
// outlined grey heart while not; a like plays a one-second burst of bubbles.
class BuildLikeButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 30;
    static constexpr int kAnimationMs = 1000;

    BuildLikeButton(std::shared_ptr<Poem> poem, CloudFunctionsRepository &functions, QWidget *parent = nullptr);

    bool isLiked() const { return m_liked; }
    // The tap: answers the new liked flag at once.
    bool onLikeButtonTapped(bool isLiked);
    // Running the like animation.
    bool isAnimating() const { return m_burst.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tap();

    std::shared_ptr<Poem> m_poem;
    CloudFunctionsRepository &m_functions;
    bool m_liked;
    QVariantAnimation m_burst;
};

} // namespace fullscreen
} // namespace poems
