/*
 * Checks two status helpers. ChargingStateText turns a charging code into its text, and any
 * unknown code gives an empty string. DescribeStatus turns a 16-bit fault word and the load switch
 * into four group texts (battery, panel, controller, load) plus a charging text, in each of three
 * wordings. Each Case gives one fault word and the texts expected for every wording, so a single
 * table row shows how the three places differ for the same faults.
 */
#include "app/monitoring/StatusTexts.h"

#include <gtest/gtest.h>

using namespace lumaro::monitoring;

namespace {

// One fault word and load state, with the four texts expected from the Logger, Overview and
// LivePage wordings, in group order.
struct Case {
    std::uint16_t faults;
    bool loadOn;
    // battery, panel, controller, load for logger / overview / live page
    std::array<const char *, 4> logger, overview, live;
};

// Builds a fault mask from bit numbers. For example, {0, 2} gives 1 | 4 = 5. Only bits 0 to 15 fit
// the 16-bit result.
std::uint16_t bits(std::initializer_list<int> list)
{
    std::uint16_t v = 0;
    for (int b : list)
        v |= static_cast<std::uint16_t>(1u << b);
    return v;
}

}  // namespace

TEST(StatusTexts, ChargingStates)
{
    EXPECT_EQ(ChargingStateText(0), QString::fromUtf8("未开启充电"));
    EXPECT_EQ(ChargingStateText(2), QString::fromUtf8("MPPT充电"));
    EXPECT_EQ(ChargingStateText(6), QString::fromUtf8("限流充电"));
    // Codes from 7 upward, including the top of the byte range, map to an empty string.
    for (int code : {7, 128, 200, 255})
        EXPECT_EQ(ChargingStateText(code), "") << code;
}

TEST(StatusTexts, FaultWordingsOfTheThreePlaces)
{
    // The same bit can land in different groups per wording. Bit 6 alone fills the logger's
    // controller text but the live page's battery text, and the overview drops it. Bits 7 and 8
    // show only on the live page. The logger reports the load as "0" or "1" from loadOn unless a
    // load bit is set.
    const Case cases[] = {
        {0, false, {"正常", "正常", "正常", "0"}, {"正常", "正常", "正常", "已关闭"}, {"正常", "正常", "正常", "已关闭"}},
        {bits({0, 2}), true, {"蓄电池过放", "正常", "正常", "1"}, {"过放", "正常", "正常", "已打开"}, {"过放", "正常", "正常", "已打开"}},
        {bits({0, 1, 2}), true, {"蓄电池超压", "正常", "正常", "1"}, {"超压", "正常", "正常", "已打开"}, {"超压", "正常", "正常", "已打开"}},
        {bits({2}), true, {"蓄电池欠压警告", "正常", "正常", "1"}, {"欠压警告", "正常", "正常", "已打开"}, {"欠压警告", "正常", "正常", "已打开"}},
        {bits({1, 6}), false, {"蓄电池超压", "正常", "蓄电池超温", "0"}, {"超压", "正常", "正常", "已关闭"}, {"蓄电池超温", "正常", "正常", "已关闭"}},
        {bits({7, 8}), false, {"正常", "正常", "正常", "0"}, {"正常", "正常", "正常", "已关闭"}, {"正常", "超功率", "正常", "已关闭"}},
        {bits({7, 8, 12}), false, {"正常", "太阳能板反接", "正常", "0"}, {"正常", "太阳能板反接", "正常", "已关闭"}, {"正常", "太阳板反接", "正常", "已关闭"}},
        {bits({9}), false, {"正常", "太阳能板超电压", "正常", "0"}, {"正常", "太阳能板超压", "正常", "已关闭"}, {"正常", "超压", "正常", "已关闭"}},
        {bits({6}), false, {"正常", "正常", "蓄电池超温", "0"}, {"正常", "正常", "正常", "已关闭"}, {"蓄电池超温", "正常", "正常", "已关闭"}},
        {bits({5, 6}), false, {"正常", "正常", "设备超温", "0"}, {"正常", "正常", "设备超温", "已关闭"}, {"蓄电池超温", "正常", "设备超温", "已关闭"}},
        {bits({3, 4}), true, {"正常", "正常", "正常", "负载短路"}, {"正常", "正常", "正常", "负载短路"}, {"正常", "正常", "正常", "负载短路"}},
        {bits({4}), true, {"正常", "正常", "正常", "负载过载"}, {"正常", "正常", "正常", "负载过流"}, {"正常", "正常", "正常", "负载过流"}},
        {0xFFFF, true, {"蓄电池超压", "太阳能板反接", "设备超温", "负载短路"}, {"超压", "太阳能板反接", "设备超温", "负载短路"}, {"蓄电池超温", "太阳板反接", "设备超温", "负载短路"}},
    };
    for (const Case &c : cases) {
        const std::pair<Wording, std::array<const char *, 4>> expected[] = {
            {Wording::Logger, c.logger}, {Wording::Overview, c.overview}, {Wording::LivePage, c.live}};
        for (const auto &[wording, texts] : expected) {
            // The charging argument is fixed at 1, so every wording must give the same charging
            // text.
            const StatusTexts t = DescribeStatus(wording, c.loadOn, 1, c.faults);
            const QString got[] = {t.battery, t.panel, t.controller, t.load};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(got[i], QString::fromUtf8(texts[i]))
                    << "faults " << std::hex << c.faults << " wording " << static_cast<int>(wording) << " group " << i;
            EXPECT_EQ(t.charging, QString::fromUtf8("开始充电"));
        }
    }
}
