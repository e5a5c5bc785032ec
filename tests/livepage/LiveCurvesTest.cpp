/*
 * Checks LiveCurves, which keeps 30 points for each of kSeries series in the voltage, current and
 * power charts, plus an axis maximum per chart. Before each test the fixture calls Reset and then
 * InitCurves, which leaves zero points and a zero axis. Each Update adds the newest values at the
 * back and drops the oldest from the front. The tests fix how the axis grows, what Reset clears,
 * and that non-numeric input is refused whole.
 */
#include "app/monitoring/LiveCurves.h"

#include <gtest/gtest.h>
#include <limits>

namespace lumaro::monitoring {
namespace {

class LiveCurvesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        curves.Reset();
        curves.InitCurves();
    }
    LiveCurves curves;
};

TEST_F(LiveCurvesTest, StartAsThirtyZeroPointsWithoutAxis)
{
    EXPECT_EQ(curves.CurvePoints(), 30);
    for (auto chart : {LiveCurves::Voltage, LiveCurves::Current, LiveCurves::Power}) {
        EXPECT_EQ(curves.AxisMax(chart), 0);
        for (int s = 0; s < LiveCurves::kSeries; ++s)
            EXPECT_EQ(curves.Series(chart, s), std::vector<double>(30, 0.0));
    }
}

TEST_F(LiveCurvesTest, FirstUpdateSetsTheAxisAndTheNewestPoint)
{
    ASSERT_TRUE(curves.Update(LiveCurves::Voltage, {13.1, 12.6, 0}));
    // The axis rounds up past the largest value: 13.1 gives 15 here, and below, 0 gives 1 and 45
    // gives 50.
    EXPECT_EQ(curves.AxisMax(LiveCurves::Voltage), 15);
    EXPECT_EQ(curves.AxisMax(LiveCurves::Current), 0) << "only the updated chart";
    std::vector<double> array(30, 0.0), battery(30, 0.0);
    array.back() = 13.1;
    battery.back() = 12.6;
    EXPECT_EQ(curves.Series(LiveCurves::Voltage, 0), array);
    EXPECT_EQ(curves.Series(LiveCurves::Voltage, 1), battery);
    EXPECT_EQ(curves.Series(LiveCurves::Voltage, 2), std::vector<double>(30, 0.0));
}

TEST_F(LiveCurvesTest, AxisOnlyGrows)
{
    curves.Update(LiveCurves::Power, {0, 0, 0});
    EXPECT_EQ(curves.AxisMax(LiveCurves::Power), 1);
    curves.Update(LiveCurves::Power, {45, 40, 13});
    EXPECT_EQ(curves.AxisMax(LiveCurves::Power), 50);
    curves.Update(LiveCurves::Power, {5, 4, 3});
    EXPECT_EQ(curves.AxisMax(LiveCurves::Power), 50);
    curves.InitCurves();
    EXPECT_EQ(curves.AxisMax(LiveCurves::Power), 50) << "setting the points up again keeps the axis";
    curves.Reset();
    EXPECT_EQ(curves.AxisMax(LiveCurves::Power), 0);
    EXPECT_EQ(curves.CurvePoints(), 0);
}

TEST_F(LiveCurvesTest, TheThirtyFirstUpdatePushesOutTheFirst)
{
    for (int i = 1; i <= 31; ++i)
        curves.Update(LiveCurves::Current, {double(i), 0, 0});
    const auto &array = curves.Series(LiveCurves::Current, 0);
    // After 31 updates the first value, 1, has left, so the 30 points hold 2 to 31.
    EXPECT_EQ(array.front(), 2);
    EXPECT_EQ(array.back(), 31);
}

TEST_F(LiveCurvesTest, AValueTooLargeForTheAxisHoldsItAtItsLargest)
{
    curves.Update(LiveCurves::Voltage, {1, 1, 1});
    ASSERT_TRUE(curves.Update(LiveCurves::Voltage, {20, 3e9, 1}));
    // 3e9 does not fit the 32-bit axis, so the axis stops at the qint32 maximum while the series
    // still keeps 3e9.
    EXPECT_EQ(curves.AxisMax(LiveCurves::Voltage), 2147483647);
    EXPECT_EQ(curves.Series(LiveCurves::Voltage, 1).back(), 3e9) << "the update is done whole";
    EXPECT_EQ(curves.Series(LiveCurves::Voltage, 2).back(), 1);
}

TEST_F(LiveCurvesTest, ValuesThatAreNoNumbersNeverReachTheCurves)
{
    curves.Update(LiveCurves::Current, {1, 2, 3});
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // Update returns false and changes nothing when any value is NaN or infinite. The axis
        // stays at 4 from the {1, 2, 3} update, and the newest point stays 1.
        EXPECT_FALSE(curves.Update(LiveCurves::Current, {5, bad, 5}));
        EXPECT_EQ(curves.AxisMax(LiveCurves::Current), 4);
        EXPECT_EQ(curves.Series(LiveCurves::Current, 0).back(), 1);
    }
}

}  // namespace
}  // namespace lumaro::monitoring
