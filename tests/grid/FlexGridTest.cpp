/*
 * Checks FlexGrid's row and column model: row 0 and any further fixed rows are shown as the header
 * of an inner QTableWidget, so grid row r is table row r - fixedRows. Tests grow and shrink rows,
 * store text and per-cell data, set column keys and widths in units of 15 per pixel at 96 DPI,
 * move the current cell, feed it mouse events and push look settings out of range, reaching into
 * the table through tableOf to see what the user would see. Calls on cells outside the grid return
 * false and change nothing, and settings out of range keep the previous value.
 */
#include "app/core/FrameCodec.h"
#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

using lumaro::core::Bytes;
using lumaro::platform::FlexGrid;

namespace {

// Gives each cell a unique text so a moved or lost cell shows by name.
QString cellName(int row, int col)
{
    return QStringLiteral("r%1c%2").arg(row).arg(col);
}

void fillNames(FlexGrid &grid)
{
    for (int r = 0; r < grid.rows(); ++r) {
        for (int c = 0; c < grid.cols(); ++c)
            grid.setTextMatrix(r, c, cellName(r, c));
    }
}

Bytes liveReply()
{
    // 73 bytes counting up from 0x80 give every byte a distinct value, so any changed or dropped
    // byte shows; the first three are then set to fixed values.
    Bytes reply(73);
    std::iota(reply.begin(), reply.end(), std::uint8_t(0x80));
    reply[0] = 1;
    reply[1] = 0x03;
    reply[2] = 70;
    return reply;
}

QTableWidget &tableOf(FlexGrid &grid)
{
    // Reaches the grid's inner QTableWidget to compare what it shows with what the grid reports.
    return *grid.findChild<QTableWidget *>();
}

}  // namespace

TEST(FlexGrid, StartsAsAHeaderRowWithoutColumns)
{
    FlexGrid grid;
    // One fixed header row, no columns, and no current cell (-1, -1) until a data row is chosen.
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.cols(), 0);
    EXPECT_EQ(grid.fixedCols(), 0);
    EXPECT_EQ(grid.row(), -1);
    EXPECT_EQ(grid.col(), -1);
}

TEST(FlexGrid, RowsGrowEmptyAndShrinkWithTheirCells)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(4);
    fillNames(grid);
    // Data in the last row, so shrinking below it must drop it.
    grid.setCellData(3, 1, QByteArray("x"));

    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(grid.textMatrix(r, c), cellName(r, c));
    }

    // "one more row, then its columns", the way the station loader appends.
    grid.setRows(grid.rows() + 1);
    EXPECT_EQ(grid.rows(), 5);
    EXPECT_EQ(grid.textMatrix(4, 0), QString());
    EXPECT_EQ(grid.textMatrix(3, 2), cellName(3, 2));

    // Shrinking to two rows and growing back must give empty text and no data in rows 2 to 4, not
    // the old cells.
    grid.setRows(2);
    grid.setRows(5);
    for (int r = 2; r < 5; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(grid.textMatrix(r, c), QString()) << r << "," << c;
            EXPECT_FALSE(grid.cellData(r, c).isValid()) << r << "," << c;
        }
    }
    EXPECT_EQ(grid.textMatrix(1, 1), cellName(1, 1));

    // Fewer rows than fixed rows takes the fixed rows down with them.
    grid.setRows(0);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(grid.rows(), 0);
}

TEST(FlexGrid, CellsOutsideTheGridAreRefused)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(2);
    fillNames(grid);
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {5, 5}};
    for (const auto &[row, col] : outside) {
        // Negative indices, indices equal to the count and indices far outside: every setter
        // returns false and every getter gives an empty value.
        EXPECT_FALSE(grid.hasCell(row, col));
        EXPECT_FALSE(grid.setTextMatrix(row, col, QStringLiteral("new"))) << row << "," << col;
        EXPECT_FALSE(grid.setCellData(row, col, QByteArray("new"))) << row << "," << col;
        EXPECT_EQ(grid.textMatrix(row, col), QString());
        EXPECT_FALSE(grid.cellData(row, col).isValid());
    }
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.cols(), 2);
    EXPECT_EQ(grid.textMatrix(1, 1), cellName(1, 1));
}

