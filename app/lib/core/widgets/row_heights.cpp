/*
 * Keeps a 1-based Fenwick tree over row heights: node i holds the sum of the rows that end at i
 * and span its lowest set bit, i & (~i + 1). Rows {3, 5, 2} build m_tree {_, 3, 8, 2} with a total
 * of 10.
 */
#include "lib/core/widgets/row_heights.h"

void RowHeights::rebuild(const std::vector<int> &heights)
{
    const std::size_t n = heights.size();
    m_tree.assign(n + 1, 0);
    m_total = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        m_tree[i] += heights[i - 1];
        m_total += heights[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

// The row is 0-based, so it starts at node row + 1 and climbs through each node that covers it.
void RowHeights::add(int row, int delta)
{
    const std::size_t n = m_tree.size() - 1;
    for (std::size_t i = std::size_t(row) + 1; i <= n; i += i & (~i + 1))
        m_tree[i] += delta;
    m_total += delta;
}

int RowHeights::prefix(int row) const
{
    int sum = 0;
    for (std::size_t i = std::size_t(row); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

// Descends by powers of two, keeping the largest prefix not above y. For y = 9 over {3, 5, 2},
// step 2 takes 8 and leaves 1, then step 1 rejects 2, giving row 2.
int RowHeights::find(int y) const
{
    const std::size_t n = m_tree.size() - 1;
    std::size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    std::size_t pos = 0;
    int rest = y;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && m_tree[pos + step] <= rest) {
            pos += step;
            rest -= m_tree[pos];
        }
    }
    return int(pos);
}
