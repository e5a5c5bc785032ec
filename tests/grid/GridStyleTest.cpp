/*
 * Tests the rules GridStyle uses to give each grid column its alignment and number format. It also
 * tests the common look that FormatGrid sets. ClassifyHeader sorts a column title into class 1, 0
 * or 2. ClassifyColumnKey sorts a column key into an optional ColumnClass. FormatGrid asks the key
 * first and falls back to the title in the last fixed row. keepRows 0 removes every data row,
 * together with its stored cell data. fillGrid builds a grid with one header row and two data rows
 * for these tests.
 */
#include "app/core/GridStyle.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/Twips.h"

#include <QTableWidget>
#include <gtest/gtest.h>
#include <vector>

using namespace lumaro::core;
using lumaro::platform::FlexGrid;

namespace {

// A grid with one header row of the given titles and keys, and two data rows.
void fillGrid(FlexGrid &grid, const std::vector<std::pair<QString, QString>> &titlesAndKeys)
{
    // One column for each title and key pair; every column gets the data texts "1" and "2".
    grid.setCols(int(titlesAndKeys.size()));
    grid.setRows(3);
    for (int c = 0; c < grid.cols(); ++c) {
        grid.setTextMatrix(0, c, titlesAndKeys[c].first);
        grid.setColKey(c, titlesAndKeys[c].second);
        grid.setTextMatrix(1, c, QStringLiteral("1"));
        grid.setTextMatrix(2, c, QStringLiteral("2"));
    }
}

}  // namespace

TEST(GridStyle, ClassifyHeaderByTitleWords)
{
    // Only the exact title 序号 gives class 1. A trailing blank or digit after it gives 2. The
    // listed titles give 0, but variants of them give 2: a unit in brackets, a lowercase kWh, a
    // full-width bracket, a bare % suffix, or a blank between the characters.
    const std::pair<const char16_t *, int> cases[] = {
        {u"序号", 1},
        {u"总数", 0},           {u"税率(%)", 0},      {u"用电量", 0},        {u"发电量KWh", 0},
        {u"累计发电", 0},       {u"密度", 0},         {u"单价", 0},          {u"金额", 0},
        {u"效率", 0},           {u"运行天数", 0},     {u"本月合计", 0},      {u"已付", 0},
        {u"测量值上限", 0},     {u"剩余容量", 0},     {u"充电小时统计", 0},  {u"期初库存", 0},
        {u"安全库存", 0},       {u"完成百分比", 0},   {u"投产量", 0},        {u"累计", 0},
        {u"电池电压(V)", 2},    {u"", 2},             {u"站点名称", 2},      {u"设备ID", 2},
        {u"充电安时数Ah", 2},   {u"发电量(KWh)", 2},  {u"电能kWh", 2},       {u"占比（%）", 2},
        {u"比例%", 2},          {u"密度计", 2},       {u"序号 ", 2},         {u"序号1", 2},
        {u"累 计", 2},          {u"数目", 2},         {u"选择", 2},
    };
    for (const auto &[title, expected] : cases)
        EXPECT_EQ(ClassifyHeader(title), expected) << QString::fromUtf16(title).toStdString();
}

