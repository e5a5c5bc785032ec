#include "platform/base/AnsiText.h"

#include <gtest/gtest.h>

using namespace lumaro::platform;

TEST(AnsiText, GbkBothWays)
{
    EXPECT_EQ(encodeAnsi(QString::fromUtf8("中")), QByteArray("\xD6\xD0"));
    EXPECT_EQ(decodeAnsi(QByteArray("\xD6\xD0\xCE\xC4")), QString::fromUtf8("中文"));
    EXPECT_EQ(decodeAnsi(QString::fromUtf8("中文").toUtf8()), QString::fromUtf8("中文"));
    EXPECT_TRUE(fitsAnsi(QString::fromUtf8("站点 A")));
    EXPECT_FALSE(fitsAnsi(QString::fromUtf8("\U0001F600")));
}

TEST(AnsiText, TruncateCountsBytes)
{
    EXPECT_EQ(truncateAnsi(QString::fromUtf8("a中b"), 3), QString::fromUtf8("a中"));
    EXPECT_EQ(truncateAnsi(QString::fromUtf8("a中b"), 2), QString::fromUtf8("a"));
    EXPECT_EQ(truncateAnsi("abc", 10), "abc");
}
