/*
 * Checks what FlexGrid shows on screen: hidden rows, selection, scrolling, the row under the
 * pointer, fitted column widths and grid lines. fillRows builds a header row plus numbered data
 * rows in two columns; rowInView converts a grid row to its table row by subtracting fixedRows and
 * checks that the cell lies wholly in the viewport, and moveMouse sends a bare pointer move. Tests
 * that need real geometry show the grid and wait until it is exposed before measuring.
 */
#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using lumaro::platform::FlexGrid;

namespace {

QTableWidget &tableOf(FlexGrid &grid)
{
    return *grid.findChild<QTableWidget *>();
}

void fillRows(FlexGrid &grid, int rows)
{
    grid.setCols(2);
    // One extra row for the header row 0, so data rows are numbered 1 to rows.
    grid.setRows(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        grid.setTextMatrix(r, 0, QStringLiteral("row %1").arg(r));
        grid.setTextMatrix(r, 1, QString::number(r * 10));
    }
}

bool rowInView(FlexGrid &grid, int row)
{
    QTableWidget &table = tableOf(grid);
    // Subtracting the fixed count gives the table row, e.g. grid row 100 is table row 99 with one
    // fixed row.
    const QRect cell = table.visualRect(table.model()->index(row - grid.fixedRows(), 0));
    // True only when the whole cell rectangle fits inside the viewport.
    return table.viewport()->rect().contains(cell);
}

void moveMouse(QWidget *target, QPoint at)
{
    // No button is pressed, so the grid sees a hover move rather than a drag.
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(target, &move);
}

}  // namespace

TEST(FlexGridView, HiddenRowsKeepTheirCellsAndTheirState)
{
    FlexGrid grid;
    fillRows(grid, 3);
    grid.setTextMatrix(0, 0, QStringLiteral("title"));
    QTableWidget &table = tableOf(grid);

    grid.setRowHidden(2, true);
    EXPECT_TRUE(grid.rowHidden(2));
    // Grid row 2 is table row 1.
    EXPECT_TRUE(table.isRowHidden(1));
    EXPECT_FALSE(grid.rowHidden(1));
    EXPECT_EQ(grid.textMatrix(2, 0), QStringLiteral("row 2"));
    EXPECT_EQ(grid.rows(), 4);
    // Row 7 does not exist, so hiding it does nothing.
    grid.setRowHidden(7, true);
    EXPECT_FALSE(grid.rowHidden(7));

    // The title row is the header: hiding it hides the header, showing it brings it back.
    grid.setRowHidden(0, true);
    EXPECT_TRUE(grid.rowHidden(0));
    EXPECT_TRUE(table.horizontalHeader()->isHidden());
    EXPECT_EQ(grid.textMatrix(0, 0), QStringLiteral("title"));
    grid.setRowHidden(0, false);
    EXPECT_FALSE(table.horizontalHeader()->isHidden());

    // A hidden data row that becomes a fixed row stays hidden, and back again.
    grid.setFixedRows(3);
    EXPECT_TRUE(grid.rowHidden(2));
    // Rows 0 to 2 are fixed now; hidden row 2 leaves its text out of the header, which shows only
    // "title" and "row 1".
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), QStringLiteral("title\nrow 1"));
    // The header is as tall as its two shown fixed rows, each row's height in units divided by 15.
    EXPECT_EQ(table.horizontalHeader()->height(), 2 * grid.rowHeight(0) / 15);
    grid.setFixedRows(1);
    // Back as a data row, it is still hidden in the table.
    EXPECT_TRUE(grid.rowHidden(2));
    EXPECT_TRUE(table.isRowHidden(1));
    EXPECT_FALSE(grid.rowHidden(1));

    // Fewer rows than the hidden one forget it; a new row is shown.
    grid.setRows(2);
    grid.setRows(4);
    // The recreated row 2 is shown.
    EXPECT_FALSE(grid.rowHidden(2));
}

TEST(FlexGridView, SelectMakesADataCellCurrentAndSelectsItsRow)
{
    FlexGrid grid;
    fillRows(grid, 4);
    grid.setSelectionMode(1);
    QSignalSpy moved(&grid, &FlexGrid::rowColChanged);

    const struct {
        int row, col;
        bool taken;
        int rowAfter;
    } cases[] = {
        {2, 0, true, 2}, {0, 0, false, 2}, {5, 0, false, 2}, {4, 2, false, 2}, {4, 1, true, 4}, {1, 0, true, 1},
    };
    // Each case gives the target cell, whether select accepts it and the current row after; the
    // header row, row 5 past the last and column 2 past the last are refused and leave the row
    // where it was.
    for (const auto &c : cases) {
        EXPECT_EQ(grid.select(c.row, c.col), c.taken) << c.row << "," << c.col;
        EXPECT_EQ(grid.row(), c.rowAfter) << c.row << "," << c.col;
    }
    // One signal for each of the three accepted selects.
    EXPECT_EQ(moved.count(), 3);
    const QItemSelectionModel &selection = *tableOf(grid).selectionModel();
    // The last select chose grid row 1, which is table row 0, and only its two cells are selected.
    EXPECT_TRUE(selection.isRowSelected(0, {}));
    EXPECT_EQ(selection.selectedIndexes().size(), 2) << "one row of two cells";
}

