/*
 * Tests the strip's layout rules as plain functions: thumbnail sizing, a slot's kind and caption
 * taken from its path, the hint text, and the scroll bar settings for a row of slots.
 */
#include "controls/reports/pixeta/StripRules.h"

#include <gtest/gtest.h>

using namespace lumaro::reports;

TEST(StripRules, ThumbnailKeepsTheProportionAtALongerSideOf128)
{
    const struct {
        QSize picture;
        QSize thumbnail;
    } cases[] = {
        {{1600, 1200}, {128, 96}},
        {{1200, 1600}, {96, 128}},
        {{100, 100}, {128, 128}},  // small pictures are enlarged
        {{256, 5}, {128, 2}},      // 2.5 rounds half to even
        {{256, 7}, {128, 4}},      // 3.5 rounds half to even
        {{10000, 10000}, {128, 128}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbnailSize(c.picture), c.thumbnail) << c.picture.width() << "x" << c.picture.height();
}

// Only jpg and xls count, in either case, while jpeg and png are Other. The caption is what
// follows the last slash or apostrophe, so John's.jpg gives s.jpg.
TEST(StripRules, KindAndCaptionOfASlot)
{
    const struct {
        const char *path;
        SlotKind kind;
        const char *caption;
    } cases[] = {
        {"/photos/FRONT.JPG", SlotKind::Picture, "FRONT.JPG"},
        {"/data/DATA.XLS", SlotKind::Workbook, "DATA.XLS"},
        {"/photos/side.jpeg", SlotKind::Other, "side.jpeg"},
        {"/photos/a.png", SlotKind::Other, "a.png"},
        {"/pics/A%1'2'front.jpg", SlotKind::Picture, "front.jpg"},
        {"/photos/John's.jpg", SlotKind::Picture, "s.jpg"},
        {"x.xls", SlotKind::Workbook, "x.xls"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(slotKind(QString::fromUtf8(c.path)), c.kind) << c.path;
        EXPECT_EQ(slotCaption(QString::fromUtf8(c.path)), QString::fromUtf8(c.caption)) << c.path;
    }
    // The hint is three lines joined by CRLF.
    EXPECT_EQ(slotHint().split(QStringLiteral("\r\n")),
              (QStringList{QStringLiteral("双击插入图片"), QStringLiteral("键盘Delete删除图片"), QStringLiteral("右击打开图片")}));
}

TEST(StripRules, ScrollBarFollowsTheSlotsBeyondTheControlWidth)
{
    // From 405 pixels for three slots, one slot is 135 wide.
    const StripScroll fits = stripScroll(3, 500);  // 405 pixels of slots
    EXPECT_FALSE(fits.enabled);

    const StripScroll over = stripScroll(5, 500);  // 675 pixels
    EXPECT_TRUE(over.enabled);
    // Five slots make 675 pixels, and 675 minus the 500-pixel width gives 175. A large step is one
    // control width and a small step is one slot.
    EXPECT_EQ(over.maximum, 175);
    EXPECT_EQ(over.largeChange, 500);
    EXPECT_EQ(over.smallChange, kSlotWidth);

    // Beyond the scroll bar's 16-bit range the maximum is left as it was.
    const StripScroll huge = stripScroll(300, 500);
    EXPECT_TRUE(huge.enabled);
    // 300 slots make 40500 pixels, so the maximum would be 40000; it comes back empty instead.
    EXPECT_FALSE(huge.maximum.has_value());
    EXPECT_EQ(huge.largeChange, 500);
}