TEST(FlexGrid, FixedRowsMoveWithTheirCells)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(4);
    fillNames(grid);
    grid.setCellData(1, 0, QByteArray("slot of row 1"));
    auto &header = *tableOf(grid).horizontalHeader();

    // With two fixed rows only rows 2 and 3 are table rows, and each header item joins the fixed
    // rows' texts with a newline, e.g. "r0c1\nr1c1".
    grid.setFixedRows(2);
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(tableOf(grid).rowCount(), 2);
    EXPECT_EQ(grid.textMatrix(1, 0), cellName(1, 0));
    EXPECT_EQ(grid.cellData(1, 0).toByteArray(), QByteArray("slot of row 1"));
    EXPECT_EQ(tableOf(grid).horizontalHeaderItem(1)->text(), cellName(0, 1) + u'\n' + cellName(1, 1));

    // No fixed rows hides the header, and the former header rows become table rows with their
    // texts and data intact.
    grid.setFixedRows(0);
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_TRUE(header.isHidden());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(grid.textMatrix(r, 1), cellName(r, 1));
    EXPECT_EQ(grid.cellData(1, 0).toByteArray(), QByteArray("slot of row 1"));

    // Six fixed rows on four rows raise the row count to six, keep the old cells and show the
    // header again.
    grid.setFixedRows(6);
    EXPECT_EQ(grid.rows(), 6);
    EXPECT_EQ(grid.textMatrix(3, 0), cellName(3, 0));
    EXPECT_FALSE(header.isHidden());
}

TEST(FlexGrid, HeaderShowsTheFixedRowAndCannotBeSelected)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setTextMatrix(0, 0, QStringLiteral("站点名称"));
    // Alignment value 7 must come out as right and vertically centred on the header item.
    grid.setFixedAlignment(0, 7);
    const QTableWidgetItem *label = tableOf(grid).horizontalHeaderItem(0);
    EXPECT_EQ(label->text(), QStringLiteral("站点名称"));
    EXPECT_EQ(Qt::Alignment(label->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(tableOf(grid).horizontalHeaderItem(1)->text(), QString());
    // Header sections take no clicks, so the fixed row cannot be selected through them.
    EXPECT_FALSE(tableOf(grid).horizontalHeader()->sectionsClickable());
}

TEST(FlexGrid, DataSlotKeepsABytesCopyThroughOtherChanges)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    Bytes reply = liveReply();
    const Bytes original = reply;
    // Row 0 is a fixed row, yet its data slot is kept like a data row's.
    ASSERT_TRUE(grid.setCellData(2, 0, QVariant::fromValue(reply)));
    ASSERT_TRUE(grid.setCellData(0, 0, QVariant::fromValue(reply)));
    reply[5] ^= 0xFF;  // the caller's copy changes, the slot must not

    // Text, resizing, column settings, a current-row change and data in another row follow, and
    // none of them may touch the two slots.
    grid.setTextMatrix(2, 0, QStringLiteral("-1"));
    grid.setTextMatrix(0, 0, QStringLiteral("选择"));
    grid.setRows(10);
    grid.setCols(5);
    grid.setColWidth(0, 765);
    grid.setColCheckBox(0, true);
    grid.setRow(2);
    grid.setCellData(1, 0, QByteArray("other row"));

    for (int row : {0, 2}) {
        const QVariant slot = grid.cellData(row, 0);
        ASSERT_TRUE(slot.canConvert<Bytes>()) << row;
        EXPECT_EQ(slot.value<Bytes>(), original) << row;
        EXPECT_EQ(slot.value<Bytes>().size(), 73u);
    }
    EXPECT_EQ(grid.textMatrix(2, 0), QStringLiteral("-1"));

    // A QByteArray replaces the Bytes value, and an invalid QVariant empties the slot.
    const QByteArray raw(reinterpret_cast<const char *>(original.data()), qsizetype(original.size()));
    grid.setCellData(2, 0, raw);
    EXPECT_EQ(grid.cellData(2, 0).toByteArray(), raw);
    grid.setCellData(2, 0, QVariant());
    EXPECT_FALSE(grid.cellData(2, 0).isValid());
}

TEST(FlexGrid, ColumnKeysWidthsAndHiddenColumns)
{
    FlexGrid grid;
    grid.setCols(15);
    grid.setColKey(0, QStringLiteral("Station Name"));
    grid.setColKey(14, QStringLiteral("wwwwww"));
    EXPECT_EQ(grid.colKey(14), QStringLiteral("wwwwww"));
    // Lookup is exact: "WWWWWW" differs only in case and finds nothing.
    EXPECT_EQ(grid.colIndex(QStringLiteral("wwwwww")), 14);
    EXPECT_EQ(grid.colIndex(QStringLiteral("Station Name")), 0);
    EXPECT_EQ(grid.colIndex(QStringLiteral("WWWWWW")), std::nullopt);

    // The pixel numbers below assume 96 DPI: 1485 units divided by 15 give 99 pixels.
    ASSERT_EQ(grid.logicalDpiX(), 96);
    grid.setColWidth(0, 1485);
    EXPECT_EQ(grid.colWidth(0), 1485);
    EXPECT_EQ(tableOf(grid).columnWidth(0), 99);

    grid.setColWidth(14, 900);
    // A hidden column keeps its width in units; 1200 set while hidden shows as 1200 / 15 = 80
    // pixels once the column is shown.
    grid.setColHidden(14, true);
    EXPECT_TRUE(grid.colHidden(14));
    EXPECT_TRUE(tableOf(grid).isColumnHidden(14));
    EXPECT_EQ(grid.colWidth(14), 900);
    grid.setColWidth(14, 1200);
    grid.setColHidden(14, false);
    EXPECT_EQ(tableOf(grid).columnWidth(14), 80);
}

