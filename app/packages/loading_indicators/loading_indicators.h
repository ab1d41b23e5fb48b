// Small painted loading animations: the four rotating dots of a paged list's last row
// and the round spinner of a search in progress. Both run only while visible.
#pragma once

#include <QVariantAnimation>
#include <QWidget>

class FourRotatingDots : public QWidget {
    Q_OBJECT
public:
    // size: the side of the square the dots turn in; colour: empty for the primary colour.
    explicit FourRotatingDots(int size = 30, QWidget *parent = nullptr, QColor color = {});
    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    QColor m_color;
    QVariantAnimation m_animation;
};

class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isSpinning() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation m_animation;
};

// The last row of a list while more may come: the four rotating dots, 8 around.
QWidget *loadingRow(QWidget *parent = nullptr);
