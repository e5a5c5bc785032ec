/*
 * Checks the grid's unit helpers. Twips convert to pixels and back at a given dpi, rounding to the
 * nearest whole number. Colour numbers keep red in the low byte, and numbers with 0x80000000 set
 * name palette roles. Alignment numbers 0 to 9 map to Qt alignments, and 9 depends on the cell
 * text. Number formats apply only to texts that are plain decimal numbers.
 */
#include "platform/grid/CellAlignment.h"
#include "platform/grid/NumberDisplay.h"
#include "platform/grid/OleColor.h"
#include "platform/grid/Twips.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace lumaro::platform;

TEST(GridUnits, TwipsAndPixels)
{
    struct Case {
        int twips;
        int dpi;
        int pixels;
    };
    // Pixels are twips × dpi / 1440, rounded to nearest: 7 twips is 0.47 px and gives 0, while 8
    // twips is 0.53 px and gives 1. 300 twips at 120 dpi is exactly 25.
    const Case toPixels[] = {{1485, 96, 99}, {900, 96, 60}, {300, 96, 20}, {15, 96, 1},
                             {7, 96, 0},     {8, 96, 1},    {300, 120, 25}, {0, 96, 0}};
    for (const Case &c : toPixels)
        EXPECT_EQ(twipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;

    // The reverse is pixels × 1440 / dpi: 20 px at 96 dpi is 300 twips.
    const Case toTwips[] = {{300, 96, 20}, {1485, 96, 99}, {1440, 120, 120}, {0, 96, 0}};
    for (const Case &c : toTwips)
        EXPECT_EQ(pixelsToTwips(c.pixels, c.dpi), c.twips) << c.pixels << " px at " << c.dpi;
}

TEST(GridUnits, ColourNumbersHaveRedInTheLowByte)
{
    const QPalette palette = QApplication::palette();
    // 0xF4E0D5 reads low byte first: red D5 = 213, green E0 = 224, blue F4 = 244. 0x80000005 and
    // 0x8000000D take Base and Highlight from the palette that is passed in.
    const std::pair<std::uint32_t, QColor> cases[] = {
        {0xF4E0D5, QColor(213, 224, 244)}, {0x404040, QColor(64, 64, 64)},  {0xF5F5F5, QColor(245, 245, 245)},
        {0x0000FF, QColor(255, 0, 0)},     {0xFF0000, QColor(0, 0, 255)},   {0xFFFFFF, QColor(255, 255, 255)},
        {0x80000005, palette.color(QPalette::Base)},
        {0x8000000D, palette.color(QPalette::Highlight)},
    };
    for (const auto &[value, expected] : cases) {
        const std::optional<QColor> color = colorFromOle(value, palette);
        ASSERT_TRUE(color) << std::hex << value;
        EXPECT_EQ(*color, expected) << std::hex << value;
    }
    // An unknown system index, a nonzero top byte without the system bit, and all bits set each
    // give no colour.
    for (std::uint32_t unknown : {0x80000063u, 0x01000000u, 0xFFFFFFFFu})
        EXPECT_FALSE(colorFromOle(unknown, palette)) << std::hex << unknown;
}

TEST(GridUnits, AlignmentNumbers)
{
    // Alignment 9 right-aligns number texts such as "12.5" and left-aligns other text and empty
    // cells. Alignment 1 stays left-aligned even for a number.
    const std::tuple<int, const char16_t *, Qt::Alignment> cases[] = {
        {0, u"x", Qt::AlignLeft | Qt::AlignTop},       {1, u"x", Qt::AlignLeft | Qt::AlignVCenter},
        {1, u"12", Qt::AlignLeft | Qt::AlignVCenter},  {4, u"x", Qt::AlignHCenter | Qt::AlignVCenter},
        {7, u"x", Qt::AlignRight | Qt::AlignVCenter},  {8, u"x", Qt::AlignRight | Qt::AlignBottom},
        {9, u"12.5", Qt::AlignRight | Qt::AlignVCenter}, {9, u"正常", Qt::AlignLeft | Qt::AlignVCenter},
        {9, u"", Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (const auto &[value, text, expected] : cases)
        EXPECT_EQ(cellAlignment(value, text), expected) << value << " " << QString::fromUtf16(text).toStdString();
    EXPECT_TRUE(isAlignmentNumber(0));
    EXPECT_TRUE(isAlignmentNumber(9));
    EXPECT_FALSE(isAlignmentNumber(10));
    EXPECT_FALSE(isAlignmentNumber(-1));
}

TEST(GridUnits, NumberFormatsShowNumberTextsOnly)
{
    struct Case {
        const char16_t *text;
        const char16_t *format;
        const char16_t *shown;
    };
    // Rounding is half away from zero in both signs: 0.125 gives 0.13 and -0.125 gives -0.13. A
    // carry can add a group, as in 999.9996 becoming 1,000.000. A result that rounds to zero loses
    // its minus sign. Leading dots, plus signs, blanks and zeros are accepted. Exponents, grouping
    // commas, unit suffixes and a lone minus are shown unchanged. So is everything under an empty
    // format, "Percent" or "0.#".
    const Case cases[] = {
        {u"1234.5", u"#,##0.000", u"1,234.500"},
        {u"0", u"#,##0.000", u"0.000"},
        {u"-1234567.8915", u"#,##0.000", u"-1,234,567.892"},
        {u"999.9996", u"#,##0.000", u"1,000.000"},
        {u"0.125", u"0.00", u"0.13"},
        {u"-0.125", u"0.00", u"-0.13"},
        {u"0.9995", u"0.00", u"1.00"},
        {u"12", u"0.00", u"12.00"},
        {u".5", u"0.0", u"0.5"},
        {u"+5", u"0.0", u"5.0"},
        {u" 7 ", u"0", u"7"},
        {u"1234", u"#,##0", u"1,234"},
        {u"123", u"#,##0", u"123"},
        {u"007.5", u"0.0", u"7.5"},
        {u"-0.0001", u"0.00", u"0.00"},
        {u"1.234", u"#,##0.000", u"1.234"},
        {u"abc", u"#,##0.000", u"abc"},
        {u"", u"#,##0.000", u""},
        {u"1.5V", u"0.00", u"1.5V"},
        {u"1e3", u"0.0", u"1e3"},
        {u"1,234", u"0.0", u"1,234"},
        {u"-", u"0.0", u"-"},
        {u"12.5", u"", u"12.5"},
        {u"12.5", u"Percent", u"12.5"},
        {u"12.5", u"0.#", u"12.5"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatNumberText(c.text, c.format), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.text).toStdString() << " as " << QString::fromUtf16(c.format).toStdString();
    }
}
