// The height index of the lazy list on its own: row tops, the row at an offset and
// changes of one row's height, each checked against plain sums of the heights.
#include "lib/core/widgets/row_heights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// What the index must answer, worked out the slow way.
int plainPrefix(const std::vector<int> &heights, int row)
{
    // The top of a row is the sum of the heights above it. A row equal to the size gives the
    // total, e.g. {10, 30} at row 2 gives 40.
    return std::accumulate(heights.begin(), heights.begin() + row, 0);
}

// Scans rows in order and returns the first one whose bottom lies below y. A zero-height row never
// passes y, so it is never returned: with {0, 20}, y 0 gives row 1. Returns -1 at or past the
// total.
int plainFind(const std::vector<int> &heights, int y)
{
    int top = 0;
    for (int row = 0; row < int(heights.size()); ++row) {
        top += heights[std::size_t(row)];
        if (y < top)
            return row;
    }
    return -1;
}

// Checks every row top, including the one just past the last row, and every offset in [0, total).
// The index is therefore never asked about an offset at or past the end here.
void expectAgrees(const RowHeights &index, const std::vector<int> &heights, const std::string &what)
{
    SCOPED_TRACE(what);
    const int total = std::accumulate(heights.begin(), heights.end(), 0);
    ASSERT_EQ(index.total(), total);
    for (int row = 0; row <= int(heights.size()); ++row)
        ASSERT_EQ(index.prefix(row), plainPrefix(heights, row)) << "top of row " << row;
    for (int y = 0; y < total; ++y)
        ASSERT_EQ(index.find(y), plainFind(heights, y)) << "row at offset " << y;
}

struct HeightsCase {
    const char *name;
    std::vector<int> heights;
};

class RowHeightsTest : public ::testing::TestWithParam<HeightsCase> {};

TEST_P(RowHeightsTest, TopsAndRowsAtOffsetsMatchThePlainSums)
{
    const std::vector<int> &heights = GetParam().heights;
    RowHeights index;
    index.rebuild(heights);
    expectAgrees(index, heights, "built");
}

TEST_P(RowHeightsTest, OneRowChangingItsHeightMovesOnlyTheRowsBelowIt)
{
    std::vector<int> heights = GetParam().heights;
    RowHeights index;
    index.rebuild(heights);
    for (int row = 0; row < int(heights.size()); ++row) {
        // Grows, then shrinks below what it was (to nothing at the first row); never
        // below nothing.
        const int was = heights[std::size_t(row)];
        // Growing by 7 + row means the change is never zero.
        const int grown = 7 + row;
        index.add(row, grown);
        heights[std::size_t(row)] += grown;
        expectAgrees(index, heights, "row " + std::to_string(row) + " grown");
        // This is the delta to the target height. At row 0 the target is 0; elsewhere it is one
        // less than the original, floored at 0. For example, row 1 with 10 has grown to 18, its
        // target is 9, so the delta is 9 - 18 = -9.
        const int shrunk = (row == 0 ? 0 : std::max(0, was - 1)) - heights[std::size_t(row)];
        index.add(row, shrunk);
        heights[std::size_t(row)] += shrunk;
        expectAgrees(index, heights, "row " + std::to_string(row) + " shrunk");
    }
}

TEST_P(RowHeightsTest, ARebuildForgetsTheRowsBefore)
{
    const std::vector<int> &heights = GetParam().heights;
    RowHeights index;
    // Forty rows of 100, one of them edited, leave state behind. A rebuild with fewer rows, or
    // none, would expose anything left over.
    index.rebuild(std::vector<int>(40, 100));
    index.add(3, 50);
    index.rebuild(heights);
    expectAgrees(index, heights, "rebuilt");
}

std::vector<int> seededHeights(std::size_t count)
{
    // The fixed seed gives the same seventy heights on every run, and the range 0 to 90 includes
    // zero-height rows.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> height(0, 90);
    std::vector<int> heights(count);
    for (int &h : heights)
        h = height(random);
    return heights;
}

INSTANTIATE_TEST_SUITE_P(Lists, RowHeightsTest,
                         ::testing::Values(HeightsCase{"none", {}}, HeightsCase{"one", {56}},
                                           HeightsCase{"two", {10, 30}},
                                           // Powers of two and one past them: the tree's edges.
                                           HeightsCase{"eight", {1, 2, 3, 4, 5, 6, 7, 8}},
                                           HeightsCase{"nine", {9, 8, 7, 6, 5, 4, 3, 2, 1}},
                                           HeightsCase{"empty rows between", {0, 20, 0, 0, 15, 0}},
                                           HeightsCase{"seventy seeded", seededHeights(70)}),
                         [](const ::testing::TestParamInfo<HeightsCase> &info) {
                             // GoogleTest names may hold only letters, digits and underscores, so
                             // spaces in the case name become underscores.
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

TEST(RowHeights, AnIndexNeverBuiltHoldsNoRows)
{
    // An index that was never built answers 0 from find(0), whereas plainFind gives -1 for an
    // empty list.
    const RowHeights index;
    EXPECT_EQ(index.total(), 0);
    EXPECT_EQ(index.prefix(0), 0);
    EXPECT_EQ(index.find(0), 0);
}

} // namespace
