// Sums of row heights (a Fenwick tree): the top of a row and the row at an offset in
// logarithmic time, and one row's height changed in logarithmic time.
#pragma once

#include <vector>

class RowHeights {
public:
    // The rows' heights, in order, replace the ones held.
    void rebuild(const std::vector<int> &heights);
    // The row's height grows by delta (shrinks when negative).
    void add(int row, int delta);
    // The sum of the heights of rows [0, row).
    int prefix(int row) const;
    int total() const { return m_total; }
    // The row that holds offset y (y in [0, total)).
    int find(int y) const;

private:
    std::vector<int> m_tree{0}; // 1-based; m_tree[0] unused
    int m_total = 0;
};
