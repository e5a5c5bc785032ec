#pragma once

#include "platform/grid/CellAlignment.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

namespace lumaro::platform {

class FlexGridDelegate;

// The flex grid control of the windows: a table of text cells, rows and columns
// counted from 0. The first fixedRows() rows are the header: they keep their texts and
// data slots like any row, are drawn as the column headers, stay at the top while the
// data rows scroll and cannot be selected. The first fixedCols() columns are drawn like
// the header and cannot be selected either.
//
// Every cell holds its text (textMatrix) and a data slot (cellData) that only
// setCellData writes and only removing the row empties. The display of a column
// (alignment, number format, check box) never changes the stored text. Sizes are in
// twips, colours in the windows' colour numbers (0x00BBGGRR, or 0x800000nn for a system
// colour), alignments in the grid's alignment numbers (CellAlignment.h).
//
// Setters that name a row or column outside the grid change nothing; those that
// return bool say so, so that a window can skip a step that has no cell to act on.
class FlexGrid : public QWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // Rows counts the fixed rows too. Growing adds empty rows at the end; shrinking
    // drops the last rows with their texts and data slots. Fewer rows than fixed rows
    // lowers fixedRows with them.
    int rows() const;
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);
    // Turning data rows into fixed rows (or back) keeps their cells; more fixed rows
    // than rows adds rows.
    int fixedRows() const;
    void setFixedRows(int fixedRows);
    int fixedCols() const;
    void setFixedCols(int fixedCols);
    // Cuts the grid back to its fixed rows.
    void clearDataRows();

    bool hasCell(int row, int col) const;
    // The empty text and an empty QVariant outside the grid.
    QString textMatrix(int row, int col) const;
    bool setTextMatrix(int row, int col, const QString &text);
    QVariant cellData(int row, int col) const;
    bool setCellData(int row, int col, const QVariant &data);

    QString colKey(int col) const;
    void setColKey(int col, const QString &key);
    // The first column with exactly this key.
    std::optional<int> colIndex(const QString &key) const;
    // A column is never narrower than its header text needs in the header's font: the
    // width set (by the window, by autoSize or by the user dragging its border) is the
    // least width, and a longer header text or a larger font widens the column.
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    // Alignment of the column's data cells and of its header; general (9) at first.
    int colAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    int fixedAlignment(int col) const;
    void setFixedAlignment(int col, int alignment);
    // How number texts of the column are displayed, e.g. "#,##0.000"; empty shows
    // them as stored.
    QString colFormat(int col) const;
    void setColFormat(int col, const QString &format);
    // A check-box column shows each data cell as a check box, ticked when the text is
    // "-1" (the windows write "-1" and "0"). A click does not toggle it: the windows
    // do that themselves on clicked().
    bool colCheckBox(int col) const;
    void setColCheckBox(int col, bool checkBox);
    // Fits the columns col1 to col2 to the widest text they show: the header lines of
    // the shown fixed rows and the cells of the shown data rows, as displayed. Hidden
    // columns get the width they will have when shown again.
    void autoSize(int col1, int col2);

    // A hidden row keeps its cells and its place. Fixed rows are the header's lines:
    // hiding all of them hides the header.
    bool rowHidden(int row) const;
    void setRowHidden(int row, bool hidden);

    // The height of a row in twips. Rows are kept between rowHeightMin and
    // rowHeightMax (0: no limit); fixed rows share the height of a new row.
    int rowHeight(int row) const;
    bool setRowHeight(int row, int twips);
    int rowHeightMin() const { return m_rowHeightMin; }
    void setRowHeightMin(int twips);
    int rowHeightMax() const { return m_rowHeightMax; }
    void setRowHeightMax(int twips);

    // The current cell; -1 while there is none (no data row, or never set). Only data
    // rows and non-fixed columns can become current.
    int row() const;
    bool setRow(int row);
    int col() const;
    bool setCol(int col);
    // Makes the cell current and selected (with row selection, its whole row); false,
    // and nothing changes, for a fixed or missing cell.
    bool select(int row, int col);
    // Scrolls the cell into view. A grid not shown yet scrolls when it is shown, since
    // only then does it know its visible area.
    void showCell(int row, int col);
    // The row under the mouse pointer at the grid's last mouse move: a fixed row over
    // the header, -1 anywhere else.
    int mouseRow() const { return m_mouseRow; }

    // Look. A colour number that names no colour is ignored, as are numbers outside
    // the settings below.
    std::uint32_t backColor() const { return m_backColor; }
    void setBackColor(std::uint32_t color);
    std::uint32_t backColorAlternate() const { return m_backColorAlternate; }
    void setBackColorAlternate(std::uint32_t color);
    std::uint32_t backColorSel() const { return m_backColorSel; }
    void setBackColorSel(std::uint32_t color);
    std::uint32_t foreColorSel() const { return m_foreColorSel; }
    void setForeColorSel(std::uint32_t color);
    // The area beyond the last row and column.
    std::uint32_t backColorBkg() const { return m_backColorBkg; }
    void setBackColorBkg(std::uint32_t color);
    // 0 none, 1 light, 2 heavy, 3 solid, 4 raised, 5 inset.
    int focusRect() const { return m_focusRect; }
    void setFocusRect(int focusRect);
    // 0 none, 1 single line.
    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int borderStyle);
    // 0 flat, 1 3D, 2 light 3D.
    int appearance() const { return m_appearance; }
    void setAppearance(int appearance);
    // 0 none, 1 columns, 2 rows, 3 both. Rows have no row header to drag here, so
    // only the column part takes effect.
    int allowUserResizing() const { return m_allowUserResizing; }
    void setAllowUserResizing(int allowUserResizing);
    // 0 free, 1 by row, 2 by column, 3 list box (rows, Ctrl and Shift extend).
    int selectionMode() const { return m_selectionMode; }
    void setSelectionMode(int selectionMode);
    // 0 none, 1 columns, 2 rows, 3 both. Kept as set; the grid offers no freeze bars.
    int allowUserFreezing() const { return m_allowUserFreezing; }
    void setAllowUserFreezing(int allowUserFreezing);
    // 0 none, 1 flat, 2 inset, 3 raised; the table draws every kind as one thin line.
    int gridLines() const { return m_gridLines; }
    void setGridLines(int gridLines);
    // The colour of the lines between the cells.
    std::uint32_t gridColor() const { return m_gridColor; }
    void setGridColor(std::uint32_t color);

