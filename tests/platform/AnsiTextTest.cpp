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

TEST(AnsiText, GbkThatHappensToBeValidUtf8)
{
    // 全 is C8 AB in GBK, which is also a valid two-byte UTF-8 sequence.
    for (const char *text : {"全", "全站", "站点全部正常", "A全"}) {
        const QString s = QString::fromUtf8(text);
        EXPECT_TRUE(fitsAnsi(s)) << text;
        EXPECT_EQ(decodeAnsi(encodeAnsi(s)), s) << text;
        EXPECT_EQ(decodeAnsi(s.toUtf8()), s) << text;
    }
    EXPECT_EQ(decodeAnsi("plain ascii"), "plain ascii");
    // UTF-8 with a byte-order mark is always read as UTF-8.
    EXPECT_EQ(decodeAnsi("\xEF\xBB\xBF" + QString::fromUtf8("Müller").toUtf8()), QString::fromUtf8("Müller"));
}

TEST(AnsiText, TruncateCountsBytes)
{
    EXPECT_EQ(truncateAnsi(QString::fromUtf8("a中b"), 3), QString::fromUtf8("a中"));
    EXPECT_EQ(truncateAnsi(QString::fromUtf8("a中b"), 2), QString::fromUtf8("a"));
    EXPECT_EQ(truncateAnsi("abc", 10), "abc");
}

TEST(AnsiText, TruncateKeepsToItsBytesWithLoneSurrogates)
{
    // Found by fuzzing: lone high surrogates took fewer bytes one by one than in a row.
    QString text(QChar(0x2504));
    for (int i = 0; i < 9; ++i)
        text += QChar(0xD928 + i);
    for (int budget : {0, 1, 2, 3, 4, 8})
        EXPECT_LE(encodeAnsi(truncateAnsi(text, budget)).size(), budget) << budget;
    // Characters that take no byte must not carry the cut into the middle of a pair.
    const QString pair = QString(QChar(0xFE00)) + QChar(0xD900) + QChar(0xDDD9) + QChar(0xD9D9) + QChar(0x6BD9);
    const QString cut = truncateAnsi(pair, 0);
    EXPECT_TRUE(cut.isEmpty() || !cut.back().isHighSurrogate() || !pair.at(cut.size()).isLowSurrogate()) << cut.size();
}

TEST(AnsiText, ExactEncodingRefusesWhatTheEncodingLacks)
{
    const QString emoji = QString::fromUtf8("东山😀");
    EXPECT_FALSE(encodeExactly(emoji, TextEncoding::Gbk));
    EXPECT_EQ(encodeExactly(emoji, TextEncoding::Utf8), emoji.toUtf8());
    EXPECT_FALSE(encodeExactly(QString(QChar(0xD800)), TextEncoding::Utf8));
    EXPECT_EQ(guessEncoding("[A]\r\nx=1\r\n"), TextEncoding::Gbk);
    EXPECT_EQ(guessEncoding("\xEF\xBB\xBF[A]"), TextEncoding::Utf8);
    EXPECT_EQ(guessEncoding(emoji.toUtf8()), TextEncoding::Utf8);
}
