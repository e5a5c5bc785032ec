/*
 * Checks three pure helpers. IsManualLoadMode reads the load mode from a 5-byte reply and answers
 * only for that shape. LoadSwitchRequest builds the write to register 0x010A. AxisMaximum scales a
 * value by 1.1, rounds down, adds one, and fails when the result leaves 32 bits.
 */
#include "app/monitoring/AxisMaximum.h"
#include "app/monitoring/LoadSwitch.h"
#include "tests/livepage/Replies.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace lumaro::monitoring {
namespace {

TEST(LoadSwitch, ManualModeOnlyForFifteen)
{
    const std::pair<int, bool> modes[] = {{15, true}, {0, false}, {14, false}, {16, false}, {17, false},
                                          // only the low byte is read
                                          {0x010F, true}, {0x0F00, false}};
    for (const auto &[mode, manual] : modes)
        EXPECT_EQ(IsManualLoadMode(test::LoadModeReply(mode)), std::optional(manual)) << mode;
}

TEST(LoadSwitch, OtherRepliesSayNothing)
{
    // Nine bytes with 15 where a mode would sit are still not a mode reply.
    core::Bytes nine{1, 3, 6, 0, 15, 0, 0, 0, 0};
    EXPECT_EQ(IsManualLoadMode(nine), std::nullopt);
    EXPECT_EQ(IsManualLoadMode(test::LiveBlock({{0x0100, 15}})), std::nullopt);
    EXPECT_EQ(IsManualLoadMode({1, 3, 2, 0}), std::nullopt);
    EXPECT_EQ(IsManualLoadMode({}), std::nullopt);
}

TEST(LoadSwitch, RequestsWriteTheSwitchRegister)
{
    // Register 0x010A gets 1 for on and 0 for off.
    EXPECT_EQ(test::Request("1", LoadSwitchRequest(true)), *core::HexToFrame(u"01 06 010A 0001"));
    EXPECT_EQ(test::Request("1", LoadSwitchRequest(false)), *core::HexToFrame(u"01 06 010A 0000"));
}

TEST(AxisMaximum, TenthAboveRoundedDownPlusOne)
{
    // 12.6 × 1.1 = 13.86, down to 13, plus 1 gives 14; -0.5 × 1.1 = -0.55, down to -1, plus 1
    // gives 0; 1952257860 × 1.1 = 2147483646, plus 1 gives the int maximum.
    const std::pair<double, std::int32_t> cases[] = {
        {12.6, 14}, {13.1, 15}, {0, 1}, {45.6, 51}, {100, 111},
        // Int rounds down below zero too.
        {-0.5, 0}, {-1, -1}, {-10, -10},
        // The largest value whose result still fits.
        {1952257860.0, 2147483647}};
    for (const auto &[value, top] : cases)
        EXPECT_EQ(AxisMaximum(value), std::optional(top)) << value;
}

TEST(AxisMaximum, FailsBeyondThirtyTwoBits)
{
    // 1952257861 × 1.1 rounds down to 2147483647, and adding one overflows; NaN and infinity have
    // no integer at all.
    for (double value : {1952257861.0, 1e12, -1953000000.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(AxisMaximum(value), std::nullopt) << value;
}

}  // namespace
}  // namespace lumaro::monitoring