// The width a column is given is its least width: a header text that needs more
// widens the column, and the column goes back to its own width when the text needs less.
// A width the user drags stands like a width set.
TEST(FlexGrid, AColumnIsAsWideAsItsHeaderTextAtLeast)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(1);
    QHeaderView &header = *tableOf(grid).horizontalHeader();
    const QString longText = QStringLiteral("a header text far wider than sixty pixels");
    // The pixel width the long text needs in the header font; with that text the column must end
    // up wider.
    const int longNeed = QFontMetrics(header.font()).horizontalAdvance(longText);
    const struct {
        const char *what;
        std::function<void()> act;
        int leastPixels;  // the column's width is this or, with the long text, more
        bool longHeader;
    } steps[] = {
        {"a width wider than the header's short text", [&] {
             grid.setTextMatrix(0, 0, QStringLiteral("ab"));
             // 900 units are 60 pixels, more than "ab" needs, so 60 is the width.
             grid.setColWidth(0, 900);
         }, 60, false},
        {"a long header text widens the column", [&] { grid.setTextMatrix(0, 0, longText); }, 60, true},
        {"a width set again is still the least", [&] { grid.setColWidth(0, 600); }, 40, true},
        {"a short text again: back to the width set", [&] { grid.setTextMatrix(0, 0, QStringLiteral("ab")); }, 40, false},
        {"a width the user drags", [&] { header.resizeSection(0, 300); }, 300, false},
        {"a hidden header row needs no width", [&] {
             grid.setTextMatrix(0, 0, longText);
             // With the header row hidden its long text no longer widens the column, which keeps
             // the dragged 300 pixels.
             grid.setRowHidden(0, true);
         }, 300, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // After every step colWidth reads the table's pixel width times 15, so a column dragged to
        // 300 pixels reads 4500.
        step.act();
        const int width = tableOf(grid).columnWidth(0);
        if (step.longHeader) {
            EXPECT_GT(width, longNeed);
        } else {
            EXPECT_EQ(width, step.leastPixels);
        }
        EXPECT_EQ(grid.colWidth(0), width * 15);
    }
}

TEST(FlexGrid, CurrentCellStaysOnDataRows)
{
    FlexGrid grid;
    grid.setCols(3);
    QSignalSpy moved(&grid, &FlexGrid::rowColChanged);
    // No data row exists yet, so the call fails.
    EXPECT_FALSE(grid.setRow(1)) << "no data row yet";

    grid.setRows(4);
    EXPECT_FALSE(grid.setRow(0)) << "the header row";
    // Row 4 equals the row count, one past the last row.
    EXPECT_FALSE(grid.setRow(4));
    EXPECT_EQ(grid.row(), -1);

    EXPECT_TRUE(grid.setRow(2));
    EXPECT_EQ(grid.row(), 2);
    // The first current row starts on column 0; later row moves keep the current column, as
    // setRow(3) keeps 2.
    EXPECT_EQ(grid.col(), 0);
    EXPECT_TRUE(grid.setCol(2));
    EXPECT_EQ(grid.col(), 2);
    EXPECT_TRUE(grid.setRow(3));
    EXPECT_EQ(grid.col(), 2);
    // Three signals for the three accepted moves; the refused calls emit nothing.
    EXPECT_EQ(moved.count(), 3);

    // Removes every row but the header and clears the current cell.
    grid.clearDataRows();
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.row(), -1);
}

TEST(FlexGrid, FixedColumnsCannotBeSelected)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setFixedCols(1);
    grid.setSelectionMode(1);
    // Column 0 is fixed, so it cannot become current, and the first current row lands on column 1.
    EXPECT_FALSE(grid.setCol(0));
    ASSERT_TRUE(grid.setRow(2));
    EXPECT_EQ(grid.col(), 1);
    const QItemSelectionModel &selection = *tableOf(grid).selectionModel();
    const QAbstractItemModel &model = *tableOf(grid).model();
    // Table row 1 is grid row 2; with row selection its fixed cell stays out of the selection
    // while the other two are in.
    EXPECT_FALSE(selection.isSelected(model.index(1, 0)));
    EXPECT_TRUE(selection.isSelected(model.index(1, 1)));
    EXPECT_TRUE(selection.isSelected(model.index(1, 2)));

    // Rows added later get unselectable fixed cells too.
    grid.setRows(5);
    grid.setRow(4);
    // Table row 3 is grid row 4, added after the fixed column was set.
    EXPECT_FALSE(selection.isSelected(model.index(3, 0)));
    EXPECT_TRUE(selection.isSelected(model.index(3, 1)));
}

