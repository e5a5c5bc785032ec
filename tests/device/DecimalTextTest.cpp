/*
 * Checks the decimal text helpers. StrictDecimal accepts only a text that is wholly a number, and
 * LenientDecimal takes the leading number of any text. ScaledRounded moves the decimal point by
 * the shift and rounds half to even, and gives nothing when the result does not fit.
 */
#include "app/device/DecimalText.h"

#include <gtest/gtest.h>

using namespace lumaro::device;

TEST(DecimalText, ScalesTheTypedDigitsAndRoundsHalfToEven)
{
    struct Case {
        const char16_t *text;
        int shift;
        long long expected;
    };
    // 14.45 and 14.55 are not exact in binary: 14.45 × 10 would come out below the half.
    const Case cases[] = {{u"14.45", 1, 144}, {u"14.55", 1, 146}, {u"14.451", 1, 145}, {u"20", 2, 2000},
                          {u"20.005", 2, 2000}, {u"20.015", 2, 2002}, {u"-3", 0, -3},   {u"-2.5", 0, -2},
                          {u"-3.5", 0, -4},     {u".5", 0, 0},        {u"1.5", 0, 2},   {u"7.", 1, 70},
                          {u"0.004", 2, 0},     {u"0.006", 2, 1},     {u"12.5", 0, 12}, {u"65535", 0, 65535}};
    // 20.005 at shift 2 is 2000.5 and rounds to the even 2000, and 20.015 is 2001.5 and goes to
    // 2002; -2.5 goes to -2.
    for (const Case &c : cases) {
        const auto number = StrictDecimal(c.text);
        ASSERT_TRUE(number) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(ScaledRounded(*number, c.shift), c.expected) << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_FALSE(ScaledRounded(*StrictDecimal(u"99999999999999999999"), 0)) << "does not fit";
}

TEST(DecimalText, LenientReadsTheLeadingNumberStrictTheWholeText)
{
    const std::pair<const char16_t *, long long> lenient[] = {
        {u"", 0}, {u"abc", 0}, {u"  12abc", 12}, {u"12.5V", 12}, {u"12.6V", 13}, {u"-", 0}, {u".", 0}, {u"+4", 4}};
    for (const auto &[text, expected] : lenient)
        EXPECT_EQ(ScaledRounded(LenientDecimal(text), 0), expected) << QString::fromUtf16(text).toStdString();
    // Exponents, hex, commas, inner spaces and bare signs or points are refused, though
    // surrounding spaces pass, as checked next.
    for (const char16_t *bad : {u"", u" ", u"12abc", u"1 2", u"-", u".", u"1e3", u"0x10", u"1,5"})
        EXPECT_FALSE(StrictDecimal(bad)) << QString::fromUtf16(bad).toStdString();
    EXPECT_TRUE(StrictDecimal(u" 14.40 "));
}
