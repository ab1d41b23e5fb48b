// The view of an empty result: a small animated drawing of a magnifying glass
// searching an empty page, over the translated "nothingFound".
#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QLabel;

// The drawing alone: 80 high, looping while visible.
class _NothingFoundAnimation : public QWidget {
    Q_OBJECT
public:
    explicit _NothingFoundAnimation(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {96, 80}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation m_animation;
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
