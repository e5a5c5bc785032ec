/*
 * Checks the text cipher: toHexText and fromHexText convert text to and from blank-ended hex GBK
 * codes, ansiCode and charOfAnsiCode map single characters to signed 16-bit codes, weave
 * interleaves hex text with key digits, and encipher and decipher build on them. encipher frames
 * its text argument with frameMarker, turns it into hex text and weaves that with the key, writing
 * the hex text back into the argument, so tests check that variable as well as the result. Key
 * digits come from a KeySource callback, and fixedKey pins them so results can be checked exactly.
 */
#include "cipher/StringCipher.h"
#include "cipher/clsEncrypt.h"
#include "platform/com/TypeLibrary.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace lumaro::cipher;

namespace {

// Mixes two-byte GBK characters, full-width punctuation and ASCII, so round trips cover both one-
// and two-byte codes.
const QString chinese = QString::fromUtf8("中文测试：全部站点，电池电压 12.5V");

// Yields the given digits and fails the test if encipher asks for any other count; for rLen 4 that
// count is five digits, as KnownAnswers shows.
KeySource fixedKey(const QString &digits)
{
    return [digits](int count) -> std::optional<QString> {
        EXPECT_EQ(count, digits.size());
        return digits;
    };
}

// Wraps text in frameMarker on both sides, the form whose hex text encipher leaves in its
// argument.
QString framed(const QString &text)
{
    return QString::fromUtf16(frameMarker) + text + QString::fromUtf16(frameMarker);
}

}  // namespace

TEST(StringCipher, HexText)
{
    // Each code is written in uppercase hex without leading zeros and followed by one blank, so
    // "a" gives "61 " and a newline "A "; the empty text gives nothing.
    EXPECT_EQ(toHexText("abc"), "61 62 63 ");
    EXPECT_EQ(toHexText(QString::fromUtf8("中")), "D6D0 ");
    EXPECT_EQ(toHexText(""), "");
    EXPECT_EQ(toHexText("\n"), "A ");
    // A character GBK lacks becomes "?", as the Windows conversion does.
    EXPECT_EQ(toHexText(QString::fromUtf8("\U0001F600")), "3F 3F ");
    EXPECT_EQ(toHexText(QString::fromUtf8("¥")), "3F ");
    EXPECT_EQ(fromHexText("61 62 63 "), "abc");
    EXPECT_EQ(fromHexText("D6D0 "), QString::fromUtf8("中"));
    EXPECT_EQ(fromHexText("d6d0 41 "), QString::fromUtf8("中A"));
    EXPECT_EQ(fromHexText("FFFFD6D0 "), QString::fromUtf8("中"));  // a 32-bit negative code
    EXPECT_EQ(fromHexText("61 62"), "a");    // what follows the last blank is ignored
    EXPECT_EQ(fromHexText(""), "");
    EXPECT_FALSE(fromHexText("61  62 "));   // an empty part in the middle
    EXPECT_FALSE(fromHexText("6G "));
    EXPECT_FALSE(fromHexText("-1 "));
    // Nine hex digits exceed 32 bits and are refused.
    EXPECT_FALSE(fromHexText("123456789 "));
    EXPECT_FALSE(fromHexText("10000 "));    // no code page code
    EXPECT_FALSE(fromHexText("FFFF "));     // no GBK character
    EXPECT_FALSE(fromHexText("81 "));       // a lead byte alone
}

TEST(StringCipher, CodesOfDoubleByteCharactersThatLookLikeUtf8)
{
    // C8 AB is 全 in GBK and also valid UTF-8; the code must still be GBK's.
    const QString quan = QString::fromUtf8("全");
    EXPECT_EQ(quint16(ansiCode(quan.at(0))), 0xC8ABu);
    EXPECT_EQ(charOfAnsiCode(qint16(quint16(0xC8AB))), quan.at(0));
    EXPECT_EQ(ansiCode(QChar(u'A')), 65);
    // The high bit of a two-byte code makes the signed result negative: 中 is D6D0, which is below
    // zero as a qint16.
    EXPECT_LT(ansiCode(QString::fromUtf8("中").at(0)), 0);
}

