/*
 * Checks that DecodeRealtimeRecord turns a 73-byte realtime reply into columns 0 to 19: serial
 * number, time, station and device ID first, then scaled values and state texts. It also checks
 * that HeaderLine and RecordLine give the CSV lines. Each reply comes from reply() and is decoded
 * at the fixed time kNow.
 */
#include "app/history/LoggerRecord.h"

#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::history;

namespace {

// Bytes come as index/value pairs written over an all-zero reply, so each index must lie in 0..72.
core::Bytes reply(std::initializer_list<std::pair<int, int>> bytes)
{
    // Three head bytes (address 1, function 3, byte count 70) plus the 70 data bytes give the 73
    // bytes the decoder accepts.
    core::Bytes r(73, 0);
    r[0] = 1;
    r[1] = 3;
    r[2] = 70;
    for (const auto &[index, value] : bytes)
        r[std::size_t(index)] = std::uint8_t(value);
    return r;
}

const QDateTime kNow(QDate(2026, 3, 5), QTime(7, 8, 9));

// Returns the texts of columns first to last, both ends included.
QStringList columns(const LoggerRecord &rec, int first, int last)
{
    QStringList out;
    for (int c = first; c <= last; ++c)
        out << rec[c];
    return out;
}

struct Case {
    const char *name;
    core::Bytes reply;
    int column;
    QString expected;
};

}  // namespace

TEST(LoggerRecord, AllZeroDataGivesTheBaseTexts)
{
    const auto rec = DecodeRealtimeRecord(reply({}), 7, QString::fromUtf8("一号站"), "1", kNow);
    ASSERT_TRUE(rec);
    EXPECT_EQ(columns(*rec, 0, 3), (QStringList{"7", "2026-03-05 07:08:09", QString::fromUtf8("一号站"), "1"}));
    EXPECT_EQ(columns(*rec, 4, 19),
              (QStringList{"0.00", "0.0", "0", QString::fromUtf8("未开启充电"), "0.0", "0", "0.00", "0", "0.00", "0", "0.0",
                           "0", "0", QString::fromUtf8("正常"), QString::fromUtf8("正常"), QString::fromUtf8("正常")}));
}

TEST(LoggerRecord, ValuesAndTexts)
{
    // Values are big-endian byte pairs scaled per column: panel voltage bytes 17–18 = 0x0103 = 259
    // read as 25.9. Panel current 0x012C = 300 reads 3.00 only while the voltage is non-zero.
    // Temperatures above 128 are sign and magnitude, so 129 gives -1 and 200 gives -72, while 128
    // stays 128.
    const std::vector<Case> cases = {
        {"panel current with voltage 0", reply({{19, 0x01}, {20, 0x2C}}), 4, "0.00"},
        {"panel current with voltage 0.1", reply({{18, 1}, {19, 0x01}, {20, 0x2C}}), 4, "3.00"},
        {"panel voltage", reply({{17, 0x01}, {18, 0x03}}), 5, "25.9"},
        {"battery temperature 129", reply({{10, 129}}), 9, "-1"},
        {"battery temperature 200", reply({{10, 200}}), 9, "-72"},
        {"battery temperature 128", reply({{10, 128}}), 9, "128"},
        {"battery temperature 25", reply({{10, 25}}), 9, "25"},
        {"device temperature 255", reply({{9, 255}}), 16, "-127"},
        {"byte 3 is not read", reply({{3, 0xFF}, {4, 87}}), 11, "87"},
        {"power 0xFFFF", reply({{21, 0xFF}, {22, 0xFF}}), 6, "65535"},
        {"load power", reply({{15, 0x12}, {16, 0x34}}), 13, "4660"},
        {"battery voltage", reply({{5, 0x00}, {6, 0x85}}), 8, "13.3"},
        {"battery current", reply({{7, 0x01}, {8, 0x1D}}), 10, "2.85"},
        {"load current", reply({{13, 0xFF}, {14, 0xFF}}), 12, "655.35"},
        {"load voltage", reply({{11, 0x00}, {12, 0x7F}}), 14, "12.7"},
        {"charging state 2", reply({{68, 2}}), 7, QString::fromUtf8("MPPT充电")},
        {"charging state 9", reply({{68, 9}}), 7, ""},
        {"load on", reply({{67, 0x80}}), 15, "1"},
        {"load on with a short circuit", reply({{67, 0x80}, {70, 0x08}}), 15, QString::fromUtf8("负载短路")},
        {"over-discharge", reply({{70, 0x01}}), 17, QString::fromUtf8("蓄电池过放")},
        {"panel reversed", reply({{69, 0x10}}), 18, QString::fromUtf8("太阳能板反接")},
        {"battery over-temperature", reply({{70, 0x40}}), 19, QString::fromUtf8("蓄电池超温")},
        {"second fault register is not read", reply({{71, 0xFF}, {72, 0xFF}}), 17, QString::fromUtf8("正常")},
    };
    for (const auto &c : cases) {
        const auto rec = DecodeRealtimeRecord(c.reply, 0, "s", "1", kNow);
        ASSERT_TRUE(rec) << c.name;
        EXPECT_EQ((*rec)[c.column], c.expected) << c.name;
    }
}

TEST(LoggerRecord, OnlyA73ByteReplyMakesARecord)
{
    // 72 bytes is one short and 74 or 75 are too long; none of these sizes gives a record.
    for (std::size_t size : {0u, 1u, 72u, 74u, 75u})
        EXPECT_FALSE(DecodeRealtimeRecord(core::Bytes(size, 0), 0, "s", "1", kNow)) << size;
}

TEST(LoggerRecord, LinesOfTheCsvFile)
{
    EXPECT_EQ(HeaderLine(),
              QString::fromUtf8("Date Time,Station Name,Device ID,Array Current(A),Array Voltage(V),Array Power(W),"
                                "Working State,Battery Voltage(V),Battery Temp.(℃),Battery Current(A),Battery SOC(%),"
                                "Load Current(A),Load Power(W),Load Voltage(V),Load State,Device Temp.(℃),Battery State,"
                                "Charging State,Controller Working State"));
    // The station's comma turns full-width but the comma put into column 1 is kept. The line thus
    // has 18 separators plus that one, 19 commas, and begins at column 1 with no serial number.
    auto rec = *DecodeRealtimeRecord(reply({}), 3, "A,B", "1", kNow);
    rec[1] = "2026-03-05 07:08:09,x";
    const QString line = RecordLine(rec);
    EXPECT_TRUE(line.startsWith(QString::fromUtf8("2026-03-05 07:08:09,x,A，B,1,0.00,"))) << line.toStdString();
    EXPECT_EQ(line.count(u','), 19);
}
