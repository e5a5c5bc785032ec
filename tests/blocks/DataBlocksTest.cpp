/*
 * Checks the controller's block decoders against hand-built replies: sign-magnitude temperatures,
 * the live block's scaled fields and length check, a history day's scales, the product info
 * block's texts, and the thousandths formatting.
 */
#include "app/monitoring/DataBlocks.h"

#include <gtest/gtest.h>

using namespace lumaro::monitoring;
using lumaro::core::Bytes;

namespace {

// A zero-filled reply of kLiveDataLength bytes with its first three bytes set; each test then
// writes the fields it checks.
Bytes liveReply()
{
    Bytes r(kLiveDataLength, 0);
    r[0] = 1;
    r[1] = 3;
    r[2] = 70;
    return r;
}

// Writes value big-endian: 132 becomes 0x00 at i and 0x84 at i + 1.
void setWord(Bytes &r, std::size_t i, int value)
{
    r[i] = static_cast<std::uint8_t>(value >> 8);
    r[i + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

TEST(DataBlocks, Temperatures)
{
    // The high bit is the sign and the low seven bits the magnitude: 129 gives -1 and 255 gives
    // -127, while 128 stays 128.
    const std::pair<int, int> cases[] = {{0, 0}, {25, 25}, {128, 128}, {129, -1}, {255, -127}};
    for (const auto &[byte, degrees] : cases)
        EXPECT_EQ(SignMagnitudeTemperature(static_cast<std::uint8_t>(byte)), degrees) << byte;
}

TEST(DataBlocks, LiveBlockFields)
{
    Bytes r = liveReply();
    r[4] = 87;
    setWord(r, 5, 132);     // 13.2 V
    setWord(r, 7, 1234);    // 12.34 A
    r[9] = 25;
    r[10] = 129;
    setWord(r, 11, 125);
    setWord(r, 13, 250);
    setWord(r, 15, 31);
    setWord(r, 17, 185);
    setWord(r, 19, 501);
    setWord(r, 21, 93);
    setWord(r, 25, 118);    // today's lowest battery voltage 11.8
    setWord(r, 41, 1500);   // generated 1.5 kWh today
    setWord(r, 45, 400);
    setWord(r, 47, 3);
    setWord(r, 49, 120);
    // High word 1 and low word 0 make 1 × 65536 + 0 = 65536 Ah.
    setWord(r, 51, 1);      // total charge Ah: high word 1, low 0
    setWord(r, 53, 0);
    setWord(r, 57, 500);    // discharge Ah: 500
    setWord(r, 59, 0xFFFF); // generated: high word set beyond the signed range
    // Both words at 0xFFFF read as the unsigned 0xFFFFFFFF, not a negative number.
    setWord(r, 61, 0xFFFF);
    r[67] = 0x80;
    r[68] = 2;
    setWord(r, 69, 0x0003);
    setWord(r, 71, 0x1000);
    const auto d = DecodeLiveDataBlock(r);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->stateOfCharge, 87);
    EXPECT_DOUBLE_EQ(d->batteryVoltage, 13.2);
    EXPECT_DOUBLE_EQ(d->batteryCurrent, 12.34);
    EXPECT_EQ(d->controllerTemperature, 25);
    EXPECT_EQ(d->batteryTemperature, -1);
    EXPECT_DOUBLE_EQ(d->loadVoltage, 12.5);
    EXPECT_DOUBLE_EQ(d->loadCurrent, 2.5);
    EXPECT_EQ(d->loadPower, 31);
    EXPECT_DOUBLE_EQ(d->panelVoltage, 18.5);
    EXPECT_DOUBLE_EQ(d->panelCurrent, 5.01);
    EXPECT_EQ(d->panelPower, 93);
    EXPECT_DOUBLE_EQ(d->today.minBatteryVoltage, 11.8);
    EXPECT_DOUBLE_EQ(d->today.generatedKWh, 1.5);
    EXPECT_EQ(d->workDays, 400);
    EXPECT_EQ(d->overDischargeCount, 3);
    EXPECT_EQ(d->fullChargeCount, 120);
    EXPECT_EQ(d->totalChargeAh, 65536u);
    EXPECT_EQ(d->totalDischargeAh, 500u);
    EXPECT_EQ(d->totalGeneratedWh, 0xFFFFFFFFu);
    EXPECT_TRUE(d->loadOn);
    EXPECT_EQ(d->chargingState, 2);
    EXPECT_EQ(d->faultWord, 3);
    EXPECT_EQ(d->faultWord2, 0x1000);
    // Neither 72 nor 74 bytes decodes, whatever the content.
    EXPECT_FALSE(DecodeLiveDataBlock(Bytes(72, 1)));
    EXPECT_FALSE(DecodeLiveDataBlock(Bytes(74, 1)));
}

TEST(DataBlocks, DailyStatsScales)
{
    // With every byte 0xFF, each word reads 65535, so the scales show: tenths 6553.5, hundredths
    // 655.35, thousandths 65.535, units 65535.
    Bytes r(kHistoryDayLength, 0xFF);
    const DailyStats s = DecodeDailyStats(r, 3);
    EXPECT_DOUBLE_EQ(s.minBatteryVoltage, 6553.5);
    EXPECT_DOUBLE_EQ(s.maxChargeCurrent, 655.35);
    EXPECT_EQ(s.maxChargePower, 65535);
    EXPECT_EQ(s.dischargeAh, 65535);
    EXPECT_DOUBLE_EQ(s.consumedKWh, 65.535);
}

TEST(DataBlocks, ProductInfo)
{
    Bytes r(kProductInfoLength, 0);
    r[0] = 5;
    r[3] = 48;
    r[4] = 20;
    r[5] = 0;
    // Sixteen bytes padded with blanks go to bytes 8 to 23; the decoder trims them to "SC-MPPT
    // 20A".
    const QByteArray model = "  SC-MPPT 20A   ";
    for (int i = 0; i < 16; ++i)
        r[8 + i] = static_cast<std::uint8_t>(model[i]);
    // Version bytes 1, 0, 5 read as "V1.0.5", and 2, 10, 0 as "V2.10.0".
    r[24] = 1; r[25] = 0; r[26] = 5;
    r[28] = 2; r[29] = 10; r[30] = 0;
    // Serial bytes 12, 3, 45, 123 give "120345123", so 3 is written with a leading zero as 03.
    r[31] = 12; r[32] = 3; r[33] = 45; r[34] = 123;
    const auto info = DecodeProductInfoBlock(r);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->model, "SC-MPPT 20A");
    EXPECT_EQ(info->hardwareVersion, "V1.0.5");
    EXPECT_EQ(info->softwareVersion, "V2.10.0");
    EXPECT_EQ(info->serialNumber, "120345123");
    EXPECT_EQ(info->maxSystemVoltage, 48);
    EXPECT_EQ(*SupportedVoltageText(info->maxSystemVoltage), "12/24/36/48(V)");
    // Only some maximum voltages have a text: 48 has one, 36 has none.
    EXPECT_FALSE(SupportedVoltageText(36));
    EXPECT_EQ(RatedLoadText(info->ratedLoadCurrent), QString::fromUtf8("该设备无负载"));
    // A zero rating gives the fixed no-load text; any other value is written as its number.
    EXPECT_EQ(RatedLoadText(20), "20");
    // Zero filler bytes stay in the model text; only blanks are trimmed.
    r[20] = 0;
    EXPECT_TRUE(DecodeProductInfoBlock(r)->model.contains(QChar(0)));
    EXPECT_FALSE(DecodeProductInfoBlock(Bytes(36, 1)));
}

TEST(DataBlocks, ThousandthsText)
{
    // Trailing zeros go (1500 gives 1.5, 2000 gives 2) but inner ones stay (1001 gives 1.001), up
    // to the largest 32-bit value.
    const std::pair<std::uint32_t, const char *> cases[] = {
        {0, "0"}, {999, "0.999"}, {1234, "1.234"}, {1500, "1.5"}, {2000, "2"}, {1001, "1.001"},
        {4294967295u, "4294967.295"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(ThousandthsText(value), QLatin1String(text)) << value;
}
