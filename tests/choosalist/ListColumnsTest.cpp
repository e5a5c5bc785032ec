/*
 * Checks how list columns are classed. ClassifyTitle maps a title to a serial, number or text
 * column. classifyColumn also trims blanks around the title and lets a key of "num", in any letter
 * case, make the column a number column. columnLook gives each class its alignment and tells
 * whether the cell format is cleared.
 */
#include "controls/input/pickora/ListColumns.h"

#include "platform/grid/CellAlignment.h"

#include <gtest/gtest.h>

using namespace lumaro::input;

TEST(ListColumns, ClassifyTitle)
{
    const struct {
        const char16_t *title;
        ColumnClass columnClass;
    } cases[] = {
        {u"序号", SerialColumn},
        {u"单价", NumberColumn},
        {u"数量合计", NumberColumn},
        {u"名称", TextColumn},
        {u"累计收入", NumberColumn},
        {u"成本", NumberColumn},
        {u"密度", NumberColumn},
        {u"本月应收", NumberColumn},
        {u"剩余库存", NumberColumn},
        {u"金额", NumberColumn},
        {u"税率说明", NumberColumn},
        {u"安全库存", NumberColumn},
        {u"安全库存量", NumberColumn},
        {u"密度单位", TextColumn},
        {u"应收日期", TextColumn},
        {u"序号 ", TextColumn},
        {u"", TextColumn},
    };
    // No trimming happens here, so a trailing blank or an empty title falls back to text.
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyTitle(QStringView(c.title)), c.columnClass) << QString::fromUtf16(c.title).toStdString();
}

TEST(ListColumns, KeyNumBeatsTheTitleAndBlanksAreTrimmed)
{
    const struct {
        const char16_t *key;
        const char16_t *title;
        ColumnClass columnClass;
    } cases[] = {
        {u"num", u"名称", NumberColumn},
        {u"NUM", u"名称", NumberColumn},
        {u"Num", u"序号", NumberColumn},
        {u"number", u"名称", TextColumn},
        {u"", u"  序号  ", SerialColumn},
        {u"", u" 单价", NumberColumn},
        {u"", u"名称", TextColumn},
    };
    for (const auto &c : cases)
        EXPECT_EQ(classifyColumn(QStringView(c.key), QStringView(c.title)), c.columnClass)
            << QString::fromUtf16(c.key).toStdString() << " " << QString::fromUtf16(c.title).toStdString();

    // Number and serial columns are both right-aligned, but only number columns keep their format.
    EXPECT_EQ(columnLook(NumberColumn).alignment, lumaro::platform::kAlignRightCenter);
    EXPECT_FALSE(columnLook(NumberColumn).clearsFormat);
    EXPECT_EQ(columnLook(SerialColumn).alignment, lumaro::platform::kAlignRightCenter);
    EXPECT_TRUE(columnLook(SerialColumn).clearsFormat);
    EXPECT_EQ(columnLook(TextColumn).alignment, lumaro::platform::kAlignLeftCenter);
    EXPECT_TRUE(columnLook(TextColumn).clearsFormat);
}
