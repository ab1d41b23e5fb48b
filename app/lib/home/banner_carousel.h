// The banner slot's pager: one full-width banner a page, 170 high, with a row of dots
// under it that follows the page shown. Pages change only when the user drags or swipes
// them; a single banner is shown alone, without dots.
#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

class _DotIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 300;
    _DotIndicator(bool active, QColor color, QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    // The dot's drawn width now (6 to 20 while it changes).
    double dotWidth() const;
    bool isChanging() const { return m_change.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override { return {26, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
    QColor m_color;
    QVariantAnimation m_change; // 0 inactive .. 1 active
};

class BannerCarousel : public QWidget {
    Q_OBJECT
public:
    explicit BannerCarousel(QList<QWidget *> banners, QWidget *parent = nullptr);

    int currentIndex() const { return m_index; }
    const QList<QWidget *> &banners() const { return m_banners; }
    QList<_DotIndicator *> dots() const { return m_dots; }
    // The pager's page position (the index while at rest).
    double position() const { return m_position; }
    bool isSettling() const { return m_settle.state() == QAbstractAnimation::Running; }

signals:
    void currentIndexChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePages();
    void settleTo(int index);

    QList<QWidget *> m_banners;
    QList<_DotIndicator *> m_dots;
    QWidget *m_pager = nullptr;
    int m_index = 0;
    double m_position = 0;
    QVariantAnimation m_settle;
    // A drag under way.
    bool m_pressing = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    double m_pressPosition = 0;
};