TEST(FlexGrid, ClicksOnDataCellsAreReportedWithTheirRow)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(4);
    grid.setColCheckBox(0, true);
    grid.setTextMatrix(2, 0, QStringLiteral("-1"));
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QSignalSpy clicked(&grid, &FlexGrid::clicked);
    QSignalSpy doubleClicked(&grid, &FlexGrid::doubleClicked);
    QTableWidget &table = tableOf(grid);
    // Table row 1 is grid row 2, whose column 0 holds a check box.
    const QPoint checkCell = table.visualRect(table.model()->index(1, 0)).center();

    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, checkCell);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(grid.col(), 0);
    EXPECT_EQ(grid.textMatrix(2, 0), QStringLiteral("-1")) << "the window toggles the tick, not the grid";

    // A double click arrives as press, release, double click, release: one click and
    // one double click, so a window that toggles on the click toggles once.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Releases carry no held button; the press and the double click carry the left button.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // Sent straight to the viewport so exactly these four events arrive, with no QTest timing
        // between them.
        QMouseEvent event(type, checkCell, table.viewport()->mapToGlobal(checkCell), Qt::LeftButton, held, {});
        QApplication::sendEvent(table.viewport(), &event);
    }
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(grid.textMatrix(2, 0), QStringLiteral("-1"));

    // Neither the header nor the empty area below the rows is a cell click.
    const int before = clicked.count();
    QHeaderView &header = *table.horizontalHeader();
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionPosition(1) + 5, 5));
    // A point just above the viewport's bottom edge lies below the three data rows.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(5, table.viewport()->height() - 3));
    EXPECT_EQ(clicked.count(), before);
    EXPECT_EQ(grid.row(), 2);
}

TEST(FlexGrid, RowHeightsStayWithinTheirLimits)
{
    FlexGrid grid;
    grid.setCols(1);
    grid.setRows(3);
    // At 96 DPI 450 units are 30 pixels.
    ASSERT_EQ(grid.logicalDpiY(), 96);
    grid.setRowHeightMin(450);
    EXPECT_GE(grid.rowHeight(1), 450);
    grid.setRowHeightMax(450);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.rowHeight(r), 450) << r;
    // The header obeys the same limits and is 30 pixels tall.
    EXPECT_EQ(tableOf(grid).horizontalHeader()->height(), 30);

    EXPECT_TRUE(grid.setRowHeight(2, 900));
    // 900 is clamped to the maximum of 450.
    EXPECT_EQ(grid.rowHeight(2), 450);
    grid.setRowHeightMax(0);
    // Zero limits remove both bounds, so 900 is then kept.
    grid.setRowHeightMin(0);
    EXPECT_TRUE(grid.setRowHeight(2, 900));
    EXPECT_EQ(grid.rowHeight(2), 900);
    EXPECT_FALSE(grid.setRowHeight(0, 900)) << "fixed rows share the height of new rows";
}

TEST(FlexGrid, LookSettingsOutsideTheirRangeAreIgnored)
{
    FlexGrid grid;
    grid.setCols(1);
    // The low byte is red: 0xF4E0D5 gives red 213 (0xD5), green 224 (0xE0) and blue 244 (0xF4) in
    // the selection highlight.
    grid.setBackColorSel(0xF4E0D5);
    grid.setBackColorSel(0x80000063);  // no such system colour
    grid.setBackColorSel(0x12345678);
    // Both rejected values leave the first colour in place.
    EXPECT_EQ(grid.backColorSel(), 0xF4E0D5u);
    EXPECT_EQ(grid.palette().color(QPalette::Highlight), QColor(213, 224, 244));

    grid.setSelectionMode(3);
    // In each pair the first value is accepted and the second ignored, so each getter returns the
    // first.
    grid.setSelectionMode(4);
    EXPECT_EQ(grid.selectionMode(), 3);
    grid.setFocusRect(2);
    grid.setFocusRect(6);
    EXPECT_EQ(grid.focusRect(), 2);
    grid.setAppearance(2);
    grid.setAppearance(3);
    EXPECT_EQ(grid.appearance(), 2);
    grid.setAllowUserResizing(1);
    grid.setAllowUserResizing(7);
    EXPECT_EQ(grid.allowUserResizing(), 1);
    // Resizing value 1 makes the column header sections interactive.
    EXPECT_EQ(tableOf(grid).horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}
