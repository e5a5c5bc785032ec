/*
 * Checks two helpers used by the daily page. `DailyStatsTexts` turns the day's registers of a
 * decoded live block into ten box texts. `GrownAxisMaximum` raises a chart axis top so that it
 * fits a list of values. The first test writes chosen registers into an otherwise empty live
 * block; the second feeds start tops and value lists.
 */
#include "app/monitoring/AxisMaximum.h"
#include "app/monitoring/DailyStatsTexts.h"
#include "tests/livepage/Replies.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace lumaro::monitoring {
namespace {

TEST(DailyStatsTextsTest, EveryBoxOfTheDay)
{
    struct Case {
        std::vector<std::pair<int, int>> registers;
        std::array<const char *, 10> texts;
    };
    // The first case shows the scales: 125 gives "12.5", 1025 gives "10.25", 987 gives "0.987",
    // and 250 stays "250". With 0xFFFF every register reads as unsigned, so the first box shows
    // 6553.5.
    const Case cases[] = {
        {{{0x010B, 125}, {0x010C, 143}, {0x010D, 1025}, {0x010E, 50}, {0x010F, 250}, {0x0110, 20}, {0x0111, 45},
          {0x0112, 30}, {0x0113, 987}, {0x0114, 350}},
         {"12.5", "14.3", "10.25", "0.50", "250", "20", "45", "30", "0.987", "0.350"}},
        {{}, {"0.0", "0.0", "0.00", "0.00", "0", "0", "0", "0", "0.000", "0.000"}},
        {{{0x010B, 0xFFFF}, {0x010C, 0xFFFF}, {0x010D, 0xFFFF}, {0x010E, 0xFFFF}, {0x010F, 0xFFFF}, {0x0110, 0xFFFF},
          {0x0111, 0xFFFF}, {0x0112, 0xFFFF}, {0x0113, 0xFFFF}, {0x0114, 0xFFFF}},
         {"6553.5", "6553.5", "655.35", "655.35", "65535", "65535", "65535", "65535", "65.535", "65.535"}},
    };
    for (const Case &c : cases) {
        core::Bytes block = test::LiveBlock({});
        for (const auto &[reg, value] : c.registers) {
            // Each register is stored big-endian after a 3-byte header at offset 2 × (reg −
            // 0x0100), so 0x010B fills bytes 25 and 26.
            block[3 + 2 * (reg - 0x0100)] = static_cast<std::uint8_t>(value >> 8);
            block[4 + 2 * (reg - 0x0100)] = static_cast<std::uint8_t>(value & 0xFF);
        }
        const auto live = DecodeLiveDataBlock(block);
        ASSERT_TRUE(live);
        const auto texts = DailyStatsTexts(live->today);
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], QString::fromLatin1(c.texts[i])) << "register " << i;
    }
}

TEST(AxisMaximumTest, GrowsToTheLargestRuleOfTheValues)
{
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::int32_t start;
        std::vector<double> values;
        std::int32_t top;
    };
    // Every expected top equals the whole part of 1.1 × the largest value, plus one. So 13.1 gives
    // 14.41 and then 15; 1.95e9 gives 2145000001; 0 gives 1. A result past the int32 range is held
    // at `kTop`.
    const Case cases[] = {
        {0, {13.1, 12.6, 0}, 15},
        {0, {0, 0, 0}, 1},
        {0, {12.3, 45.6}, 51},
        {51, {5}, 51},              // a smaller value keeps the axis
        {0, {-7}, 0},               // a negative value never lowers it
        {0, {3e9, 5}, kTop},        // too large for the rule: held at the largest
        {0, {1.95e9}, 2145000001},  // still fits
        {0, {2e9}, kTop},
        {0, {nan, 2}, 3},           // no number: left out
        {0, {-3e9}, 0},
    };
    // The first value labels a failure, because that is what tells the cases apart.
    for (const Case &c : cases)
        EXPECT_EQ(GrownAxisMaximum(c.start, c.values), c.top) << c.values.front();
}

}  // namespace
}  // namespace lumaro::monitoring
