/*
 * Checks how a FlexGrid styled by FormatGrid shows its cells, without changing what it stores. The
 * cell tests read the style option that the grid's delegate prepares for a cell, through
 * shownCell. That lets them compare shown text, alignment and check state without painting. The
 * render test shows the widget, grabs it as an image and samples pixels at mapped cell positions.
 * makeOverview builds the header row first, styles it with keepRows 0, and only then adds the data
 * rows.
 */
#include "app/core/GridStyle.h"
#include "platform/grid/FlexGrid.h"
#include "tests/grid/ShownCell.h"

#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using lumaro::core::FormatGrid;
using lumaro::platform::FlexGrid;
using lumaro::test::shownCell;

namespace {

// The overview's first columns and two station rows, styled as the windows style it.
void makeOverview(FlexGrid &grid)
{
    grid.setCols(4);
    const QString titles[] = {QStringLiteral("站点名称"), QStringLiteral("设备ID"), QStringLiteral("发电量KWh"),
                              QStringLiteral("序号")};
    for (int c = 0; c < 4; ++c)
        grid.setTextMatrix(0, c, titles[c]);
    // Styled before the data rows exist, because keepRows 0 removes the data rows, as the
    // GridStyle tests show.
    FormatGrid(grid, 0);
    // One header row plus the three data rows filled below.
    grid.setRows(4);
    const QString values[][4] = {{QStringLiteral("一号站"), QStringLiteral("1"), QStringLiteral("1234.5"), QStringLiteral("1")},
                                 {QStringLiteral("二号站"), QStringLiteral("2"), QStringLiteral("0.999"), QStringLiteral("2")},
                                 {QStringLiteral("三号站"), QStringLiteral("3"), QStringLiteral("未知"), QStringLiteral("3")}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            grid.setTextMatrix(r + 1, c, values[r][c]);
    }
}

}  // namespace

TEST(GridDisplay, ColumnsShowFormattedAlignedTextsAndKeepTheStoredOnes)
{
    FlexGrid grid;
    makeOverview(grid);

    // Column 2's title gives it the number format, so 1234.5 is shown as "1,234.500". "0.999"
    // already has three decimals and stays as it is. "未知" is not a number and is shown as stored.
    // Only column 3, titled 序号, is right-aligned; every other case is left-aligned and vertically
    // centred.
    const std::tuple<int, int, QString, Qt::Alignment> cases[] = {
        {1, 0, QStringLiteral("一号站"), Qt::AlignLeft | Qt::AlignVCenter},
        {1, 1, QStringLiteral("1"), Qt::AlignLeft | Qt::AlignVCenter},
        {1, 2, QStringLiteral("1,234.500"), Qt::AlignLeft | Qt::AlignVCenter},
        {2, 2, QStringLiteral("0.999"), Qt::AlignLeft | Qt::AlignVCenter},
        {3, 2, QStringLiteral("未知"), Qt::AlignLeft | Qt::AlignVCenter},
        {3, 3, QStringLiteral("3"), Qt::AlignRight | Qt::AlignVCenter},
    };
    for (const auto &[row, col, text, alignment] : cases) {
        const QStyleOptionViewItem shown = shownCell(grid, row, col);
        EXPECT_EQ(shown.text, text) << row << "," << col;
        EXPECT_EQ(shown.displayAlignment, alignment) << row << "," << col;
    }
    // The formatted text is only how the cell is shown; the stored cell text is unchanged.
    EXPECT_EQ(grid.textMatrix(1, 2), QStringLiteral("1234.5"));
}

