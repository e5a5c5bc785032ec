/*
 * Tests the frame codec: it parses spaced or compact hex text into bytes, appends the
 * CRC-16/MODBUS low byte first, builds request frames from a device id and a fixed command tail,
 * and checks replies. The table-driven CRC is checked against a plain bitwise version for every
 * length from 1 to 255. The limits of 255 payload bytes and 257 bytes on the wire are probed from
 * both sides. ParseReply has three outcomes: the payload, {0} for a bad CRC, and empty for
 * unreadable text.
 */
#include "app/core/FrameCodec.h"

#include <gtest/gtest.h>

using namespace lumaro::core;

namespace {

Bytes bytesOf(const char *hex)
{
    Bytes out;
    const QByteArray raw = QByteArray::fromHex(hex);
    for (char c : raw)
        out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// Plain bit-by-bit CRC-16/MODBUS, to check the table-driven one against.
std::uint16_t bitwiseCrc(const Bytes &data)
{
    std::uint16_t crc = 0xFFFF;
    for (auto b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

}  // namespace

TEST(FrameCodec, TablesStartAsPublished)
{
    EXPECT_EQ(Bytes(CrcTableHi.begin(), CrcTableHi.begin() + 16), bytesOf("00C1814001C0804101C0804100C18140"));
    EXPECT_EQ(Bytes(CrcTableLo.begin(), CrcTableLo.begin() + 16), bytesOf("00C0C101C30302C2C60607C705C5C404"));
}

TEST(FrameCodec, Crc16MatchesTheBitwiseAlgorithm)
{
    const Bytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const CrcBytes crc = Crc16(check);
    // The standard check input 123456789 gives 0x4B37, split into low 0x37 and high 0x4B.
    EXPECT_EQ(crc.low, 0x37);
    EXPECT_EQ(crc.high, 0x4B);
    const CrcBytes empty = Crc16({});
    EXPECT_EQ(empty.low, 0xFF);
    EXPECT_EQ(empty.high, 0xFF);
    Bytes all;
    for (int i = 0; i < 255; ++i) {
        all.push_back(static_cast<std::uint8_t>(i * 7 + 3));
        const CrcBytes c = Crc16(all);
        ASSERT_EQ(c.low | (c.high << 8), bitwiseCrc(all)) << "length " << all.size();
    }
}

TEST(FrameCodec, FixedRequestFrames)
{
    struct Case {
        const char *command;
        const char *frame;
    };
    // Expected CRCs come from the bitwise reference, so the table is independent of the code under test.
    const Case cases[] = {
        {"01 03 000A 0011", "0103000A0011A5C4"},
        {"0103000A0011", "0103000A0011A5C4"},
        {"01 03 00 0A 00 11", "0103000A0011A5C4"},
        {"05", "057F43"},
        {"01 06 001A 0005", "0106001A0005680E"},
        {"01 03 000a 0011", "0103000A0011A5C4"},
    };
    // Spaces in any place or none, and lower-case digits, all yield the same upper-case frame; the
    // last four hex digits of each expected frame are the CRC, low byte first.
    for (const auto &c : cases) {
        const auto frame = HexToFrame(QString::fromLatin1(c.command));
        ASSERT_TRUE(frame) << c.command;
        EXPECT_EQ(BytesToHex(*frame), QString::fromLatin1(c.frame)) << c.command;
    }
    const char *tails[] = {request::kReadProductInfo, request::kReadLiveData, request::kReadLoadWorkingMode,
                           request::kReadControlParameters, request::kReadLoadMode, request::kLoadOn,
                           request::kLoadOff, request::kRs485RoleMaster, request::kRs485RoleSlave,
                           request::kRestart, request::kFactoryReset, request::kClearHistory};
    for (const char *tail : tails) {
        // The id is decimal text: 26 becomes address 0x1A, the first byte of every 8-byte request.
        const auto frame = RequestFrame(u"26", tail);
        ASSERT_TRUE(frame) << tail;
        ASSERT_EQ(frame->size(), 8u) << tail;
        EXPECT_EQ((*frame)[0], 0x1A);
        const Bytes payload(frame->begin(), frame->end() - 2);
        // Bytes 6 and 7 hold the CRC of the first six bytes, low byte first.
        EXPECT_EQ((*frame)[6] | ((*frame)[7] << 8), bitwiseCrc(payload)) << tail;
    }
}

TEST(FrameCodec, HexToFrameRefusesBadText)
{
    const QString tooLong = QString(512, u'0');  // 256 bytes
    // Empty, blank, an odd digit count, a non-hex digit, a separator other than space, and more
    // than 255 data bytes are all refused.
    for (const QString &bad : {QString(), QString("   "), QString("0"), QString("01 0"), QString("0G"),
                               QString("01-03"), tooLong})
        EXPECT_FALSE(HexToFrame(bad)) << bad.toStdString();
    // 510 zeros are 255 bytes, the largest accepted input, plus two CRC bytes.
    EXPECT_EQ(HexToFrame(QString(510, u'0'))->size(), 257u);
}

TEST(FrameCodec, AppendCrcLimits)
{
    EXPECT_EQ(BytesToHex(*AppendCrc(bytesOf("0106001A0005"))), "0106001A0005680E");
    EXPECT_EQ(AppendCrc(Bytes(255, 1))->size(), 257u);
    EXPECT_FALSE(AppendCrc(Bytes(256, 1)));
    // An empty payload is refused as well as one of 256 bytes.
    EXPECT_FALSE(AppendCrc(Bytes{}));
}

TEST(FrameCodec, ParseReplyCases)
{
    const QString good = "0103020064B9AF";
    ASSERT_EQ(BytesToHex(*AppendCrc(bytesOf("0103020064"))), good);
    struct Case {
        QString reply;
        Bytes expected;
    };
    const Case cases[] = {
        {good, bytesOf("0103020064")},
        {good.toLower(), bytesOf("0103020064")},
        {"01 03 02 00 64 B9 AF", bytesOf("0103020064")},
        {"0103020064AFB9", {0}},              // CRC bytes swapped
        {"0103020065B9AF", {0}},              // one digit changed
        {BytesToHex(*AppendCrc(Bytes{7})), {7}},  // address and CRC only
        {"07FFFF", {0}},
        {"0103", {}},
        {"01", {}},
        {"", {}},
        {"0103020064B9A", {}},                // odd digit count
        {"0103020064B9AZ", {}},               // non-hex character
        {QString(258 * 2, u'0'), {}},          // more than 257 bytes
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseReply(c.reply), c.expected) << c.reply.toStdString();
    // Every single changed digit is caught.
    for (int i = 0; i < good.size(); ++i) {
        QString bad = good;
        bad[i] = bad[i] == u'0' ? u'1' : u'0';
        // Flipping any one digit, including those of the CRC, yields {0}, the bad-CRC result.
        EXPECT_EQ(ParseReply(bad), Bytes{0}) << i;
    }
    // The longest reply still accepted: 257 bytes on the wire.
    const Bytes longest(255, 9);
    EXPECT_EQ(ParseReply(BytesToHex(*AppendCrc(longest))), longest);
}

TEST(FrameCodec, SmallHelpers)
{
    EXPECT_EQ(*Hex2(u"5"), "05");
    EXPECT_EQ(*Hex2(u"26"), "1A");
    EXPECT_EQ(*Hex2(u"255"), "FF");
    // Hex2 parses decimal text and formats it as at least two hex digits, widening past 255
    // instead of refusing.
    EXPECT_EQ(*Hex2(u"256"), "100");
    EXPECT_EQ(*Hex2(u"0"), "00");
    EXPECT_FALSE(Hex2(u"abc"));
    EXPECT_FALSE(Hex2(u"-1"));
    EXPECT_EQ(ToBinary8(0), "00000000");
    EXPECT_EQ(ToBinary8(5), "00000101");
    EXPECT_EQ(ToBinary8(128), "10000000");
    EXPECT_EQ(ToBinary8(170), "10101010");
    // ToBinary8 pads to eight digits but does not truncate: 256 gives nine.
    EXPECT_EQ(ToBinary8(256), "100000000");
    // WordValue joins the high and low bytes into a word and divides by the last argument, with 0
    // meaning no division: (1*256+44)/10 = 30.
    EXPECT_DOUBLE_EQ(WordValue(1, 44, 10), 30.0);
    EXPECT_DOUBLE_EQ(WordValue(1, 44, 0), 300.0);
    EXPECT_DOUBLE_EQ(WordValue(255, 255, 1), 65535.0);
    EXPECT_DOUBLE_EQ(WordValue(0x12, 0x34, 100), 0x1234 / 100.0);
}

TEST(FrameCodec, FramesOnlyForAddressableDevices)
{
    struct Case {
        const char16_t *id;
        bool sendable;
        std::uint8_t address;
    };
    // Ids are read as a leading number: leading blanks are skipped and parsing stops at the first
    // non-digit, so " 12abc" is 12, "2.5" is 2 and "1e9" is 1; 0, negatives and anything above 247
    // yield no frame.
    const Case cases[] = {{u"1", true, 1},    {u"247", true, 247}, {u"26", true, 26}, {u" 12abc", true, 12},
                          {u"2.5", true, 2},  {u"0", false, 0},    {u"", false, 0},   {u"abc", false, 0},
                          {u"248", false, 0}, {u"256", false, 0},  {u"-3", false, 0}, {u"1e9", true, 1}};
    for (const auto &c : cases) {
        const auto frame = RequestFrame(c.id, request::kReadLiveData);
        EXPECT_EQ(frame.has_value(), c.sendable) << QString::fromUtf16(c.id).toStdString();
        if (frame && c.sendable) {
            EXPECT_EQ(frame->front(), c.address);
        }
    }
}