TEST(StringCipher, KnownAnswers)
{
    // With rLen 2, weave takes three key digits and puts them between the three hex characters,
    // ending with a body character: seven in all, the digits at indices 1, 3 and 5.
    EXPECT_EQ(weave("61 ", "123", 2), "g1c2Q3Q");
    // Only the first rLen digits shift; the last one is only carried.
    EXPECT_EQ(weave("61 62 ", "09", 1), "f0a9aPfbP");
    // A key length of 0 gives no result at all.
    EXPECT_FALSE(weave("61 ", "1", 0));

    QString text = "abc";
    // fixedKey makes the five key digits (rLen 4 plus one) known, so the cipher can be compared
    // with weave directly.
    const QString cipher = encipher(text, 4, fixedKey("12345"));
    EXPECT_EQ(text, toHexText(framed("abc")));
    // The cipher holds the hex text, rLen characters and 2 more.
    ASSERT_EQ(cipher.size(), text.size() + 4 + 2);
    // The five key digits sit at the odd indices 1 to 9.
    const QChar keyDigits[] = {cipher[1], cipher[3], cipher[5], cipher[7], cipher[9]};
    EXPECT_EQ(QString(keyDigits, 5), "12345");
    EXPECT_EQ(cipher, weave(text, "12345", 4));
    EXPECT_EQ(decipher(cipher, 4), "abc");
}

TEST(StringCipher, BodyCharactersStayInTheirRange)
{
    QString text = chinese;
    const QString cipher = encipher(text, 7);
    // Every cipher character is either a key digit or a body character from 80 to 127.
    for (QChar c : cipher)
        EXPECT_TRUE((c.unicode() >= 80 && c.unicode() <= 127) || c.isDigit()) << int(c.unicode());
}

TEST(StringCipher, RoundTripsForKeyLengthsOneToSeventeen)
{
    const QStringList texts{"", "a", "Hello, World!", "  spaced  ", "~W~", "100% ~W~ inside", chinese,
                            QString::fromUtf8("中"), QString::fromUtf8("混合 mixed 文本 text ￥€")};
    for (int rLen = 1; rLen <= 17; ++rLen) {
        for (const QString &s : texts) {
            QString variable = s;
            const QString cipher = encipher(variable, rLen);
            ASSERT_FALSE(cipher.isEmpty()) << rLen;
            EXPECT_EQ(variable, toHexText(framed(s)));
            // Up to rLen 17 the hex text is longer than the key, so the cipher adds rLen plus 2
            // characters; the far-longer-key test covers the other case.
            EXPECT_EQ(cipher.size(), variable.size() + rLen + 2);
            EXPECT_EQ(decipher(cipher, rLen), s) << rLen << " " << s.toStdString();
        }
    }
}

TEST(StringCipher, FreshKeysEachTime)
{
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        QString text = "same text";
        // Each call draws new key digits, so equal texts give differing ciphers; asking for more
        // than 15 distinct ones of 20 tolerates a few repeats.
        const QString cipher = encipher(text, 8);
        EXPECT_EQ(decipher(cipher, 8), "same text");
        seen.insert(cipher);
    }
    EXPECT_GT(seen.size(), 15);
}

TEST(StringCipher, KeyDigitsAreUniform)
{
    // The expected count per digit is 2000; the bounds 1700 to 2300 leave room for chance.
    const std::optional<QString> digits = systemKeyDigits(20000);
    ASSERT_TRUE(digits);
    ASSERT_EQ(digits->size(), 20000);
    int counts[10] = {};
    for (QChar c : *digits) {
        ASSERT_TRUE(c >= u'0' && c <= u'9');
        ++counts[c.unicode() - '0'];
    }
    for (int n : counts) {
        EXPECT_GT(n, 1700);
        EXPECT_LT(n, 2300);
    }
    // Zero digits gives the empty string, not a failure.
    EXPECT_EQ(systemKeyDigits(0), QString());
}

