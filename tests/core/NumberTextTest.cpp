/*
 * Checks the number helpers against tables: the lenient parse keeps the longest leading decimal
 * number and falls back to 0, the strict parse accepts only a whole decimal text apart from
 * surrounding spaces, and rounding sends exact halves to the even neighbour.
 */
#include "app/core/NumberText.h"

#include <gtest/gtest.h>

using namespace lumaro::core;

TEST(NumberText, LenientTakesTheLeadingNumber)
{
    const std::pair<const char16_t *, double> cases[] = {
        {u"12", 12},   {u"  12.5V", 12.5}, {u"-3.25", -3.25}, {u"+4", 4}, {u".5", 0.5}, {u"7.", 7},
        {u"", 0},      {u"abc", 0},        {u"-", 0},         {u".", 0},  {u"1,5", 1}, {u"0x10", 0}};
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(LenientNumber(text), expected) << QString::fromUtf16(text).toStdString();
}

TEST(NumberText, StrictTakesTheWholeText)
{
    EXPECT_DOUBLE_EQ(*StrictNumber(u" 14.40 "), 14.4);
    EXPECT_DOUBLE_EQ(*StrictNumber(u"-2"), -2);
    for (const char16_t *bad : {u"", u"14.4V", u"1 2", u"abc", u"-", u"1e3"})
        EXPECT_FALSE(StrictNumber(bad)) << QString::fromUtf16(bad).toStdString();
}

TEST(NumberText, RoundsHalfToEven)
{
    // 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2, so halves go to the even integer on either
    // side of zero.
    const std::pair<double, long long> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {2.51, 3}, {0.5, 0}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(RoundHalfEven(value), expected) << value;
}
