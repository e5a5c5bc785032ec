/*
 * Checks ChartData, the 1-based cell table behind the chart. Reshaping keeps surviving cells and
 * labels. New cells read 0, and unlabeled columns read "C" plus their number. The row count never
 * drops below one. Cells or labels outside the table read 0 and refuse writes. ShownRange picks
 * the axis limits from the settings or from the data.
 */
#include "platform/chart/ChartData.h"

#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

TEST(ChartDataTest, ReshapingKeepsTheCellsThatRemain)
{
    ChartData data;
    data.setColumnCount(3);
    data.setRowCount(4);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c)
            data.setData(r, c, r * 10 + c);
    data.setColumnLabel(2, QStringLiteral("Battery"));

    // Cell (4, 2) = 42 lies inside both the old and the new shape, so it survives dropping column
    // 3 and adding row 5.
    data.setColumnCount(2);
    data.setRowCount(5);
    EXPECT_EQ(data.data(4, 2), 42);
    EXPECT_EQ(data.data(1, 1), 11);
    EXPECT_EQ(data.data(5, 1), 0) << "a new row starts at 0";
    EXPECT_EQ(data.data(1, 3), 0) << "a dropped column is gone";
    EXPECT_EQ(data.columnLabel(2), QStringLiteral("Battery"));
    EXPECT_EQ(data.columnLabel(1), QStringLiteral("C1"));

    // A request for zero rows leaves one row, and that row keeps its old cells, such as 12 at (1,
    // 2).
    data.setRowCount(0);
    EXPECT_EQ(data.rowCount(), 1) << "the chart always keeps one row";
    EXPECT_EQ(data.data(1, 2), 12);
}

TEST(ChartDataTest, CellsOutsideTheTableReadZeroAndRefuseWrites)
{
    ChartData data;
    data.setRowCount(2);
    // With two rows and the default single column, the cases fall before row 1, past row 2, before
    // column 1, past column 1, and at negative indices.
    for (const auto &[row, column] : {std::pair{0, 1}, {3, 1}, {1, 0}, {1, 2}, {-1, -1}}) {
        EXPECT_FALSE(data.setData(row, column, 5)) << row << "," << column;
        EXPECT_EQ(data.data(row, column), 0);
        // The row passed is either the case's row below 1 or row 3, past the end, so every label
        // write must fail.
        EXPECT_FALSE(data.setRowLabel(row < 1 ? row : 3, QStringLiteral("x")));
    }
    EXPECT_TRUE(data.setData(2, 1, 7.5));
    EXPECT_EQ(data.data(2, 1), 7.5);
}

TEST(ChartDataTest, ShownRange)
{
    ChartData data;
    data.setRowCount(3);
    data.setData(1, 1, -2);
    data.setData(2, 1, 9);
    struct Case {
        ValueAxis axis;
        double low, high;
    };
    // A manual maximum not above the minimum gives one unit above the minimum: 0 and 0 give 0 to
    // 1, and 5 and 3 give 5 to 6. Automatic mode takes the data's extremes, -2 and 9.
    const Case cases[] = {
        {{false, 0, 15, 1}, 0, 15},
        {{false, 0, 0, 1}, 0, 1},   // no maximum yet: one unit high
        {{false, 5, 3, 1}, 5, 6},
        {{true, 0, 15, 1}, -2, 9},  // automatic: fits the values
    };
    for (const Case &c : cases) {
        const AxisRange range = ShownRange(c.axis, data);
        EXPECT_EQ(range.low, c.low);
        EXPECT_EQ(range.high, c.high);
    }
}

}  // namespace
}  // namespace lumaro::platform
