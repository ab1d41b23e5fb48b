// The loading placeholder of a list: a column of grey cards under a sweeping shimmer.
// The cards' bar widths come from a generator seeded alike at each build, so the
// placeholder looks the same every time.
#pragma once

#include <QVariantAnimation>
#include <QWidget>

class _ShimmerCard : public QWidget {
    Q_OBJECT
public:
    _ShimmerCard(double firstBarWidth, double secondBarWidth, QWidget *parent = nullptr);

    double firstBarWidth() const { return m_first; }
    double secondBarWidth() const { return m_second; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_first;
    double m_second;
};

class ListShimmer : public QWidget {
    Q_OBJECT
public:
    explicit ListShimmer(int count = 12, QWidget *parent = nullptr);

    int count() const { return m_count; }
    QList<_ShimmerCard *> cards() const;
    // The sweep's place, 0 to 1 (its band crosses the list from left to right).
    double phase() const { return m_sweep.currentValue().toDouble(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_count;
    QWidget *m_overlay;
    QVariantAnimation m_sweep;
};