// Only "-1" ticks the check box; "0", "" and "1" all leave it unchecked. The check column hides
// its text but keeps it stored. Column 1 holds the same texts but gets no check indicator, because
// only column 0 was made a check column.
TEST(GridDisplay, CheckColumnShowsTheTickOfMinusOne)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(5);
    grid.setColCheckBox(0, true);
    const std::pair<const char16_t *, Qt::CheckState> cases[] = {
        {u"-1", Qt::Checked}, {u"0", Qt::Unchecked}, {u"", Qt::Unchecked}, {u"1", Qt::Unchecked}};
    for (int r = 1; r < 5; ++r) {
        const auto &[text, state] = cases[r - 1];
        grid.setTextMatrix(r, 0, QString::fromUtf16(text));
        grid.setTextMatrix(r, 1, QString::fromUtf16(text));
        const QStyleOptionViewItem check = shownCell(grid, r, 0);
        EXPECT_TRUE(check.features & QStyleOptionViewItem::HasCheckIndicator) << r;
        EXPECT_EQ(check.checkState, state) << r;
        EXPECT_EQ(check.text, QString()) << r;
        EXPECT_EQ(grid.textMatrix(r, 0), QString::fromUtf16(text));
        EXPECT_FALSE(shownCell(grid, r, 1).features & QStyleOptionViewItem::HasCheckIndicator) << r;
    }
}

TEST(GridDisplay, RendersHeaderTextAndRowColours)
{
    FlexGrid grid;
    makeOverview(grid);
    // Widths are in twips: 1485 twips is 99 pixels at 96 dpi, per the unit tests.
    grid.setColWidth(0, 1485);
    grid.setColWidth(1, 900);
    grid.setColWidth(2, 1350);
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Grid row 1 is the first data row, which is table row 0 because the table's rows exclude the
    // header; pixelIn(0, …) below samples it.
    grid.setRow(1);

    const QImage image = grid.grab().toImage();
    auto &table = *grid.findChild<QTableWidget *>();
    const auto pixelIn = [&](int dataRow, int col) {
        const QRect cell = table.visualRect(table.model()->index(dataRow, col));
        // Samples 4 pixels inside the cell's right edge at its vertical centre, where the cell
        // background shows rather than its text.
        const QPoint point = table.viewport()->mapTo(&grid, QPoint(cell.right() - 4, cell.center().y()));
        return image.pixelColor(point);
    };

    // The header with its Chinese titles is drawn: its strip is not one colour.
    const QRect header = QRect(table.horizontalHeader()->mapTo(&grid, QPoint(0, 0)),
                               table.horizontalHeader()->size());
    // Compares every pixel with the one at the middle of the left edge; one differing pixel proves
    // the strip is not a single fill. The loops stop early once that happens.
    const QImage strip = image.copy(header);
    bool varied = false;
    for (int y = 0; y < strip.height() && !varied; ++y) {
        for (int x = 0; x < strip.width() && !varied; ++x)
            varied = strip.pixel(x, y) != strip.pixel(0, strip.height() / 2);
    }
    EXPECT_TRUE(varied);

    // 0xF4E0D5 keeps red in its low byte, so the selection colour is shown as RGB 213, 224, 244.
    EXPECT_EQ(pixelIn(0, 1), QColor(213, 224, 244)) << "selected row";
    EXPECT_EQ(pixelIn(1, 1), QColor(245, 245, 245)) << "alternate row";
    EXPECT_EQ(pixelIn(2, 1), grid.palette().color(QPalette::Base)) << "plain row";
    // Three rows do not fill the 200-pixel-high widget, so a point 3 pixels above the viewport's
    // bottom lies below every row.
    const QPoint below = table.viewport()->mapTo(&grid, QPoint(5, table.viewport()->height() - 3));
    EXPECT_EQ(image.pixelColor(below), QColor(255, 255, 255)) << "background beyond the rows";

    // With red in the low byte, 0x0000FF is pure red. Only the empty area changes; the selected
    // row at the viewport's top corner keeps its colour.
    grid.setBackColorBkg(0x0000FF);
    const QImage recoloured = grid.grab().toImage();
    EXPECT_EQ(recoloured.pixelColor(below), QColor(255, 0, 0));
    EXPECT_EQ(recoloured.pixelColor(table.viewport()->mapTo(&grid, QPoint(5, 5))), QColor(213, 224, 244));
}
