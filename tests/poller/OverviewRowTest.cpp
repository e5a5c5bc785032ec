/*
 * Checks DecodeOverviewTexts, which turns one live-data reply into the texts of an overview row,
 * and the kOverviewFields table that ties each text to a column. Replies are built byte by byte:
 * liveReply writes the header, the status word and both fault words, and setWord puts a big-endian
 * 16-bit word at any offset. Each test compares the decoded texts with expected strings, pinning
 * down the byte layout, which state wins when several fault bits are set, and how 32-bit totals
 * and thousandths are written.
 */
#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/OverviewRow.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace lumaro::monitoring;
using lumaro::core::Bytes;

namespace {

// A live block reply with the status word, the fault word and nothing else set.
Bytes liveReply(int statusHigh = 0, int chargingState = 0, int faultWord = 0, int faultWord2 = 0)
{
    // The header is address 7, function code 3 and a byte count of 70. Every other byte stays
    // zero, so each case sets only the bytes it checks.
    Bytes r(kLiveDataLength, 0);
    r[0] = 7;
    r[1] = 3;
    r[2] = 70;
    // Byte 67 is the high byte of the status word, and only its bit 7 (the load) is read. Byte 68
    // is the low byte, the charging state.
    r[67] = static_cast<std::uint8_t>(statusHigh);
    r[68] = static_cast<std::uint8_t>(chargingState);
    // Both fault words are stored high byte first, so 0x1100 gives 0x11 and then 0x00.
    r[69] = static_cast<std::uint8_t>(faultWord >> 8);
    r[70] = static_cast<std::uint8_t>(faultWord);
    r[71] = static_cast<std::uint8_t>(faultWord2 >> 8);
    r[72] = static_cast<std::uint8_t>(faultWord2);
    return r;
}

void setWord(Bytes &r, std::size_t i, int value)
{
    r[i] = static_cast<std::uint8_t>(value >> 8);
    r[i + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST(OverviewRow, OnlyALiveBlockGivesRowTexts)
{
    // Lengths one short (72) and one long (74) of a live reply are refused, as are the lengths of
    // the product-information (37) and load-mode (5) replies and an empty buffer, even with every
    // byte set.
    for (std::size_t length : {std::size_t{37}, std::size_t{5}, std::size_t{72}, std::size_t{74}, std::size_t{0}})
        EXPECT_FALSE(DecodeOverviewTexts(Bytes(length, 1))) << length;
    EXPECT_TRUE(DecodeOverviewTexts(liveReply()));
}

TEST(OverviewRow, StatesInTheOverviewWording)
{
    struct Case {
        const char *what;
        int statusHigh, charging, faultWord, faultWord2;
        const char *device, *panel, *charge, *battery, *load;
    };
    // Several cases set more than one fault bit to fix which text wins. Charging states 7 and 200
    // give an empty text, and the second fault word changes nothing even at 0xFFFF.
    const Case cases[] = {
        {"all normal, load off", 0x00, 0, 0, 0, "正常", "正常", "未开启充电", "正常", "已关闭"},
        {"load on, MPPT", 0x80, 2, 0, 0, "正常", "正常", "MPPT充电", "正常", "已打开"},
        {"charging state 6", 0x00, 6, 0, 0, "正常", "正常", "限流充电", "正常", "已关闭"},
        {"charging state 7 shows nothing", 0x00, 7, 0, 0, "正常", "正常", "", "正常", "已关闭"},
        {"charging state 200 shows nothing", 0x00, 200, 0, 0, "正常", "正常", "", "正常", "已关闭"},
        {"only bit 7 of the high byte is the load", 0x7F, 1, 0, 0, "正常", "正常", "开始充电", "正常", "已关闭"},
        {"bits 0 and 2: over-discharge wins", 0, 0, 0x0005, 0, "正常", "正常", "未开启充电", "过放", "已关闭"},
        {"bits 0 and 1: over-voltage last", 0, 0, 0x0003, 0, "正常", "正常", "未开启充电", "超压", "已关闭"},
        {"bit 2 alone", 0, 0, 0x0004, 0, "正常", "正常", "未开启充电", "欠压警告", "已关闭"},
        {"bits 7 and 8: panel normal again", 0, 0, 0x0180, 0, "正常", "正常", "未开启充电", "正常", "已关闭"},
        {"bits 8 and 12: reversed", 0, 0, 0x1100, 0, "正常", "太阳能板反接", "未开启充电", "正常", "已关闭"},
        {"bit 7: panel over-power", 0, 0, 0x0080, 0, "正常", "太阳能板功率过大", "未开启充电", "正常", "已关闭"},
        {"bit 9 alone: panel over-voltage", 0, 0, 0x0200, 0, "正常", "太阳能板超压", "未开启充电", "正常", "已关闭"},
        {"bits 7 and 9: over-power wins", 0, 0, 0x0280, 0, "正常", "太阳能板功率过大", "未开启充电", "正常", "已关闭"},
        {"bit 5: controller over-temperature", 0, 0, 0x0020, 0, "设备超温", "正常", "未开启充电", "正常", "已关闭"},
        {"load on with a short circuit", 0x80, 0, 0x0008, 0, "正常", "正常", "未开启充电", "正常", "负载短路"},
        {"over-current then short circuit", 0x80, 0, 0x0018, 0, "正常", "正常", "未开启充电", "正常", "负载短路"},
        {"load over-current", 0x00, 0, 0x0010, 0, "正常", "正常", "未开启充电", "正常", "负载过流"},
        {"bits the overview does not show", 0x00, 0, 0xEC40, 0, "正常", "正常", "未开启充电", "正常", "已关闭"},
        {"the second fault register is the live page's", 0x80, 3, 0, 0xFFFF, "正常", "正常", "均衡充电", "正常", "已打开"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto texts = DecodeOverviewTexts(liveReply(c.statusHigh, c.charging, c.faultWord, c.faultWord2));
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->device, u(c.device));
        EXPECT_EQ(texts->panel, u(c.panel));
        EXPECT_EQ(texts->charging, u(c.charge));
        EXPECT_EQ(texts->battery, u(c.battery));
        EXPECT_EQ(texts->load, u(c.load));
    }
}

TEST(OverviewRow, LifetimeTotalsAndCounts)
{
    struct Case {
        int high, low;
        const char *ampereHours;  // whole number
        const char *kiloWattHours;  // thousandths with as many decimals as needed
    };
    // Each total is two words, high word first. {1, 0} reads as 65536 Ah and 65.536 kWh, and
    // {0x8000, 0} reads as 2147483648, so the 32 bits are taken unsigned. kWh texts drop trailing
    // zeros: 1500 gives "1.5" and 2000 gives "2".
    const Case cases[] = {
        {0, 0, "0", "0"},
        {0, 999, "999", "0.999"},
        {0, 1234, "1234", "1.234"},
        {0, 1500, "1500", "1.5"},
        {0, 2000, "2000", "2"},
        {1, 0, "65536", "65.536"},
        {0x7FFF, 0xFFFF, "2147483647", "2147483.647"},
        // Totals of 2^31 and more stay positive.
        {0x8000, 0, "2147483648", "2147483.648"},
        {0xFFFF, 0xFFFF, "4294967295", "4294967.295"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ampereHours);
        Bytes r = liveReply();
        // The four totals start at bytes 51, 55, 59 and 63, four bytes each, so every total gets
        // the same value here.
        for (std::size_t first : {51u, 55u, 59u, 63u}) {
            setWord(r, first, c.high);
            setWord(r, first + 2, c.low);
        }
        const auto texts = DecodeOverviewTexts(r);
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->chargeAh, u(c.ampereHours));
        EXPECT_EQ(texts->dischargeAh, u(c.ampereHours));
        EXPECT_EQ(texts->chargeKWh, u(c.kiloWattHours));
        EXPECT_EQ(texts->dischargeKWh, u(c.kiloWattHours));
    }

    // Work days, over-discharge times and full-charge times are single words at bytes 45, 47 and
    // 49. The 65535 below shows that these counts are unsigned.
    Bytes r = liveReply();
    setWord(r, 45, 400);
    setWord(r, 47, 3);
    setWord(r, 49, 65535);
    // Charge Ah is 2 * 65536 + 5 = 131077. The other three high words stay 0, giving 9 Ah, 1500
    // thousandths (1.5) and 250 thousandths (0.25).
    setWord(r, 51, 2);  // the four totals differ, so a swapped field shows
    setWord(r, 53, 5);
    setWord(r, 57, 9);
    setWord(r, 61, 1500);
    setWord(r, 65, 250);
    const auto texts = DecodeOverviewTexts(r);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->workDays, "400");
    EXPECT_EQ(texts->overDischargeTimes, "3");
    EXPECT_EQ(texts->fullChargeTimes, "65535");
    EXPECT_EQ(texts->chargeAh, "131077");
    EXPECT_EQ(texts->dischargeAh, "9");
    EXPECT_EQ(texts->chargeKWh, "1.5");
    EXPECT_EQ(texts->dischargeKWh, "0.25");
}

TEST(OverviewRow, EveryTextHasItsOwnOverviewColumn)
{
    // Column keys must be unique, and no two entries may have equal text values, so no decoded
    // text lands in two columns.
    std::set<std::string> keys;
    for (const OverviewField &field : kOverviewFields)
        keys.insert(field.columnKey);
    EXPECT_EQ(keys.size(), kOverviewFields.size());
    EXPECT_FALSE(keys.count("Station Name") || keys.count("ID") || keys.count("wwwwww"));
    for (std::size_t i = 0; i < kOverviewFields.size(); ++i)
        for (std::size_t j = i + 1; j < kOverviewFields.size(); ++j)
            EXPECT_NE(kOverviewFields[i].text, kOverviewFields[j].text) << i << " " << j;
}
