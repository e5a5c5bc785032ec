/*
 * Checks the tabulo fill rules helper by helper against tables of inputs and expected results;
 * errorOf gives the error number a call raises on input it rejects.
 */
#include "controls/reports/tabulo/FillRules.h"
#include "platform/com/Dispatch.h"
#include "tests/support/DispatchErrorOf.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro::tabulo;
using lumaro::test::errorOf;

TEST(FillRules, RecordNumbersAreReadByTheirLeadingNumberAndRoundedHalfToEven)
{
    // leadingNumber reads the number that opens the text, skipping blanks even between digits ("1
    // 2" is 12), taking an exponent ("1e1" is 10) and stopping at any other character or a second
    // point; without a number it gives 0. roundToLong rounds halves to even: 2.5 gives 2, 3.5
    // gives 4.
    const struct {
        const char *text;
        qint32 n;
    } cases[] = {{"2", 2},     {"2.5", 2},  {"3.5", 4},   {" 2", 2},    {"x", 0},     {"", 0},
                 {"-1", -1},   {"0", 0},    {"1 2", 12},  {"1\t\n2", 12}, {"12abc", 12}, {"1e1", 10},
                 {"1.5e", 2},  {"+3", 3},   {".5", 0},    {"-.5", 0},   {"1.2.3", 1}, {"2;", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(roundToLong(leadingNumber(QString::fromUtf8(c.text))), c.n) << c.text;
    // 1e12 lies beyond the 32-bit range, so it raises an error instead of giving a number.
    EXPECT_EQ(errorOf([] { roundToLong(1e12); }), 6);
}

TEST(FillRules, PictureNumbersNeedAWholeNumberText)
{
    // textToNumber needs the whole text to be one number: surrounding blanks and an &H hex prefix
    // pass (&H10 is 16), while empty text or anything trailing raises error 13.
    EXPECT_EQ(roundToLong(textToNumber(u" 2 ")), 2);
    EXPECT_EQ(roundToLong(textToNumber(u"2.5")), 2);
    EXPECT_EQ(roundToLong(textToNumber(u"&H10")), 16);
    for (const char16_t *bad : {u"", u"x", u"2x", u"1;2"})
        EXPECT_EQ(errorOf([&] { textToNumber(bad); }), 13) << QString::fromUtf16(bad).toStdString();
}

TEST(FillRules, DirectivesAreRecognisedByTheirExactPrefix)
{
    // Prefixes are case-sensitive and must open the text; "infr:" counts only as a list directive,
    // and a prefix without its colon matches nothing.
    const struct {
        const char *text;
        DirectiveKind kind;
        bool list;
    } cases[] = {{"inf:1;Name", DirectiveKind::Inf, false}, {"infh:1;Name", DirectiveKind::InfH, false},
                 {"pic:1;Code;2", DirectiveKind::Pic, false}, {"infr:Name", DirectiveKind::None, true},
                 {"Inf:1;Name", DirectiveKind::None, false},  {" inf:1;Name", DirectiveKind::None, false},
                 {"INFR:Name", DirectiveKind::None, false},   {"inf", DirectiveKind::None, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(singleRecordDirective(QString::fromUtf8(c.text)), c.kind) << c.text;
        EXPECT_EQ(isListDirective(QString::fromUtf8(c.text)), c.list) << c.text;
    }
}

TEST(FillRules, DirectivePartsAreCutAtTheirSemicolons)
{
    // The first semicolon ends the record number and, for pic, the last starts the picture, so
    // inner semicolons stay in the field; inf without a semicolon keeps the whole text as its
    // field.
    const struct {
        DirectiveKind kind;
        const char *text;
        std::optional<QString> record, field, picture;
    } cases[] = {
        {DirectiveKind::Inf, "inf:2;Name", "2", "Name", std::nullopt},
        {DirectiveKind::Inf, "inf:1;A;B", "1", "A;B", std::nullopt},
        {DirectiveKind::Inf, "inf:Name", std::nullopt, "inf:Name", std::nullopt},
        {DirectiveKind::InfH, "infh:5;Qty", "5", "Qty", std::nullopt},
        {DirectiveKind::Pic, "pic:1;Code;2", "1", "Code", "2"},
        {DirectiveKind::Pic, "pic:1;A;B;3", "1", "A;B", "3"},
        {DirectiveKind::Pic, "pic:1;Code", "1", "", "Code"},
        {DirectiveKind::InfR, "infr:Name", std::nullopt, "Name", std::nullopt},
        {DirectiveKind::InfR, "infr:", std::nullopt, "", std::nullopt},
    };
    for (const auto &c : cases) {
        const DirectiveParts parts = splitDirective(c.kind, QString::fromUtf8(c.text));
        EXPECT_EQ(parts.recordText, c.record) << c.text;
        EXPECT_EQ(parts.field, c.field) << c.text;
        EXPECT_EQ(parts.pictureText, c.picture) << c.text;
    }
}

TEST(FillRules, TemplateCopiesAreNamedByBaseNameAndTime)
{
    const QDateTime at(QDate(2014, 6, 25), QTime(10, 30, 15));
    // The base name comes only from a last path part ending in lower-case .xls or .xlsx, minus
    // that one suffix; the copy adds the time as digits and keeps .xlsx, else uses .xls.
    const struct {
        const char *path;
        std::optional<QString> base;
        QString copy;
    } cases[] = {
        {"/app/report/Sales.xls", "Sales", "Sales20140625103015.xls"},
        {"/app/report/Sales.xlsx", "Sales", "Sales20140625103015.xlsx"},
        {"Sales.xls", "Sales", "Sales20140625103015.xls"},
        {"/a.xls/b.xls", "b", "b20140625103015.xls"},
        {"/r/v1.xls.old.xls", "v1.xls.old", "v1.xls.old20140625103015.xls"},
        {"/r/Sales.XLS", std::nullopt, "20140625103015.xls"},
        {"/r.xls/Sales", std::nullopt, "20140625103015.xls"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(templateBaseName(QString::fromUtf8(c.path)), c.base) << c.path;
        EXPECT_EQ(templateCopyName(QString::fromUtf8(c.path), c.base.value_or(QString()), at), c.copy) << c.path;
    }
}

TEST(FillRules, CopiesGoToAFolderOfTheUserThatIsCreatedWhenMissing)
{
    QTemporaryDir cache;
    const QByteArray previous = qgetenv("XDG_CACHE_HOME");
    // The path below the temporary folder does not exist yet, so tempReportFolder must create it.
    qputenv("XDG_CACHE_HOME", cache.filePath("c").toUtf8());
    EXPECT_EQ(tempReportFolder(), cache.filePath("c/lumaro/TempReport"));
    EXPECT_TRUE(QFileInfo(cache.filePath("c/lumaro/TempReport")).isDir());
    qputenv("XDG_CACHE_HOME", previous);
}

TEST(FillRules, PicturesShrinkToFitAndNeverGrow)
{
    const struct {
        double pw, ph, cw, ch, s;
    } cases[] = {
        {100, 50, 50, 50, 0.5},  // relatively wider: width rule
        {50, 100, 50, 50, 0.5},  // relatively taller: height rule
        {20, 10, 50, 50, 1.0},   // smaller: kept
        {100, 50, 50, 25, 0.5},  // same proportions: width rule
        {100, 60, 50, 25, 25.0 / 60.0},
        {40, 100, 200, 50, 0.5},
    };
    // The scale is the smaller of the width and height ratios, never above 1: 100x60 in 50x25
    // gives min(0.5, 25/60), which is 25/60.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(pictureScale(c.pw, c.ph, c.cw, c.ch), c.s) << c.pw << "x" << c.ph << " in " << c.cw << "x" << c.ch;
    // A zero container height or picture width raises an error instead of giving a scale.
    EXPECT_EQ(errorOf([] { pictureScale(10, 10, 50, 0); }), 11);
    EXPECT_EQ(errorOf([] { pictureScale(0, 10, 50, 50); }), 11);
    EXPECT_TRUE(scalesHeightSeparately(u"11.0"));
    EXPECT_TRUE(scalesHeightSeparately(u"7.4"));
    EXPECT_FALSE(scalesHeightSeparately(u"12.0"));
}

TEST(FillRules, ValuesBecomeTextAsTheStandardConversionDoes)
{
    // Doubles show with limited precision, so 0.1 + 0.2 gives 0.3 and not its exact binary value,
    // and 1e20 takes the E+20 form.
    EXPECT_EQ(variantText(1234.5), "1234.5");
    EXPECT_EQ(variantText(0.1 + 0.2), "0.3");
    EXPECT_EQ(variantText(1e20), "1E+20");
    EXPECT_EQ(variantText(42), "42");
    EXPECT_EQ(variantText(true), "True");
    EXPECT_EQ(variantText(QDate(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(variantText(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 6))), "2024-02-29 13:05:06");
    EXPECT_EQ(variantText(QString("A/1")), "A/1");
    // A null variant of string type fails like an empty variant, rather than giving empty text.
    EXPECT_EQ(errorOf([] { variantText(QVariant(QMetaType::fromType<QString>())); }), 94);
    EXPECT_EQ(errorOf([] { variantText(QVariant()); }), 94);
}
