/*
 * Checks how serial line settings are read from text: baud rate, parity letter, data bits and stop
 * bits, separated by commas. Each valid text must give exactly the expected LineSettings value,
 * and each malformed one must be refused.
 */
#include "platform/serial/LineSettings.h"

#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

// Pairs a text with the settings it must give. The value is compared as a whole with EXPECT_EQ, so
// LineSettings needs an equality operator.
struct GoodCase {
    const char *text;
    LineSettings expected;
};

TEST(LineSettings, ReadsEveryFieldOfAValidText)
{
    // Parity letters are read in either case (o, s), and stop bits accept 1, 1.5 and 2.
    const GoodCase cases[] = {
        {"9600,N,8,1", {9600, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop}},
        {"19200,E,7,2", {19200, QSerialPort::EvenParity, QSerialPort::Data7, QSerialPort::TwoStop}},
        {"4800,o,6,1.5", {4800, QSerialPort::OddParity, QSerialPort::Data6, QSerialPort::OneAndHalfStop}},
        {"115200,M,5,1", {115200, QSerialPort::MarkParity, QSerialPort::Data5, QSerialPort::OneStop}},
        {"14400,s,8,2", {14400, QSerialPort::SpaceParity, QSerialPort::Data8, QSerialPort::TwoStop}},
    };
    for (const auto &c : cases) {
        const auto parsed = parseLineSettings(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(LineSettings, RefusesEveryMalformedText)
{
    // The refused texts include a trailing comma and a baud rate that is zero, negative, spaced,
    // fractional or too large. They also include a parity of two letters or none, data bits of 4
    // or 9, stop bits of 0, 3 or 1.0, and semicolons as separators.
    const char *cases[] = {
        "", "9600", "9600,N,8", "9600,N,8,1,", ",N,8,1", "0,N,8,1", "-9600,N,8,1",
        "96OO,N,8,1", " 9600,N,8,1", "9600.5,N,8,1", "99999999999,N,8,1", "9600,X,8,1",
        "9600,NN,8,1", "9600,,8,1", "9600,N,4,1", "9600,N,9,1", "9600,N,8,0", "9600,N,8,3",
        "9600,N,8,1.0", "9600;N;8;1",
    };
    for (const char *text : cases)
        EXPECT_FALSE(parseLineSettings(QString::fromLatin1(text)).has_value()) << text;
}

}  // namespace
}  // namespace lumaro::platform