TEST(GridStyle, ColumnKeysChooseByTheirFirstThreeCharacters)
{
    // Leading blanks are skipped and case is ignored. Keys starting "num" are number columns,
    // "no." serial columns and "str" text columns. A leading tab is not skipped. Keys shorter than
    // three characters, or with a blank inside the first three, match nothing.
    const std::pair<const char16_t *, std::optional<ColumnClass>> cases[] = {
        {u"num1", NumberColumn},  {u" NUM", NumberColumn}, {u"NUM", NumberColumn},   {u"Number", NumberColumn},
        {u"NO.1", SerialColumn},  {u"no.", SerialColumn},  {u"  No. ", SerialColumn},
        {u"str", TextColumn},     {u"STRING", TextColumn},
        {u"NO", std::nullopt},    {u"", std::nullopt},     {u"N", std::nullopt},     {u"NU M", std::nullopt},
        {u"\tNUM", std::nullopt}, {u"select", std::nullopt}, {u"wwwwww", std::nullopt}, {u"Station Name", std::nullopt},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(ClassifyColumnKey(key), expected) << '"' << QString::fromUtf16(key).toStdString() << '"';
}

TEST(GridStyle, NumberFormatHasThreeDecimals)
{
    EXPECT_EQ(NumberFormat(), QStringLiteral("#,##0.000"));
}

TEST(GridStyle, ColumnsTakeAlignmentAndFormatFromKeyThenHeader)
{
    FlexGrid grid;
    fillGrid(grid, {
                       {QStringLiteral("站点名称"), QStringLiteral("num1")},      // key wins over the header
                       {QStringLiteral("站点名称"), QStringLiteral(" NUM")},
                       {QStringLiteral("总数"), QStringLiteral("NO.1")},
                       {QStringLiteral("总数"), QStringLiteral("str")},
                       {QStringLiteral("总数"), QStringLiteral("NO")},            // header decides
                       {QStringLiteral("  序号  "), QString()},                   // blanks dropped
                       {QStringLiteral("\t序号"), QString()},                     // a tab is not a blank
                       {QStringLiteral("用电量KWh"), QStringLiteral("Discharge KWh")},
                       {QStringLiteral("电池电压(V)"), QString()},
                       {QString(), QString()},
                   });
    // FormatGrid sets alignment and format for every column, so this column's 4 and "0.00" end as
    // 1 and no format.
    grid.setColAlignment(9, 4);  // replaced like every other setting
    grid.setColFormat(9, QStringLiteral("0.00"));
    FormatGrid(grid, 1);

    // Number columns get alignment 1 and the three-decimal format. Serial columns get 7 and no
    // format. Everything else gets 1 and no format. Column 4's key "NO" matches nothing, so its
    // title 总数 makes it a number column. The same happens for column 7's unmatched key with its
    // title. Column 5's padded 序号 counts as a serial column once trimmed. Column 6's tab keeps its
    // title from matching.
    const QString number = QStringLiteral("#,##0.000");
    const std::tuple<int, int, QString> expected[] = {
        {0, 1, number}, {1, 1, number}, {7, 1, number},
        {2, 7, QString()}, {5, 7, QString()},
        {3, 1, QString()}, {4, 1, number}, {6, 1, QString()}, {8, 1, QString()}, {9, 1, QString()},
    };
    for (const auto &[col, alignment, format] : expected) {
        EXPECT_EQ(grid.colAlignment(col), alignment) << "column " << col;
        // The fixed-row alignment is set to the same value as the column alignment.
        EXPECT_EQ(grid.fixedAlignment(col), alignment) << "column " << col;
        EXPECT_EQ(grid.colFormat(col), format) << "column " << col;
    }
    EXPECT_EQ(grid.rows(), 3) << "keepRows other than 0 keeps the data rows";
}

// Row 0 is ignored: in column 0 its 序号 loses to 名称 in the last fixed row, and in column 1 row 1's
// 序号 gives alignment 7.
TEST(GridStyle, TitleComesFromTheLastFixedRow)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setFixedRows(2);
    grid.setTextMatrix(0, 0, QStringLiteral("序号"));
    grid.setTextMatrix(1, 0, QStringLiteral("名称"));
    grid.setTextMatrix(0, 1, QStringLiteral("名称"));
    grid.setTextMatrix(1, 1, QStringLiteral("序号"));
    FormatGrid(grid, 0);
    EXPECT_EQ(grid.colAlignment(0), 1);
    EXPECT_EQ(grid.colAlignment(1), 7);
}

