/*
 * Checks the Modbus CRC-16 helpers: crc16 against the standard check value and empty input,
 * withCrc against known frames, and hasValidCrc against every single-bit change and swapped CRC
 * bytes.
 */
#include "tools/ctrlsim/Crc16.h"

#include "tests/ctrlsim/RawLine.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumaro::ctrlsim;
using lumaro::ctrlsim::test::fromHex;
using lumaro::ctrlsim::test::withCrc;

TEST(SimCrc16, MatchesTheCheckValueAndKnownFrames)
{
    const std::string digits = "123456789";
    // 0x4B37 is the standard check value for the nine ASCII digits; empty input leaves the initial
    // value 0xFFFF.
    EXPECT_EQ(crc16(Bytes(digits.begin(), digits.end())), 0x4B37);
    EXPECT_EQ(crc16(Bytes{}), 0xFFFF);

    struct Case {
        const char *payload;
        const char *frame;
    };
    const Case cases[] = {
        {"01 03 00 0A 00 11", "01 03 00 0A 00 11 A5 C4"},
        {"01 06 00 1A 00 05", "01 06 00 1A 00 05 68 0E"},
        {"05", "05 7F 43"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(withCrc(fromHex(c.payload)), fromHex(c.frame));
        EXPECT_TRUE(hasValidCrc(fromHex(c.frame)));
    }
}

TEST(SimCrc16, RejectsAnyChangedByteAndSwappedCrcBytes)
{
    const Bytes good = fromHex("01 03 00 0A 00 11 A5 C4");
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        bad[i] ^= 0x01;
        EXPECT_FALSE(hasValidCrc(bad)) << "byte " << i;
    }
    // The CRC travels low byte first, so A5 C4 is valid and C4 A5 is not.
    EXPECT_FALSE(hasValidCrc(fromHex("01 03 00 0A 00 11 C4 A5")));
    EXPECT_FALSE(hasValidCrc(fromHex("FF FF")));
}
