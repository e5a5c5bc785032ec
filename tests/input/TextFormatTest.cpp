/*
 * Checks the text rules of the input controls without any window: reading numbers and dates,
 * rounding to 32 bits, formatting through masks, star patterns, exit checks, and the per-mode key
 * and change filters. Each test runs a table of rows through one function and reports the failing
 * row's text with the failure. Beside English, the German locale brings a comma decimal and a
 * full-stop group separator, and the Chinese locale brings its own date and time forms.
 */
#include "controls/input/common/ExitCheck.h"
#include "controls/input/common/InputModes.h"
#include "controls/input/common/TextFormat.h"

#include <gtest/gtest.h>

using namespace lumaro::input;

namespace {
const QLocale zh(QLocale::Chinese, QLocale::China);
const QLocale en(QLocale::English, QLocale::UnitedStates);
const QLocale de(QLocale::German, QLocale::Germany);
}  // namespace

TEST(TextFormat, ReadsNumbers)
{
    struct Row {
        const char *text;
        QLocale locale;
        std::optional<double> value;
    };
    // The rows with nullopt are texts readNumber must refuse: a bare sign, two decimal points,
    // empty text, trailing letters, and an exponent with no digits. The last row shows that a
    // value beyond 32 bits is still read as a double.
    const Row rows[] = {
        {"3.14159", zh, 3.14159},  {" -7 ", en, -7.0},        {"+2.5", en, 2.5},
        {"1,234.5", en, 1234.5},   {"1.234,5", de, 1234.5},   {"2,5", de, 2.5},
        {"1e3", en, 1000.0},       {"1.5E-2", en, 0.015},     {".5", en, 0.5},
        {"-", en, std::nullopt},   {"1.2.3", en, std::nullopt}, {"", en, std::nullopt},
        {"12ab", en, std::nullopt}, {"1e", en, std::nullopt},  {"99999999999", en, 99999999999.0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(readNumber(QString::fromUtf8(r.text), r.locale), r.value) << r.text;
}

TEST(TextFormat, RoundsToThirtyTwoBitsHalfToEven)
{
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and -2.5 gives -2.
    EXPECT_EQ(toInt32(2.5), 2);
    EXPECT_EQ(toInt32(3.5), 4);
    EXPECT_EQ(toInt32(-2.5), -2);
    EXPECT_EQ(toInt32(3.0), 3);
    EXPECT_EQ(toInt32(2147483647.0), 2147483647);
    EXPECT_EQ(toInt32(-2147483648.0), std::numeric_limits<qint32>::min());
    // 2147483647.6 would round to 2147483648, one past the largest qint32, so no value is given.
    EXPECT_EQ(toInt32(2147483647.6), std::nullopt);
    EXPECT_EQ(toInt32(99999999999.0), std::nullopt);
}

TEST(TextFormat, ReadsDatesAndTimes)
{
    struct Row {
        const char *text;
        QLocale locale;
        QDateTime value;  // invalid: no date
    };
    // Dates are read in ISO form, with slashes, in the Chinese year-month-day form, and with a
    // two-digit year (24 read as 2024). A time alone gets the date 1899-12-30. February 30 and
    // hour 25 are refused. 1752-12-31 is read here even though the Date exit check below refuses
    // it.
    const Row rows[] = {
        {"2024-01-05", en, QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
        {"2024/1/5", zh, QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
        {"2024年1月5日", zh, QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
        {"1/5/2024", en, QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
        {"24-1-5", zh, QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
        {"1752-12-31", en, QDateTime(QDate(1752, 12, 31), QTime(0, 0))},
        {"2024-13-45", en, QDateTime()},
        {"2024-02-30", en, QDateTime()},
        {"12:30:00", en, QDateTime(QDate(1899, 12, 30), QTime(12, 30))},
        {"12时30分00秒", zh, QDateTime(QDate(1899, 12, 30), QTime(12, 30))},
        {"12时30分", zh, QDateTime(QDate(1899, 12, 30), QTime(12, 30))},
        {"25:00", en, QDateTime()},
        {"2024-01-05 12:30:00", en, QDateTime(QDate(2024, 1, 5), QTime(12, 30))},
        {"hello", en, QDateTime()},
    };
    for (const Row &r : rows) {
        const std::optional<QDateTime> read = readDateTime(QString::fromUtf8(r.text), r.locale);
        // An invalid expected value means readDateTime must return nullopt, not an invalid
        // QDateTime.
        if (r.value.isValid())
            EXPECT_EQ(read, r.value) << r.text;
        else
            EXPECT_FALSE(read) << r.text;
    }
}

TEST(TextFormat, FormatsThroughMasks)
{
    // Number masks round half away from zero, unlike toInt32: "2.5" through "0" gives "3", and
    // "0.125" gives "0.13". A negative that rounds to zero loses its sign. Sections split by ';'
    // give the positive, negative and zero forms, and a zero section can be quoted text.
    struct Row {
        const char *text;
        const char *mask;
        QLocale locale;
        const char *out;
    };
    // Text that is neither a number nor a date comes back unchanged. Date separators follow the
    // locale, so "dd/mm/yyyy" in German gives full stops. '>' and '<' change the case. '@' places
    // fill from the right, padding with spaces on the left ("5678" gives "   - 5678"). A leading
    // '!' fills from the left instead.
    const Row rows[] = {
        {"3.14159", "0.00", en, "3.14"},
        {"5", "0.00", en, "5.00"},
        {"2.5", "0", en, "3"},
        {"0.125", "0.00", en, "0.13"},
        {"-3.14159", "0.00", en, "-3.14"},
        {"-0.001", "0.00", en, "0.00"},
        {"1234567.891", "#,##0.00", en, "1,234,567.89"},
        {"1234567,891", "#,##0.00", de, "1.234.567,89"},
        {"1234567.891", "0", de, "1234567891"},  // the full stop groups digits in German
        {"0.256", "0%", en, "26%"},
        {"1234", "0.00E+00", en, "1.23E+03"},
        {"7", "000", en, "007"},
        {"-5", "0;(0)", en, "(5)"},
        {"0", "0.0;-0.0;\"zero\"", en, "zero"},
        {"12", "#", en, "12"},
        {"abc", "0.00", en, "abc"},
        {"2024-01-05", "yyyy年mm月dd日", zh, "2024年01月05日"},
        {"2024-01-05", "dd/mm/yyyy", de, "05.01.2024"},
        {"2024-01-05", "yy-m-d", en, "24-1-5"},
        {"2024-01-05", "ww w q", en, "1 6 1"},     // a Friday in the first week, first quarter
        {"2024-01-07", "ww w", en, "2 1"},         // the Sunday starts week 2
        {"2024-01-05 13:05:09", "hh:nn:ss", en, "13:05:09"},
        {"2024-01-05 13:05:09", "h:mm AM/PM", en, "1:05 PM"},
        {"12:30:00", "hh时nn分", zh, "12时30分"},
        {"not a date", "yyyy-mm-dd", en, "not a date"},
        {"abc", ">", en, "ABC"},
        {"ABC", "<", en, "abc"},
        {"12345678", "@@@-@@@@@", en, "123-45678"},
        {"5678", "@@@-@@@@@", en, "   - 5678"},
        {"5678", "!@@@-@@@@@", en, "567-8    "},
        {"ab", "&&&&", en, "ab"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(formatText(QString::fromUtf8(r.text), QString::fromUtf8(r.mask), r.locale), QString::fromUtf8(r.out))
            << r.text << " | " << r.mask;
}

TEST(TextFormat, PatternsWithStars)
{
    struct Row {
        const char *text;
        const char *pattern;
        bool match;
    };
    const Row rows[] = {
        {"a@b.c", "*@*.*", true},   {"a@bc", "*@*.*", false},  {"a.b@c", "*@*.*", false},
        {"a@b@c", "*@*@*", true},   {"@.", "*@*.*", true},     {"A@B.C", "*a*", false},
        {"12:30", "*:*", true},     {"12时", "*时*", true},     {"", "*", true},
        {"abc", "abc", true},       {"abc", "ab", false},      {"a.b.c", "*.*.*", true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(matchesPattern(QString::fromUtf8(r.text), QString::fromUtf8(r.pattern)), r.match)
            << r.text << " " << r.pattern;
}

TEST(ExitCheck, VerdictsByMode)
{
    struct Row {
        ExitRule rule;
        const char *text;
        QLocale locale;
        bool valid;
        int error;
        EMailRule email = EMailRule::OneAtWithDotAfter;
    };
    // A nonzero error is the error number expected, here 6 for integer texts beyond 32 bits, and
    // then valid is not checked. "3.0" passes as a positive integer because its value is whole.
    // Zero is neither positive nor negative. OneAtOneDotAfter refuses a second dot on either side
    // of the @. The Date check refuses 1752-12-31, "24-1-5" and a date with a time, although
    // readDateTime reads all of them. Time needs seconds.
    const Row rows[] = {
        {ExitRule::PositiveInteger, "12", en, true, 0},
        {ExitRule::PositiveInteger, "0", en, false, 0},
        {ExitRule::PositiveInteger, "-3", en, false, 0},
        {ExitRule::PositiveInteger, "2.5", en, false, 0},
        {ExitRule::PositiveInteger, "-", en, false, 0},
        {ExitRule::PositiveInteger, "3.0", en, true, 0},
        {ExitRule::PositiveInteger, "99999999999", en, false, 6},
        {ExitRule::Integer, "2.5", en, false, 0},
        {ExitRule::Integer, "-7", en, true, 0},
        {ExitRule::Integer, "99999999999", en, false, 6},
        {ExitRule::RealNumber, "1.5", en, true, 0},
        {ExitRule::RealNumber, "1.2.3", en, false, 0},
        {ExitRule::RealNumber, "-", en, false, 0},
        {ExitRule::RealNumber, "1,5", de, true, 0},
        {ExitRule::PositiveNumber, "0", en, false, 0},
        {ExitRule::PositiveNumber, "0.1", en, true, 0},
        {ExitRule::NegativeNumber, "0", en, false, 0},
        {ExitRule::NegativeNumber, "-0.5", en, true, 0},
        {ExitRule::EMail, "ops@station.cn", en, true, 0},
        {ExitRule::EMail, "ops.station.cn", en, false, 0},
        {ExitRule::EMail, "ops.x@stationcn", en, false, 0},
        {ExitRule::EMail, "o@p@station.cn", en, false, 0},
        {ExitRule::EMail, "ops@station.com.cn", en, true, 0},
        {ExitRule::EMail, "ops@station.com.cn", en, false, 0, EMailRule::OneAtOneDotAfter},
        {ExitRule::EMail, "o.ps@station.cn", en, true, 0},
        {ExitRule::EMail, "o.ps@station.cn", en, false, 0, EMailRule::OneAtOneDotAfter},
        {ExitRule::EMail, "ops@station.cn", en, true, 0, EMailRule::OneAtOneDotAfter},
        {ExitRule::Date, "2024-01-05", en, true, 0},
        {ExitRule::Date, "24-1-5", zh, false, 0},
        {ExitRule::Date, "1752-12-31", en, false, 0},
        {ExitRule::Date, "1753-01-01", en, true, 0},
        {ExitRule::Date, "2024-13-45", en, false, 0},
        {ExitRule::Date, "2024-01-05 12:00:00", en, false, 0},
        {ExitRule::Date, "2024年1月5日", zh, true, 0},
        {ExitRule::Time, "12:30:00", en, true, 0},
        {ExitRule::Time, "12:30", en, false, 0},
        {ExitRule::Time, "12时30分00秒", zh, true, 0},
        {ExitRule::Time, "2024-01-05", en, false, 0},
        {ExitRule::DateTime, "2024-01-05 12:30:00", en, true, 0},
        {ExitRule::DateTime, "2024-01-05 25:30:00", en, false, 0},
    };
    for (const Row &r : rows) {
        const ExitVerdict v = checkExitRule(r.rule, QString::fromUtf8(r.text), r.locale, r.email);
        EXPECT_EQ(v.errorNumber, r.error) << r.text;
        if (!r.error) {
            EXPECT_EQ(v.valid, r.valid) << r.text;
        }
    }
}

TEST(InputModes, ListsAndKeyRules)
{
    // Each of the 19 entries holds its own index as its value, so a mode number indexes the table
    // directly.
    EXPECT_EQ(kInputModeTable.size(), 19u);
    for (std::size_t i = 0; i < kInputModeTable.size(); ++i)
        EXPECT_EQ(kInputModeTable[i].value, int(i));
    EXPECT_EQ(kNetAddress.size(), 94u);
    EXPECT_EQ(kPassword.size(), 96u);
    EXPECT_EQ(kInputModeTable[8].list.size(), 66u);
    EXPECT_EQ(kInputModeTable[15].member, u"zel Mobile Numbers ");

    struct Row {
        int mode;
        const char *worry;
        QChar key;
        bool passes;
    };
    // worry is the WorryText the mode uses. Mode 2 passes only the listed characters and mode 3
    // blocks them; with empty text, mode 2 blocks every key and mode 3 passes every key. Mode 4
    // takes digits but not a sign, a point or a carriage return. Mode 42, outside the table,
    // passes any key.
    const Row rows[] = {
        {0, "", u'\'', true},   {1, "", u'\'', false},  {1, "", u'a', true},
        {2, "", u'a', false},   {2, "ab", u'a', true},  {2, "ab", u'x', false},
        {3, "", u'a', true},    {3, "ab", u'a', false}, {3, "ab", u'x', true},
        {4, "", u'7', true},    {4, "", u'a', false},   {4, "", u'-', false},
        {4, "", u'.', false},   {5, "", u'-', true},    {9, "", u'年', true},
        {9, "", u'x', false},   {11, "", u' ', true},   {16, "", u'\'', false},
        {16, "", u'@', true},   {17, "", u'\'', true},  {18, "", u'1', false},
        {4, "", QChar(13), false}, {2, "ab", QChar(0x0E01), false},
        {3, "\u0E01", QChar(0x0E01), true},  // without a GBK code it is in no list
        {42, "", u'x', true},
    };
    for (const Row &r : rows) {
        CharList list;
        const QString worry = QString::fromUtf8(r.worry);
        // keyPasses reads the list built here for the same mode and WorryText, so build must come
        // first.
        list.build(r.mode, worry);
        EXPECT_EQ(keyPasses(r.mode, worry, list, r.key), r.passes) << "mode " << r.mode << " key " << int(r.key.unicode());
    }
}

TEST(InputModes, ChangeFilterTable)
{
    struct Row {
        int mode;
        const char *worry;
        const char *text;
        int caret;
        const char *out;
        int caretOut;
    };
    // caret is the position before filtering. It moves left by the number of characters removed in
    // front of it. For example, "12ab34" with the caret at 4 loses 'a' and 'b' before it, leaving
    // the caret at 2.
    const Row rows[] = {
        {4, "", "12ab34", 4, "1234", 2},
        {3, "ab", "axbx", 4, "xx", 2},
        {12, "", "1,234.5", 7, "1234.5", 6},
        {1, "", "it's", 4, "it's", 4},           // no change filter in mode 1
        {2, "", "abc", 3, "abc", 3},             // nothing while WorryText is empty
        {2, "a", "abca", 4, "aa", 2},            // a one-character list filters too
        {4, "", "1\r\n2", 4, "12", 2},           // line breaks are in no list
        {0, "", "1\r\n2", 4, "1\r\n2", 4},
    };
    for (const Row &r : rows) {
        CharList list;
        const QString worry = QString::fromUtf8(r.worry);
        list.build(r.mode, worry);
        const FilteredText f = changeFilter(r.mode, worry, list, QString::fromUtf8(r.text), r.caret);
        EXPECT_EQ(f.text, QString::fromUtf8(r.out)) << r.text;
        EXPECT_EQ(f.caret, r.caretOut) << r.text;
    }
}
