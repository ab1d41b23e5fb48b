// A row of items that wraps: items stand left to right at their preferred size, a given
// spacing apart, and go on to a new run below when the width is used up. An item wider
// than the whole width takes a run of its own, cut to the width.
#pragma once

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    int horizontalSpacing() const { return m_horizontal; }
    int verticalSpacing() const { return m_vertical; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in the rectangle (only measures when `apply` is false) and gives
    // the height they take.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_horizontal;
    int m_vertical;
};
