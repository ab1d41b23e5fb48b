// The view of an empty result: a small animated drawing of a magnifying glass
// searching an empty page, over the translated "nothingFound".
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;

// The drawing alone: 80 high, looping while it can be seen, at most 30 frames a second.
// It stops when hidden, covered, scrolled out of sight or in a window out of sight, and
// starts again at its next paint.
class _NothingFoundAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoopMs = 2400;
    static constexpr int kFrameMs = 34; // under 30 frames a second

    explicit _NothingFoundAnimation(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {96, 80}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isAnimating() const { return m_frames.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool canBeSeen() const;
    void nextFrame();

    QTimer m_frames;
    QElapsedTimer m_clock;
};

class NothingFoundWidget : public QWidget {
    Q_OBJECT
public:
    explicit NothingFoundWidget(QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }
    _NothingFoundAnimation *animation() const { return m_animation; }

private:
    _NothingFoundAnimation *m_animation;
    QLabel *m_label;
};