TEST(FlexGridView, ShowCellScrollsTheRowIntoViewAlsoBeforeTheGridIsShown)
{
    FlexGrid grid;
    fillRows(grid, 100);
    grid.resize(200, 150);
    // Asked while hidden: done once the grid knows its visible area.
    grid.showCell(100, 0);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_TRUE(rowInView(grid, 100));
    EXPECT_FALSE(rowInView(grid, 1));

    grid.showCell(50, 0);
    EXPECT_TRUE(rowInView(grid, 50));
    EXPECT_FALSE(rowInView(grid, 100));
    // Coming from below, the row is scrolled to the top of the view.
    EXPECT_EQ(tableOf(grid).rowAt(0), 50 - grid.fixedRows());

    grid.showCell(0, 0);
    grid.showCell(500, 0);
    EXPECT_TRUE(rowInView(grid, 50)) << "the title row and a missing row scroll nothing";
}

TEST(FlexGridView, MouseRowNamesTheRowUnderThePointer)
{
    FlexGrid grid;
    fillRows(grid, 3);
    grid.resize(200, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTableWidget &table = tableOf(grid);
    QSignalSpy moved(&grid, &FlexGrid::mouseMoved);
    // -1 until the pointer has moved over the grid.
    EXPECT_EQ(grid.mouseRow(), -1);

    const struct {
        QWidget *over;
        QPoint at;
        int row;
    } cases[] = {
        {table.viewport(), table.visualRect(table.model()->index(2, 0)).center(), 3},
        {table.viewport(), table.visualRect(table.model()->index(0, 1)).center(), 1},
        {table.horizontalHeader(), QPoint(5, 5), 0},
        {table.viewport(), QPoint(5, table.viewport()->height() - 3), -1},
    };
    // Table row 2 is grid row 3, the header is row 0 and the empty area below the last row is -1;
    // each move emits mouseMoved, four in all.
    for (const auto &c : cases) {
        moveMouse(c.over, c.at);
        EXPECT_EQ(grid.mouseRow(), c.row) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(moved.count(), 4);

    // Hiding table row 1 moves row 3's cell up; the pointer at its new place still reports grid
    // row 3.
    grid.setRowHidden(2, true);
    moveMouse(table.viewport(), table.visualRect(table.model()->index(2, 0)).center());
    EXPECT_EQ(grid.mouseRow(), 3) << "rows below a hidden row keep their numbers";
}

TEST(FlexGridView, AutoSizeFitsTheWidestShownText)
{
    FlexGrid grid;
    fillRows(grid, 3);
    const QString wide = QStringLiteral("a much wider text than the others");
    grid.setTextMatrix(2, 0, wide);
    grid.setTextMatrix(0, 1, QStringLiteral("a very long title of the second column"));
    QTableWidget &table = tableOf(grid);
    const QFontMetrics metrics(table.font());

    // Fits columns 0 and 1 to their widest shown texts, header text included, with at most 12
    // pixels beyond the text.
    grid.autoSize(0, 1);
    const int fitted = table.columnWidth(0);
    EXPECT_GE(fitted, metrics.horizontalAdvance(wide));
    EXPECT_LE(fitted, metrics.horizontalAdvance(wide) + 12);
    EXPECT_GE(table.columnWidth(1), metrics.horizontalAdvance(QStringLiteral("a very long title of the second column")));

    // A hidden row and a hidden title row do not count.
    grid.setRowHidden(2, true);
    grid.setRowHidden(0, true);
    // A reversed range still covers both columns, whose widths now come from the shorter texts
    // left shown.
    grid.autoSize(1, 0);
    EXPECT_LT(table.columnWidth(0), metrics.horizontalAdvance(wide));
    EXPECT_LT(table.columnWidth(1), metrics.horizontalAdvance(QStringLiteral("a very long title")));

    // Number formats count as displayed; a hidden column gets its width when shown.
    grid.setRowHidden(2, false);
    grid.setTextMatrix(1, 1, QStringLiteral("1234567"));
    // The column's format is applied before measuring, so 1234567 counts as 1,234,567.000.
    grid.setColFormat(1, QStringLiteral("#,##0.000"));
    grid.setColHidden(1, true);
    // A range beyond the last column is accepted; column 0 returns to its earlier width, and
    // hidden column 1 gets its fitted width once shown.
    grid.autoSize(0, 5);
    EXPECT_EQ(table.columnWidth(0), fitted);
    grid.setColHidden(1, false);
    EXPECT_GE(table.columnWidth(1), metrics.horizontalAdvance(QStringLiteral("1,234,567.000")));
}

TEST(FlexGridView, GridLinesAndTheirColour)
{
    FlexGrid grid;
    fillRows(grid, 3);
    QTableWidget &table = tableOf(grid);
    EXPECT_EQ(grid.gridLines(), 1);
    EXPECT_TRUE(table.showGrid());
    EXPECT_EQ(grid.gridColor(), 0xC0C0C0u);

    const struct {
        int set;
        int gridLines;
        bool shown;
    } lines[] = {{0, 0, false}, {4, 0, false}, {-1, 0, false}, {3, 3, true}, {1, 1, true}};
    for (const auto &c : lines) {
        grid.setGridLines(c.set);
        EXPECT_EQ(grid.gridLines(), c.gridLines) << c.set;
        EXPECT_EQ(table.showGrid(), c.shown) << c.set;
    }

    grid.setGridColor(0xB99D7F);  // RGB(127, 157, 185)
    grid.setGridColor(0x80000063);
    grid.setGridColor(0x12345678);
    // The two rejected values leave 0xB99D7F, whose low byte is red as the RGB note shows.
    EXPECT_EQ(grid.gridColor(), 0xB99D7Fu);

    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.grab().toImage();
    const QRect cell = table.visualRect(table.model()->index(1, 0));
    // One pixel right of the cell's right edge, halfway down, is where the line between columns 0
    // and 1 is drawn.
    const QPoint line = table.viewport()->mapTo(&grid, QPoint(cell.right() + 1, cell.center().y()));
    EXPECT_EQ(image.pixelColor(line), QColor(127, 157, 185));
}