signals:
    // A data cell was clicked or double-clicked with the left button; row() and col()
    // already name it.
    void clicked();
    void doubleClicked();
    // The current cell moved, by the mouse, the keyboard or setRow/setCol.
    void rowColChanged();
    // The mouse moved over the grid, with or without a button held; mouseRow() names
    // the row under it.
    void mouseMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class FlexGridDelegate;

    struct Cell {
        QString text;
        QVariant data;
    };
    struct Column {
        QString key;
        QString format;
        int alignment = kAlignGeneral;
        int fixedAlignment = kAlignGeneral;
        bool checkBox = false;
        int hiddenWidth = 0;  // pixels, remembered while the column is hidden
        int leastWidth = -1;  // pixels set for the column; -1 for the table's default
    };

    int dataRows() const;
    QTableWidgetItem *itemAt(int row, int col) const;
    QTableWidgetItem *makeItem(int row, int col);
    Qt::ItemFlags flagsFor(int col) const;
    void moveFirstDataRowToFixed();
    void moveLastFixedRowToData();
    void refreshHeader();
    void refreshHeaderColumn(int col);
    void refreshFixedColumnItems(int fromDataRow);
    int limitRowHeight(int pixels) const;
    void applyRowHeights();
    void applyColors();
    void applyFrame();
    QColor cellBackground(int dataRow, int col) const;
    int shownFixedRows() const;
    int fixedRowAt(int y) const;
    int textWidth(int col) const;
    void setLeastWidth(int col, int pixels);
    void fitColumn(int col);
    void userResizedColumn(int col, int pixels);
    void scrollToCell(int row, int col);

    QTableWidget *m_table = nullptr;
    FlexGridDelegate *m_delegate = nullptr;
    std::vector<std::vector<Cell>> m_fixedCells;
    std::vector<bool> m_fixedRowHidden;  // one flag per fixed row
    std::vector<Column> m_columns;
    int m_fixedCols = 0;
    int m_naturalRowHeight = 0;  // pixels
    int m_newRowHeight = 0;      // pixels
    int m_rowHeightMin = 0;
    int m_rowHeightMax = 0;

    std::uint32_t m_backColor = 0x80000005;
    std::uint32_t m_backColorAlternate = 0x80000005;
    std::uint32_t m_backColorSel = 0x8000000D;
    std::uint32_t m_foreColorSel = 0x8000000E;
    std::uint32_t m_backColorBkg = 0x8000000C;
    QColor m_cellColor;
    QColor m_alternateCellColor;
    QColor m_fixedCellColor;
    int m_focusRect = 1;
    int m_borderStyle = 1;
    int m_appearance = 1;
    int m_allowUserResizing = 0;
    int m_selectionMode = 0;
    int m_allowUserFreezing = 0;
    int m_gridLines = 1;
    std::uint32_t m_gridColor = 0xC0C0C0;
    int m_mouseRow = -1;
    bool m_fittingColumns = false;
    std::optional<std::pair<int, int>> m_pendingShowCell;
};

}  // namespace lumaro::platform
