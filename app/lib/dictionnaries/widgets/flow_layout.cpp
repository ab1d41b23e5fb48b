/*
 * Lays items out in wrapping runs. arrange does the work both for measuring (heightForWidth) and
 * for placing (setGeometry), so the height reported for a width always matches what placing at
 * that width uses.
 */
#include "lib/dictionnaries/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent)
    , m_horizontal(horizontalSpacing)
    , m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, so each taken item is deleted; takeAt returns null once the list
    // is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    // A zero-high rectangle at the given width, since only the width matters when measuring.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // Every item may be cut to the width, so the smallest width is that of one item's
    // smallest size.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All on one run.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing goes only between visible items, never before the first.
        width += (width > 0 ? m_horizontal : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int runHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        // No item is wider than the area; a negative area width counts as zero.
        size.setWidth(std::min(size.width(), std::max(0, area.width())));
        // Wraps only when the item is not the first of its run and would pass the right edge
        // (QRect's right() is one less than x plus width). With width 100 and spacing 8, items of
        // 60 and 40 wrap, because the second would end at 108.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            // A new run below.
            x = area.x();
            y += runHeight + m_vertical;
            runHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_horizontal;
        runHeight = std::max(runHeight, size.height());
    }
    const QMargins m = contentsMargins();
    // Height from the top of rect: the top margin is already in y, and the bottom margin is added
    // here. With no visible items, it is just the two margins.
    return y + runHeight - rect.y() + m.bottom();
}
