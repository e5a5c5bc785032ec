/*
 * Checks the mapping from a decoded 73-byte live block to the texts of the live page's boxes:
 * value scaling, the split temperature register, the charging-state text, and which fault bits set
 * which state text. finalTexts decodes a block built by LiveBlock and keeps the last text written
 * for each field. The second test checks the order of the writes, including the load state that is
 * written twice.
 */
#include "app/monitoring/LivePageTexts.h"
#include "tests/livepage/Replies.h"

#include <gtest/gtest.h>
#include <map>

namespace lumaro::monitoring {
namespace {

using test::LiveBlock;

// The text each box ends with after the block is written.
std::map<LiveField, QString> finalTexts(const core::Bytes &reply)
{
    const auto data = DecodeLiveDataBlock(reply);
    EXPECT_TRUE(data);
    std::map<LiveField, QString> texts;
    // The map overwrites earlier entries, so a field written twice keeps its later text.
    for (const LiveFieldText &entry : LivePageTexts(*data))
        texts[entry.field] = entry.text;
    return texts;
}

struct Case {
    const char *what;
    core::Bytes reply;
    std::map<LiveField, QString> expected;
};

TEST(LivePageTexts, ValuesAndStatesFromTheLiveBlock)
{
    using F = LiveField;
    // Worked values: 182 shows as 18.2, 250 as 2.50 and 320 as 3.20, while 45 stays whole. 0x1F55
    // keeps only its low byte 0x55, which is 85. A temperature byte of 200 shows -72.0 and 129
    // shows -1.0, while a low byte of 128 shows 128.0. Bit 15 of 0x0120 gives the on text for the
    // load, and only register 0x0122 feeds the fault texts.
    const Case cases[] = {
        {"panel", LiveBlock({{0x0107, 182}, {0x0108, 250}, {0x0109, 45}}),
         {{F::PanelVoltage, "18.2"}, {F::PanelCurrent, "2.50"}, {F::PanelPower, "45"}}},
        {"battery; the high byte of the charge register is not read",
         LiveBlock({{0x0100, 0x1F55}, {0x0101, 125}, {0x0102, 320}}),
         {{F::StateOfCharge, "85"}, {F::BatteryVoltage, "12.5"}, {F::BatteryCurrent, "3.20"}}},
        {"load", LiveBlock({{0x0104, 124}, {0x0105, 105}, {0x0106, 13}}),
         {{F::LoadVoltage, "12.4"}, {F::LoadCurrent, "1.05"}, {F::LoadPower, "13"}}},
        {"temperatures: controller high byte, battery low byte", LiveBlock({{0x0103, 200 << 8 | 128}}),
         {{F::ControllerTemperature, "-72.0"}, {F::BatteryTemperature, "128.0"}}},
        {"a byte of 129 is minus one", LiveBlock({{0x0103, 129 << 8 | 25}}),
         {{F::ControllerTemperature, "-1.0"}, {F::BatteryTemperature, "25.0"}}},
        {"charging state 2", LiveBlock({{0x0120, 2}}), {{F::ChargingState, QString::fromUtf8("MPPT充电")}}},
        {"charging state 9 has no text", LiveBlock({{0x0120, 9}}), {{F::ChargingState, ""}}},
        {"nothing wrong", LiveBlock({}),
         {{F::BatteryState, QString::fromUtf8("正常")}, {F::PanelState, QString::fromUtf8("正常")},
          {F::ControllerState, QString::fromUtf8("正常")}, {F::LoadState, QString::fromUtf8("已关闭")}}},
        {"the first fault register is not the live page's", LiveBlock({{0x0121, 0x1FFF}, {0x0120, 0x8000}}),
         {{F::BatteryState, QString::fromUtf8("正常")}, {F::PanelState, QString::fromUtf8("正常")},
          {F::ControllerState, QString::fromUtf8("正常")}, {F::LoadState, QString::fromUtf8("已打开")}}},
        {"reversed panel in the second fault register", LiveBlock({{0x0122, 1 << 12}}),
         {{F::PanelState, QString::fromUtf8("太阳板反接")}}},
        {"battery over-temperature wins over over-discharge; the controller stays normal",
         LiveBlock({{0x0122, 1 << 0 | 1 << 6}}),
         {{F::BatteryState, QString::fromUtf8("蓄电池超温")}, {F::ControllerState, QString::fromUtf8("正常")}}},
        {"bit 8 does not calm the panel on this page", LiveBlock({{0x0122, 1 << 7 | 1 << 8}}),
         {{F::PanelState, QString::fromUtf8("超功率")}}},
        {"controller over-temperature", LiveBlock({{0x0122, 1 << 5}}),
         {{F::ControllerState, QString::fromUtf8("设备超温")}}},
        {"a load fault replaces the on text", LiveBlock({{0x0120, 0x8000}, {0x0122, 1 << 4}}),
         {{F::LoadState, QString::fromUtf8("负载过流")}}},
        {"short circuit is tested last", LiveBlock({{0x0122, 1 << 3 | 1 << 4}}),
         {{F::LoadState, QString::fromUtf8("负载短路")}}},
    };
    // Only the fields listed for each case are compared; at() throws for a field the texts never
    // name, and that fails the test.
    for (const Case &c : cases) {
        const auto texts = finalTexts(c.reply);
        for (const auto &[field, text] : c.expected)
            EXPECT_EQ(texts.at(field), text) << c.what << ", field " << static_cast<int>(field);
    }
}

TEST(LivePageTexts, WrittenInTheOrderOfThePageWithTheLoadStateTwice)
{
    using F = LiveField;
    // 0x8000 reports the load on and bit 3 of 0x0122 a short circuit, so the load state has two
    // different texts to write.
    const auto data = DecodeLiveDataBlock(LiveBlock({{0x0120, 0x8000}, {0x0122, 1 << 3}}));
    ASSERT_TRUE(data);
    const auto texts = LivePageTexts(*data);
    std::vector<F> order;
    for (const LiveFieldText &entry : texts)
        order.push_back(entry.field);
    // Seventeen entries for sixteen fields: LoadState sits at index 11 and again at the end.
    const std::vector<F> expected{F::PanelCurrent, F::PanelVoltage,   F::PanelPower,         F::ChargingState,
                                  F::BatteryVoltage, F::ControllerTemperature, F::BatteryCurrent, F::StateOfCharge,
                                  F::LoadVoltage,  F::LoadCurrent,    F::LoadPower,          F::LoadState,
                                  F::BatteryTemperature, F::BatteryState, F::PanelState,     F::ControllerState,
                                  F::LoadState};
    EXPECT_EQ(order, expected);
    // First the switch state, then, after every other box, the fault that replaces it.
    EXPECT_EQ(texts[11].text, QString::fromUtf8("已打开"));
    EXPECT_EQ(texts.back().text, QString::fromUtf8("负载短路"));
}

}  // namespace
}  // namespace lumaro::monitoring