TEST(StringCipher, FailuresGiveTheEmptyText)
{
    QString text = "secret";
    const QString good = encipher(text, 4);
    ASSERT_FALSE(good.isEmpty());

    EXPECT_EQ(decipher(good, 5), "");           // made with another key length
    EXPECT_EQ(decipher(good, 3), "");
    EXPECT_EQ(decipher(good, 0), "");
    EXPECT_EQ(decipher(good, -1), "");
    EXPECT_EQ(decipher(good.left(9), 4), "");   // too short
    EXPECT_EQ(decipher(good.left(good.size() - 1), 4), "");
    EXPECT_EQ(decipher("", 4), "");
    EXPECT_EQ(decipher("x", 1), "");
    QString damaged = good;
    damaged[0] = QChar(u'(');                   // wrong frame once deciphered
    EXPECT_EQ(decipher(damaged, 4), "");
    damaged = good;
    damaged[12] = QChar(0x4E2D);                // an odd character
    EXPECT_EQ(decipher(damaged, 4), "");
    damaged = good;
    damaged[1] = QChar(u'x');                   // a key position that holds no digit
    EXPECT_EQ(decipher(damaged, 4), "");
    // A long run of U+FFFF characters is refused with the empty text.
    EXPECT_EQ(decipher(QString(500, QChar(0xFFFF)), 4), "");
    // Key lengths near the int limit give the empty text as well.
    EXPECT_EQ(decipher(good, 1 << 30), "");
    EXPECT_EQ(decipher(good, 2147483647), "");

    QString empty;
    EXPECT_EQ(decipher(encipher(empty, 4), 4), "");  // the clear text was empty

    // A key length of 0 or below: the framed text's hex text stays in the variable.
    for (int rLen : {0, -1, -17}) {
        QString variable = "abc";
        EXPECT_EQ(encipher(variable, rLen), "");
        EXPECT_EQ(variable, toHexText(framed("abc")));
    }
    // A key that cannot be had.
    QString variable = "abc";
    // With a key source that fails, the variable holds the framed text and not its hex text, so
    // framing comes before the key is asked for and hex conversion after it.
    EXPECT_EQ(encipher(variable, 3, [](int) { return std::nullopt; }), "");
    EXPECT_EQ(variable, framed("abc"));
    variable = "abc";
    // rLen 2147483647 fails with the default key source too.
    EXPECT_EQ(encipher(variable, 2147483647), "");
}

TEST(StringCipher, RoundTripsForKeysFarLongerThanTheText)
{
    // The framed empty text has 18 hex characters: from rLen 18 on the key outgrows it.
    const QString longText = QString::fromUtf8("东山一号站 battery 12.8V ").repeated(8);
    const QStringList texts{"", "a", "258036", chinese, QString::fromUtf8("东山一号站"), longText};
    for (int rLen = 1; rLen <= 200; ++rLen) {
        for (const QString &s : texts) {
            QString variable = s;
            const QString cipher = encipher(variable, rLen);
            ASSERT_FALSE(cipher.isEmpty()) << rLen;
            const qsizetype hexSize = variable.size();
            // For the empty text the hex text has 18 characters: rLen 17 gives 18+17+2 = 37, and
            // rLen 18 gives 18+18+1 = 37.
            EXPECT_EQ(cipher.size(), hexSize + rLen + (hexSize > rLen ? 2 : 1)) << rLen;
            EXPECT_EQ(decipher(cipher, rLen), s) << rLen << " " << s.toStdString();
        }
    }
}

TEST(ClsEncrypt, MembersAsTheClassDeclaresThem)
{
    // strEncrypt and strDecrypt behave as encipher and decipher: s is rewritten with the framed
    // hex text and rLen comes back unchanged.
    lumaro::cipher::clsEncrypt object;
    object.setKeySource(fixedKey("123"));
    QString s = "x";
    int rLen = 2;
    QString cipher = object.strEncrypt(s, rLen);
    EXPECT_EQ(s, toHexText(framed("x")));
    EXPECT_EQ(rLen, 2);
    EXPECT_EQ(cipher, weave(s, "123", 2));
    EXPECT_EQ(object.strDecrypt(cipher, rLen), "x");

    // verifyBinding lists where the meta-object and the type library's first class disagree, so an
    // empty list means they match.
    QFile f(QStringLiteral(LUMARO_CIPHER_SOURCE_DIR "/WyrEncrypt.typelib.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto lib = lumaro::com::TypeLibrary::parse(f.readAll());
    ASSERT_TRUE(lib);
    EXPECT_EQ(lumaro::com::verifyBinding(lib->classes.first(), lumaro::cipher::clsEncrypt::staticMetaObject),
              QStringList());
}
