/*
 * Tests the drop-down geometry helpers. listHeight turns a row height in twips into pixels for the
 * visible rows. listWidth picks the width from a setting, the control's width and the columns'
 * total width. listPlacement puts a list of a given size below or above a control on one screen,
 * and moves the control's rectangle back onto the screen when it sticks out.
 */
#include "controls/input/pickora/ListGeometry.h"

#include <gtest/gtest.h>

using namespace lumaro::input;

TEST(ListGeometry, HeightFollowsTheRowsUpToTwelve)
{
    constexpr int kRowTwips = 285;  // 19 pixels at 15 twips a pixel
    const struct {
        int rows;
        int rowHeights;
    } cases[] = {{1, 2}, {4, 5}, {11, 12}, {12, 12}, {21, 12}, {100001, 12}};
    // The expected height is one row more than the rows given, capped at twelve rows: 4 rows give
    // 5 × 19 = 95 pixels, and 11 or more rows give 12 × 19.
    for (const auto &c : cases)
        EXPECT_EQ(listHeight(c.rows, kRowTwips, 15.0), c.rowHeights * 19) << c.rows;
    EXPECT_EQ(listHeight(0, kRowTwips, 15.0), 19) << "no rows at all";
    EXPECT_EQ(listHeight(4, 250, 15.0), 83) << "5 x 250 / 15 = 83.3";
    EXPECT_EQ(listHeight(4, 3, 10.0), 2) << "1.5 rounds to the even 2";
    // A ratio of 1.0 returns the height in twips.
    EXPECT_EQ(listHeight(4, 285, 1.0), 5 * 285) << "in twips, as the filter resizes";
}

TEST(ListGeometry, WidthBySetting)
{
    const struct {
        int setting;
        int columnsTwips;
        int width;
        const char *what;
    } cases[] = {
        {-1, 9000, 120, "the control's width"},
        {0, 900, 120, "narrow columns: the control's width"},
        {0, 3000, 220, "wide columns: 200 + 20"},
        {0, 2993, 220, "199.5 + 20 rounds to even"},
        {250, 9000, 250, "pixels"},
        {1, 9000, 1, "one pixel"},
        {-7, 9000, 120, "an unusable width: the control's"},
    };
    // A setting of -1 or any negative value gives the control's width of 120, and a positive
    // setting is taken as pixels. With 0, the columns' twips over 15 plus 20 are used when that is
    // wider than the control: 3000 gives 220, while 900 gives 80, which falls back to 120.
    for (const auto &c : cases)
        EXPECT_EQ(listWidth(c.setting, 120, c.columnsTwips, 15.0), c.width) << c.what;
}

TEST(ListGeometry, PlacementOnAScreen)
{
    const QRect screen(0, 0, 1024, 768);
    const QRect second(1024, 0, 800, 600);
    // All cases use a 200 × 95 list.
    const QSize list(200, 95);
    const struct {
        DropRect control;
        QRect screen;
        QPoint at;
        DropRect moved;
        const char *what;
    } cases[] = {
        {{100, 100, 220, 121}, screen, {100, 121}, {100, 100, 220, 121}, "below, left edges aligned"},
        {{100, 700, 220, 721}, screen, {100, 605}, {100, 700, 220, 721}, "near the bottom: above"},
        {{100, 652, 220, 673}, screen, {100, 557}, {100, 652, 220, 673}, "exactly to the bottom: above"},
        {{100, 651, 220, 672}, screen, {100, 672}, {100, 651, 220, 672}, "one pixel to spare: below"},
        {{900, 100, 1020, 121}, screen, {820, 121}, {900, 100, 1020, 121}, "near the right edge: right-aligned"},
        {{824, 100, 944, 121}, screen, {824, 121}, {824, 100, 944, 121}, "exactly to the right edge: left-aligned"},
        {{-50, 100, 70, 121}, screen, {0, 121}, {0, 100, 120, 121}, "left of the screen: moved on"},
        {{100, -30, 220, -9}, screen, {100, 21}, {100, 0, 220, 21}, "above the screen: moved on"},
        {{100, 760, 220, 781}, screen, {100, 652}, {100, 747, 220, 768}, "below the screen: moved on, list above"},
        {{1000, 100, 1120, 121}, screen, {824, 121}, {904, 100, 1024, 121}, "past the right edge: moved on"},
        {{1100, 100, 1220, 121}, second, {1100, 121}, {1100, 100, 1220, 121}, "on the second screen"},
        {{1700, 550, 1820, 571}, second, {1620, 455}, {1700, 550, 1820, 571}, "second screen, corner"},
    };
    // The list drops below when its bottom stays above the screen's bottom edge: 651 + 21 + 95 =
    // 767 fits, but 768 goes above the control at 652 − 95 = 557. It right-aligns when the
    // left-aligned list would pass the right edge: 900 + 200 > 1024 gives 1020 − 200 = 820. A
    // control off the screen is moved onto it with its size kept.
    for (const auto &c : cases) {
        const ListPlacement placed = listPlacement(c.control, list, c.screen);
        EXPECT_EQ(placed.at, c.at) << c.what;
        EXPECT_EQ(placed.control, c.moved) << c.what;
    }

    // A list wider than the control and the screen's room on both sides starts 2 pixels
    // in from the screen's left edge.
    EXPECT_EQ(listPlacement({100, 100, 220, 121}, QSize(1000, 95), screen).at, QPoint(2, 121));
    // On the second screen the two pixels are counted from its left edge at 1024.
    EXPECT_EQ(listPlacement({1100, 100, 1220, 121}, QSize(900, 95), second).at, QPoint(1026, 121));
}
