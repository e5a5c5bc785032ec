/*
 * Tests the pure rules behind the history viewer. A day request is a frame for device 1 to 247 and
 * days 0 to 1825. A reply is decoded into ten scaled texts only when it is exactly 23 bytes long.
 * A typed day count is settled and rounded. Product versions and serial numbers are taken from
 * fixed byte offsets. Export rows become CR LF lines in GBK, and ".csv" is added to a file name
 * that lacks it.
 */
#include "app/history/HistoryCsv.h"
#include "app/history/HistoryDay.h"
#include "app/monitoring/DataBlocks.h"

#include <gtest/gtest.h>

namespace lumaro::history {
namespace {

TEST(HistoryDayTest, RequestAddressesAndRefusals)
{
    struct Case {
        int deviceId, day;
        core::Bytes head;  // before the CRC
    };
    // The address is 0xF000 + day, high byte first, followed by a count of 10: day 300 = 0x12C
    // gives F1 2C, and day 1825 = 0x721 gives F7 21.
    const Case cases[] = {
        {1, 0, {0x01, 0x03, 0xF0, 0x00, 0x00, 0x0A}},
        {1, 300, {0x01, 0x03, 0xF1, 0x2C, 0x00, 0x0A}},
        {247, 1825, {0xF7, 0x03, 0xF7, 0x21, 0x00, 0x0A}},
    };
    for (const Case &c : cases) {
        const auto frame = HistoryDayRequest(c.deviceId, c.day);
        ASSERT_TRUE(frame);
        EXPECT_EQ(*frame, *core::AppendCrc(c.head)) << c.day;
    }
    // Device IDs outside 1–247 and days outside 0–1825 give no frame.
    for (const auto &[deviceId, day] : {std::pair{0, 0}, {248, 0}, {-1, 5}, {1, -1}, {1, 1826}})
        EXPECT_FALSE(HistoryDayRequest(deviceId, day)) << deviceId << " " << day;
}

TEST(HistoryDayTest, DecodesTheTenFieldsOfAWholeReplyOnly)
{
    // Three header bytes (device 1, function 3, byte count 20) and twenty data bytes, all zero.
    core::Bytes zeros(23, 0);
    zeros[0] = 1;
    zeros[1] = 3;
    zeros[2] = 20;
    core::Bytes full = zeros;
    std::fill(full.begin() + 3, full.end(), 0xFF);
    core::Bytes mixed = zeros;
    const int words[] = {125, 141, 1025, 50, 150, 20, 45, 30, 600, 350};
    for (int k = 0; k < 10; ++k) {
        mixed[3 + 2 * k] = static_cast<std::uint8_t>(words[k] >> 8);
        mixed[4 + 2 * k] = static_cast<std::uint8_t>(words[k] & 0xFF);
    }
    // Fields 1–2 are in tenths, 3–4 in hundredths, 5–8 whole numbers and 9–10 in thousandths: 125
    // gives "12.5", 1025 gives "10.25" and 600 gives "0.600".
    const std::pair<core::Bytes, std::array<const char *, 10>> cases[] = {
        {zeros, {"0.0", "0.0", "0.00", "0.00", "0", "0", "0", "0", "0.000", "0.000"}},
        {full, {"6553.5", "6553.5", "655.35", "655.35", "65535", "65535", "65535", "65535", "65.535", "65.535"}},
        {mixed, {"12.5", "14.1", "10.25", "0.50", "150", "20", "45", "30", "0.600", "0.350"}},
    };
    for (const auto &[reply, texts] : cases) {
        const auto decoded = DecodeHistoryDay(reply);
        ASSERT_TRUE(decoded);
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ((*decoded)[k], QString::fromLatin1(texts[k])) << k;
    }
    // Any length other than 23 is refused, whether shorter, longer or a single byte.
    for (std::size_t length : {22u, 24u, 37u, 1u}) {
        core::Bytes other = full;
        other.resize(length, 0);
        EXPECT_FALSE(DecodeHistoryDay(other)) << length;
    }
}

TEST(HistoryDayTest, DayCountOnLeavingTheBoxAndDaysRead)
{
    // Text that is not a positive number settles to "1", and counts over 1825 settle to "1825";
    // other text is kept as typed. DaysToRead rounds the leading number: 3.6 gives 4 and 2.5 gives
    // 2.
    const std::tuple<const char *, const char *, std::optional<int>> cases[] = {
        {"abc", "1", std::nullopt}, {"2000", "1825", 1825}, {"0", "1", std::nullopt}, {"3.6", "3.6", 4},
        {"2.5", "2.5", 2},          {"", "1", std::nullopt}, {" 7 days", " 7 days", 7}, {"-3", "1", std::nullopt},
        {"1e12", "1e12", 1},  // no exponent: the leading number is 1
    };
    for (const auto &[typed, settled, days] : cases) {
        EXPECT_EQ(SettledDayCount(QString::fromLatin1(typed)), QString::fromLatin1(settled)) << typed;
        EXPECT_EQ(DaysToRead(QString::fromLatin1(typed)), days) << typed;
    }
}

TEST(HistoryDayTest, ProductInformationSerialsAndVersions)
{
    // Bytes 24-26 hardware version, 28-30 software version, 31-34 serial number.
    struct Case {
        std::array<std::uint8_t, 3> hardware, software;
        std::array<std::uint8_t, 4> serial;
        const char *hardwareText, *softwareText, *serialText;
    };
    // Version bytes are joined as plain decimals after "V". The serial number writes each byte
    // with at least two digits: 1,2,3,4 gives "01020304" and 100,200,0,9 gives "1002000009".
    const Case cases[] = {
        {{1, 0, 5}, {2, 10, 0}, {1, 2, 3, 4}, "V1.0.5", "V2.10.0", "01020304"},
        {{0, 0, 0}, {255, 255, 255}, {12, 3, 45, 123}, "V0.0.0", "V255.255.255", "120345123"},
        {{9, 99, 100}, {1, 1, 1}, {100, 200, 0, 9}, "V9.99.100", "V1.1.1", "1002000009"},
    };
    for (const Case &c : cases) {
        core::Bytes r(monitoring::kProductInfoLength, 0);
        std::copy(c.hardware.begin(), c.hardware.end(), r.begin() + 24);
        std::copy(c.software.begin(), c.software.end(), r.begin() + 28);
        std::copy(c.serial.begin(), c.serial.end(), r.begin() + 31);
        const auto info = monitoring::DecodeProductInfoBlock(r);
        ASSERT_TRUE(info) << c.serialText;
        EXPECT_EQ(info->hardwareVersion, QString::fromLatin1(c.hardwareText));
        EXPECT_EQ(info->softwareVersion, QString::fromLatin1(c.softwareText));
        EXPECT_EQ(info->serialNumber, QString::fromLatin1(c.serialText));
    }
}

TEST(HistoryCsvTest, HeaderAndDayLinesInGbkWithCrLf)
{
    // The first column is dropped from every row, including unticked ones, so the all-empty row
    // becomes ",,".
    const std::vector<QStringList> rows = {
        {QString::fromUtf8("选择"), QString::fromUtf8("天前"), QString::fromUtf8("蓄电池最低电压(V)"),
         QString::fromUtf8("放电量(KWh)")},
        {"-1", "3", "12.5", "0.350"},
        {"0", "", "", ""},
        {"-1", "1", "1,5", "2"},
        {"-1", "0", "7", "8,9,0"},
    };
    // GBK: 天 CC EC, 前 C7 B0, 蓄 D0 EE ... ; the full-width comma A3 AC.
    const QByteArray bytes = HistoryCsvText(rows);
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xCC\xEC\xC7\xB0,\xD0\xEE", 7)));
    // A comma inside a value is written as a full-width comma, so it cannot split a field.
    EXPECT_TRUE(bytes.endsWith("(KWh)\r\n3,12.5,0.350\r\n,,\r\n1,1\xA3\xAC" "5,2\r\n0,7,8\xA3\xAC" "9\xA3\xAC" "0\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 5);
    EXPECT_EQ(bytes.count('\n'), 5) << "no bare line feed";
}

TEST(HistoryCsvTest, CsvEndingAddedOnlyWhenMissing)
{
    // The ending is matched case-insensitively and only at the end of the name, so "day.csv.txt"
    // still gets ".csv".
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/day", "/tmp/day.csv"}, {"/tmp/day.csv", "/tmp/day.csv"}, {"/tmp/day.CSV", "/tmp/day.CSV"},
        {"/tmp/day.csv.txt", "/tmp/day.csv.txt.csv"}, {"/tmp/daycsv", "/tmp/daycsv.csv"}};
    for (const auto &[chosen, name] : cases)
        EXPECT_EQ(CsvFileName(QString::fromLatin1(chosen)), QString::fromLatin1(name));
}

}  // namespace
}  // namespace lumaro::history