// keepRows 0 leaves only the header, with its text and its cell data, and no current row, shown by
// row() returning -1.
TEST(GridStyle, RemovesDataRowsWithTheirSlotsAndKeepsTheHeader)
{
    FlexGrid grid;
    fillGrid(grid, {{QStringLiteral("选择"), QStringLiteral("select")},
                    {QStringLiteral("站点名称"), QStringLiteral("Station Name")},
                    {QStringLiteral("设备ID"), QStringLiteral("Device ID")}});
    // Two extra data rows, so that four data rows each hold data in column 0 before the style.
    grid.setRows(5);
    grid.setCellData(0, 0, QByteArray("header slot"));
    for (int r = 1; r < 5; ++r)
        grid.setCellData(r, 0, QByteArray(73, char(r)));

    FormatGrid(grid, 0);

    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.textMatrix(0, 0), QStringLiteral("选择"));
    EXPECT_EQ(grid.textMatrix(0, 1), QStringLiteral("站点名称"));
    EXPECT_EQ(grid.textMatrix(0, 2), QStringLiteral("设备ID"));
    EXPECT_EQ(grid.cellData(0, 0).toByteArray(), QByteArray("header slot"));
    EXPECT_EQ(grid.row(), -1);

    // Rows appended after the reload start empty: nothing of the old rows comes back.
    grid.setRows(3);
    // Appended rows have empty text and invalid cell data: the old rows' slots were deleted, not
    // just hidden.
    for (int r = 1; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(grid.textMatrix(r, c), QString()) << r << "," << c;
            EXPECT_FALSE(grid.cellData(r, c).isValid()) << r << "," << c;
        }
    }
}

// Without a fixed row there is no title to classify, and the key is not used either. The NUM key
// in column 0 and the 序号 in row 0 of column 1 leave both columns at alignment 9 with no format.
// Every row is still removed and the common look is still applied.
TEST(GridStyle, GridWithoutFixedRowGetsTheLookButNoColumnFormats)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setFixedRows(0);
    grid.setRows(3);
    grid.setColKey(0, QStringLiteral("NUM"));
    grid.setTextMatrix(0, 1, QStringLiteral("序号"));

    FormatGrid(grid, 0);

    EXPECT_EQ(grid.rows(), 0);
    EXPECT_EQ(grid.backColorSel(), 0xF4E0D5u);
    EXPECT_EQ(grid.backColorAlternate(), 0xF5F5F5u);
    EXPECT_EQ(grid.rowHeightMin(), 300);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(grid.colAlignment(c), 9) << c;
        EXPECT_EQ(grid.colFormat(c), QString()) << c;
    }
}

TEST(GridStyle, SetsTheCommonLook)
{
    FlexGrid grid;
    fillGrid(grid, {{QStringLiteral("站点名称"), QString()}, {QStringLiteral("过放次数"), QString()}});
    // Rows are added after the style so that the height check below also covers rows created
    // later.
    FormatGrid(grid, 0);
    grid.setRows(4);

    EXPECT_EQ(grid.backColorSel(), 0xF4E0D5u);
    EXPECT_EQ(grid.foreColorSel(), 0x404040u);
    EXPECT_EQ(grid.focusRect(), 2);
    // 0x80000005 stands for the palette's Base colour, as the unit tests show.
    EXPECT_EQ(grid.backColor(), 0x80000005u);
    EXPECT_EQ(grid.borderStyle(), 1);
    EXPECT_EQ(grid.appearance(), 2);
    EXPECT_EQ(grid.allowUserResizing(), 1);
    EXPECT_EQ(grid.selectionMode(), 3);
    EXPECT_EQ(grid.backColorBkg(), 0xFFFFFFu);
    EXPECT_EQ(grid.backColorAlternate(), 0xF5F5F5u);
    EXPECT_EQ(grid.rowHeightMin(), 300);
    EXPECT_EQ(grid.rowHeightMax(), 300);
    EXPECT_EQ(grid.allowUserFreezing(), 3);

    // The highlight colours are set in both the active and the inactive group, so selected rows
    // look the same whether or not the grid has focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(grid.palette().color(group, QPalette::Highlight), QColor(213, 224, 244));
        EXPECT_EQ(grid.palette().color(group, QPalette::HighlightedText), QColor(64, 64, 64));
    }

    // Every row, header and the rows added after the style, is 300 twips high.
    ASSERT_EQ(grid.logicalDpiY(), 96);
    const auto *table = grid.findChild<QTableWidget *>();
    for (int r = 0; r < grid.rows(); ++r)
        EXPECT_EQ(grid.rowHeight(r), 300) << r;
    for (int r = 0; r < table->rowCount(); ++r)
        EXPECT_EQ(table->rowHeight(r), 20) << r;
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
}
