/*
 * Builds a flex grid on a QTableWidget: the table holds only the data rows, while fixed rows live
 * in m_fixedCells and show as the lines of each horizontal header label. Public row numbers count
 * fixed rows first, so grid row r is table row r - fixedRows(); fixed columns are ordinary table
 * columns with unselectable items and the button colour from cellBackground. Column settings sit
 * in m_columns, sizes cross the interface in twips at the logical DPI, and setters of numbered
 * settings ignore numbers outside their range.
 */
#include "platform/grid/FlexGrid.h"

#include "platform/grid/FlexGridDelegate.h"
#include "platform/grid/NumberDisplay.h"
#include "platform/grid/OleColor.h"
#include "platform/grid/Twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace lumaro::platform {
namespace {

struct SelectionSetting {
    QAbstractItemView::SelectionBehavior behavior;
    QAbstractItemView::SelectionMode mode;
};

// By the grid's selection mode number.
constexpr SelectionSetting kSelectionSettings[] = {
    {QAbstractItemView::SelectItems, QAbstractItemView::ContiguousSelection},
    {QAbstractItemView::SelectRows, QAbstractItemView::ContiguousSelection},
    {QAbstractItemView::SelectColumns, QAbstractItemView::ContiguousSelection},
    {QAbstractItemView::SelectRows, QAbstractItemView::ExtendedSelection},
};

struct FrameSetting {
    QFrame::Shape shape;
    QFrame::Shadow shadow;
    int lineWidth;
};

// By appearance, for a grid with a border.
constexpr FrameSetting kFrameSettings[] = {
    {QFrame::Box, QFrame::Plain, 1},
    {QFrame::Panel, QFrame::Sunken, 2},
    {QFrame::Panel, QFrame::Sunken, 1},
};

// By the resizing number: whether the user may drag column borders.
constexpr bool kColumnsResizable[] = {false, true, false, true};

// By the grid-lines number: whether lines are drawn between the cells.
constexpr bool kGridLinesShown[] = {false, true, true, true};

// The table asks its style for the colour of its grid lines; this style answers with the
// grid's own colour and leaves everything else to the application's style.
class GridLineStyle : public QProxyStyle {
public:
    // Stays invalid until setGridColor resolves a colour, and an invalid colour leaves the hint to
    // the base style.
    QColor color;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The grid-line hint is answered with an RGBA value packed into the int return.
        if (hint == SH_Table_GridLineColor && color.isValid())
            return int(color.rgba());
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

constexpr int kFocusRectCount = 6;
constexpr int kFreezingCount = 4;
// cellData is kept under this role, apart from the display text.
constexpr int kDataSlotRole = Qt::UserRole;

// Checks a number against the length of the very table it will index.
template <typename T, std::size_t N>
constexpr bool inTable(int value, const T (&)[N])
{
    return value >= 0 && value < int(N);
}

}  // namespace

FlexGrid::FlexGrid(QWidget *parent)
    : QWidget(parent), m_table(new QTableWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    setFocusProxy(m_table);

    m_delegate = new FlexGridDelegate(*this, m_table);
    m_table->setItemDelegate(m_delegate);
    // Cells change only through the setters; the user cannot edit them.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setCornerButtonEnabled(false);
    m_table->verticalHeader()->hide();
    // Fixed section size: row heights change only through setRowHeight and applyRowHeights.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = m_table->horizontalHeader();
    // The header carries the fixed rows, so it reacts to no clicks and does not light up with the
    // selection.
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    // The table's default row height before any limit; applyRowHeights derives m_newRowHeight from
    // it each time.
    m_naturalRowHeight = m_table->verticalHeader()->defaultSectionSize();
    // Tracking makes MouseMove arrive without a pressed button, for the mouse row that eventFilter
    // keeps.
    m_table->viewport()->setMouseTracking(true);
    m_table->viewport()->installEventFilter(this);
    header->setMouseTracking(true);
    header->installEventFilter(this);
    // Parented to the grid because setStyle does not take ownership of the style.
    auto *lineStyle = new GridLineStyle;
    lineStyle->setParent(this);
    m_table->setStyle(lineStyle);

    // Resizes made by the grid also emit this signal; userResizedColumn filters them out through
    // m_fittingColumns.
    connect(header, &QHeaderView::sectionResized, this,
            [this](int col, int, int pixels) { userResizedColumn(col, pixels); });
    connect(m_table, &QTableWidget::clicked, this, [this] { emit clicked(); });
    connect(m_table, &QTableWidget::doubleClicked, this, [this] { emit doubleClicked(); });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { emit rowColChanged(); });

    m_fixedCells.resize(1);
    // Pushes the default member values into the table so it matches them from the start.
    applyColors();
    applyFrame();
    setAllowUserResizing(m_allowUserResizing);
    setSelectionMode(m_selectionMode);
    setGridColor(m_gridColor);
    applyRowHeights();
}

FlexGrid::~FlexGrid() = default;

int FlexGrid::rows() const
{
    return fixedRows() + dataRows();
}

int FlexGrid::dataRows() const
{
    return m_table->rowCount();
}

void FlexGrid::setRows(int rows)
{
    rows = std::max(rows, 0);
    // Asking for fewer rows than are fixed drops all data rows and cuts the fixed rows: with 2
    // fixed and 5 data rows, setRows(1) leaves 1 fixed row and no data rows.
    if (rows < fixedRows()) {
        m_table->setRowCount(0);
        m_fixedCells.resize(rows);
        refreshHeader();
        return;
    }
    // Only the data rows added from here on need items for their fixed columns.
    const int before = dataRows();
    m_table->setRowCount(rows - fixedRows());
    refreshFixedColumnItems(before);
}

int FlexGrid::cols() const
{
    return int(m_columns.size());
}

void FlexGrid::setCols(int cols)
{
    cols = std::max(cols, 0);
    m_table->setColumnCount(cols);
    m_columns.resize(cols);
    // Every fixed row is resized with the table so m_fixedCells[r][c] exists for each column.
    for (auto &fixedRow : m_fixedCells)
        fixedRow.resize(cols);
    m_fixedCols = std::min(m_fixedCols, cols);
    refreshHeader();
}

int FlexGrid::fixedRows() const
{
    return int(m_fixedCells.size());
}

void FlexGrid::setFixedRows(int fixedRows)
{
    fixedRows = std::max(fixedRows, 0);
    // Data rows move up into the fixed area first, text kept, and empty rows are added only when
    // the data runs out: with 1 fixed and 3 data rows, setFixedRows(5) moves 3 rows and adds 1
    // empty one.
    while (this->fixedRows() < fixedRows && dataRows() > 0)
        moveFirstDataRowToFixed();
    while (this->fixedRows() < fixedRows)
        m_fixedCells.emplace_back(cols());
    // Lowering moves the last fixed rows back to the top of the data, keeping their text.
    while (this->fixedRows() > fixedRows)
        moveLastFixedRowToData();
    refreshHeader();
}

void FlexGrid::moveFirstDataRowToFixed()
{
    std::vector<Cell> cells(cols());
    for (int c = 0; c < cols(); ++c) {
        // takeItem hands the item over, so the unique_ptr deletes it; only its text and data slot
        // carry over.
        std::unique_ptr<QTableWidgetItem> item(m_table->takeItem(0, c));
        if (item)
            cells[c] = {item->text(), item->data(kDataSlotRole)};
    }
    const bool hidden = m_table->isRowHidden(0);
    m_table->removeRow(0);
    m_fixedCells.push_back(std::move(cells));
    // The hidden list can be shorter than m_fixedCells until refreshHeader resizes it, so it is
    // padded first for the flag to land at the new row's index.
    m_fixedRowHidden.resize(m_fixedCells.size() - 1);
    m_fixedRowHidden.push_back(hidden);
}

void FlexGrid::moveLastFixedRowToData()
{
    std::vector<Cell> cells = std::move(m_fixedCells.back());
    m_fixedCells.pop_back();
    // Padded for the same reason, so back() exists even when the list lagged behind.
    m_fixedRowHidden.resize(m_fixedCells.size() + 1);
    const bool hidden = m_fixedRowHidden.back();
    m_fixedRowHidden.pop_back();
    m_table->insertRow(0);
    m_table->setRowHeight(0, m_newRowHeight);
    m_table->setRowHidden(0, hidden);
    for (int c = 0; c < cols(); ++c) {
        // Fixed-column cells always get an item for their flags; other cells get one only when
        // they hold text or data.
        if (c < m_fixedCols || !cells[c].text.isEmpty() || cells[c].data.isValid()) {
            QTableWidgetItem *item = makeItem(0, c);
            item->setText(cells[c].text);
            item->setData(kDataSlotRole, cells[c].data);
        }
    }
}

int FlexGrid::fixedCols() const
{
    return m_fixedCols;
}

void FlexGrid::setFixedCols(int fixedCols)
{
    fixedCols = std::max(fixedCols, 0);
    // Asking for more fixed columns than exist adds columns.
    if (fixedCols > cols())
        setCols(fixedCols);
    m_fixedCols = fixedCols;
    // Existing items are reflagged both ways, so lowering the count makes those cells selectable
    // again.
    for (int r = 0; r < dataRows(); ++r) {
        for (int c = 0; c < cols(); ++c) {
            if (QTableWidgetItem *item = itemAt(r, c))
                item->setFlags(flagsFor(c));
        }
    }
    refreshFixedColumnItems(0);
}

void FlexGrid::clearDataRows()
{
    setRows(fixedRows());
}

Qt::ItemFlags FlexGrid::flagsFor(int col) const
{
    return col < m_fixedCols ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QTableWidgetItem *FlexGrid::itemAt(int dataRow, int col) const
{
    return m_table->item(dataRow, col);
}

QTableWidgetItem *FlexGrid::makeItem(int dataRow, int col)
{
    if (QTableWidgetItem *item = itemAt(dataRow, col))
        return item;
    auto *item = new QTableWidgetItem;
    item->setFlags(flagsFor(col));
    m_table->setItem(dataRow, col, item);
    return item;
}

// Empty cells of a table have selectable default flags, so cells of fixed columns
// get an item of their own that says otherwise.
void FlexGrid::refreshFixedColumnItems(int fromDataRow)
{
    for (int r = fromDataRow; r < dataRows(); ++r) {
        for (int c = 0; c < m_fixedCols; ++c)
            makeItem(r, c);
    }
}

bool FlexGrid::hasCell(int row, int col) const
{
    return row >= 0 && row < rows() && col >= 0 && col < cols();
}

QString FlexGrid::textMatrix(int row, int col) const
{
    if (!hasCell(row, col))
        return {};
    // Fixed rows are read from m_fixedCells; a data cell without an item reads as empty.
    if (row < fixedRows())
        return m_fixedCells[row][col].text;
    const QTableWidgetItem *item = itemAt(row - fixedRows(), col);
    return item ? item->text() : QString();
}

bool FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    if (!hasCell(row, col))
        return false;
    if (row < fixedRows()) {
        m_fixedCells[row][col].text = text;
        // A fixed row's text is part of the header label, so the column's label is rebuilt and may
        // refit its width.
        refreshHeaderColumn(col);
    } else {
        makeItem(row - fixedRows(), col)->setText(text);
    }
    return true;
}

QVariant FlexGrid::cellData(int row, int col) const
{
    if (!hasCell(row, col))
        return {};
    if (row < fixedRows())
        return m_fixedCells[row][col].data;
    const QTableWidgetItem *item = itemAt(row - fixedRows(), col);
    return item ? item->data(kDataSlotRole) : QVariant();
}

bool FlexGrid::setCellData(int row, int col, const QVariant &data)
{
    if (!hasCell(row, col))
        return false;
    if (row < fixedRows())
        m_fixedCells[row][col].data = data;
    else
        makeItem(row - fixedRows(), col)->setData(kDataSlotRole, data);
    return true;
}

QString FlexGrid::colKey(int col) const
{
    return col >= 0 && col < cols() ? m_columns[col].key : QString();
}

void FlexGrid::setColKey(int col, const QString &key)
{
    if (col >= 0 && col < cols())
        m_columns[col].key = key;
}

// The first column from the left whose key equals the given one; nullopt when none does.
std::optional<int> FlexGrid::colIndex(const QString &key) const
{
    const auto found = std::find_if(m_columns.cbegin(), m_columns.cend(),
                                    [&key](const Column &column) { return column.key == key; });
    if (found == m_columns.cend())
        return std::nullopt;
    return int(found - m_columns.cbegin());
}

int FlexGrid::colWidth(int col) const
{
    if (col < 0 || col >= cols())
        return 0;
    // A hidden column reports the width kept in hiddenWidth when it was hidden or last fitted.
    const int pixels = colHidden(col) ? m_columns[col].hiddenWidth : m_table->columnWidth(col);
    return pixelsToTwips(pixels, logicalDpiX());
}

void FlexGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= cols() || twips < 0)
        return;
    // The width becomes a least width: a wider header label can still make the column wider.
    setLeastWidth(col, twipsToPixels(twips, logicalDpiX()));
}

void FlexGrid::setLeastWidth(int col, int pixels)
{
    m_columns[col].leastWidth = pixels;
    fitColumn(col);
}

// The header's own measure of its section: the text of every shown header line in the
// header's font, with the margins the style draws around it.
void FlexGrid::fitColumn(int col)
{
    QHeaderView *header = m_table->horizontalHeader();
    // A negative leastWidth means none was set, and the header's default size stands in.
    const int least = m_columns[col].leastWidth >= 0 ? m_columns[col].leastWidth : header->defaultSectionSize();
    // The label's width counts only while the header is shown.
    const int needed = shownFixedRows() > 0 ? header->sectionSizeHint(col) : 0;
    const int pixels = std::max(least, needed);
    m_columns[col].hiddenWidth = pixels;
    // Raised so the sectionResized signal from this resize is not taken for a user drag; the old
    // value is restored rather than cleared, for nested calls.
    const bool fitting = std::exchange(m_fittingColumns, true);
    m_table->setColumnWidth(col, pixels);
    m_fittingColumns = fitting;
}

// A border the user dragged sets the column's width as the window's setting would.
void FlexGrid::userResizedColumn(int col, int pixels)
{
    // Resizes made by the grid itself, hidden columns and zero widths are ignored.
    if (m_fittingColumns || col < 0 || col >= cols() || m_table->isColumnHidden(col) || pixels <= 0)
        return;
    // Recorded as the least width so a later refit keeps the dragged width.
    m_columns[col].leastWidth = pixels;
}

bool FlexGrid::colHidden(int col) const
{
    return col >= 0 && col < cols() && m_table->isColumnHidden(col);
}

void FlexGrid::setColHidden(int col, bool hidden)
{
    if (col < 0 || col >= cols() || hidden == colHidden(col))
        return;
    if (hidden)
        m_columns[col].hiddenWidth = m_table->columnWidth(col);
    // Hiding or showing a section can resize it; the guard keeps that out of userResizedColumn.
    const bool fitting = std::exchange(m_fittingColumns, true);
    m_table->setColumnHidden(col, hidden);
    m_fittingColumns = fitting;
}

int FlexGrid::colAlignment(int col) const
{
    return col >= 0 && col < cols() ? m_columns[col].alignment : kAlignGeneral;
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    if (col < 0 || col >= cols() || !isAlignmentNumber(alignment))
        return;
    m_columns[col].alignment = alignment;
    m_table->viewport()->update();
}

int FlexGrid::fixedAlignment(int col) const
{
    return col >= 0 && col < cols() ? m_columns[col].fixedAlignment : kAlignGeneral;
}

void FlexGrid::setFixedAlignment(int col, int alignment)
{
    if (col < 0 || col >= cols() || !isAlignmentNumber(alignment))
        return;
    m_columns[col].fixedAlignment = alignment;
    // The fixed alignment places the header label, so the column's header item is refreshed.
    refreshHeaderColumn(col);
}

QString FlexGrid::colFormat(int col) const
{
    return col >= 0 && col < cols() ? m_columns[col].format : QString();
}

void FlexGrid::setColFormat(int col, const QString &format)
{
    if (col < 0 || col >= cols())
        return;
    m_columns[col].format = format;
    m_table->viewport()->update();
}

bool FlexGrid::colCheckBox(int col) const
{
    return col >= 0 && col < cols() && m_columns[col].checkBox;
}

void FlexGrid::setColCheckBox(int col, bool checkBox)
{
    if (col < 0 || col >= cols())
        return;
    m_columns[col].checkBox = checkBox;
    m_table->viewport()->update();
}

// The widest text of the column as the grid shows it, in pixels, with the margins the
// style puts around an item's text and one pixel for the grid line.
int FlexGrid::textWidth(int col) const
{
    // Text is laid out in fractional widths; a width rounded down would elide it.
    const QFontMetricsF metrics(m_table->font());
    // The focus frame margin plus one pixel, on each side of the text.
    const int margin = 2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1);
    const int checkWidth = m_table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_table);
    qreal widest = 0;
    for (int r = 0; r < dataRows(); ++r) {
        if (m_table->isRowHidden(r))
            continue;
        // A check-box column is as wide as the indicator, whatever its text.
        if (m_columns[col].checkBox) {
            widest = std::max<qreal>(widest, checkWidth);
        } else if (const QTableWidgetItem *item = itemAt(r, col)) {
            // Measured as the column's format shows the text, not as stored.
            widest = std::max(widest, metrics.horizontalAdvance(formatNumberText(item->text(), m_columns[col].format)));
        }
    }
    // Rounded up, then margins and grid line added: a widest text of 57.3 pixels, margins of 6 and
    // grid lines shown give 58 + 6 + 1 = 65.
    int width = int(std::ceil(widest)) + margin + (m_table->showGrid() ? 1 : 0);
    // While the header is shown, the label's width is a floor.
    if (shownFixedRows() > 0)
        width = std::max(width, m_table->horizontalHeader()->sectionSizeHint(col));
    return width;
}

void FlexGrid::autoSize(int col1, int col2)
{
    // The range may be given either way round and is cut to existing columns: with 4 columns,
    // autoSize(5, -2) sizes columns 0 to 3.
    const int last = std::min(std::max(col1, col2), cols() - 1);
    for (int c = std::max(std::min(col1, col2), 0); c <= last; ++c)
        setLeastWidth(c, textWidth(c));
}

// The header shows every shown fixed row of a column as one line of its label.
void FlexGrid::refreshHeader()
{
    m_fixedRowHidden.resize(m_fixedCells.size());
    QHeaderView *header = m_table->horizontalHeader();
    const int shown = shownFixedRows();
    // With no fixed row shown the header disappears; its height is one new-row height per shown
    // line, at least one: 3 fixed rows with one hidden at 20 pixels give 40.
    header->setVisible(shown > 0);
    header->setFixedHeight(std::max(shown, 1) * m_newRowHeight);
    for (int c = 0; c < cols(); ++c)
        refreshHeaderColumn(c);
}

int FlexGrid::shownFixedRows() const
{
    return int(std::count(m_fixedRowHidden.cbegin(), m_fixedRowHidden.cend(), false));
}

void FlexGrid::refreshHeaderColumn(int col)
{
    QStringList lines;
    for (std::size_t r = 0; r < m_fixedCells.size(); ++r) {
        // Rows beyond the hidden list count as shown, since that list can lag behind m_fixedCells.
        if (r >= m_fixedRowHidden.size() || !m_fixedRowHidden[r])
            lines << m_fixedCells[r][col].text;
    }
    const QString label = lines.join(u'\n');
    QTableWidgetItem *item = m_table->horizontalHeaderItem(col);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setHorizontalHeaderItem(col, item);
    }
    // Only a changed label refits the column, so repeated refreshes leave the width alone.
    const bool changed = item->text() != label;
    item->setText(label);
    // The general case looks at the whole joined label, so a numeric label aligns right.
    item->setTextAlignment(cellAlignment(m_columns[col].fixedAlignment, label));
    if (changed)
        fitColumn(col);
}

int FlexGrid::rowHeight(int row) const
{
    if (row < 0 || row >= rows())
        return 0;
    const int pixels = row < fixedRows() ? m_newRowHeight : m_table->rowHeight(row - fixedRows());
    return pixelsToTwips(pixels, logicalDpiY());
}

bool FlexGrid::setRowHeight(int row, int twips)
{
    // Fixed rows cannot be set on their own; data rows are held within the row height limits.
    if (row < fixedRows() || row >= rows() || twips < 0)
        return false;
    m_table->setRowHeight(row - fixedRows(), limitRowHeight(twipsToPixels(twips, logicalDpiY())));
    return true;
}

void FlexGrid::setRowHeightMin(int twips)
{
    if (twips < 0)
        return;
    m_rowHeightMin = twips;
    applyRowHeights();
}

void FlexGrid::setRowHeightMax(int twips)
{
    if (twips < 0)
        return;
    m_rowHeightMax = twips;
    applyRowHeights();
}

// The minimum wins where the two limits cross.
int FlexGrid::limitRowHeight(int pixels) const
{
    // A maximum of 0 means no maximum.
    if (m_rowHeightMax > 0)
        pixels = std::min(pixels, twipsToPixels(m_rowHeightMax, logicalDpiY()));
    // Never under one pixel; at 96 dpi, 15 twips to the pixel, a minimum of 300 twips and a
    // maximum of 150 give max(10, 20, 1) = 20 pixels.
    return std::max({pixels, twipsToPixels(m_rowHeightMin, logicalDpiY()), 1});
}

void FlexGrid::applyRowHeights()
{
    QHeaderView *rowsHeader = m_table->verticalHeader();
    // Always derived from the natural height, so raising a maximum lets new rows grow back.
    m_newRowHeight = limitRowHeight(m_naturalRowHeight);
    // The header's minimum section size is lowered to the new height when it is higher, so that
    // minimum cannot hold rows above the limit.
    rowsHeader->setMinimumSectionSize(std::min(rowsHeader->minimumSectionSize(), m_newRowHeight));
    rowsHeader->setDefaultSectionSize(m_newRowHeight);
    // Existing rows keep their own heights, only pulled within the new limits.
    for (int r = 0; r < dataRows(); ++r)
        m_table->setRowHeight(r, limitRowHeight(m_table->rowHeight(r)));
    refreshHeader();
}

int FlexGrid::row() const
{
    const int current = m_table->currentRow();
    // -1 without a current cell; otherwise the table row plus the fixed rows.
    return current < 0 ? -1 : current + fixedRows();
}

bool FlexGrid::setRow(int row)
{
    if (row < fixedRows() || row >= rows())
        return false;
    // The current column is kept; without one the first non-fixed column is used, and the call
    // fails when that column does not exist.
    int col = m_table->currentColumn();
    if (col < 0)
        col = m_fixedCols;
    if (col >= cols())
        return false;
    m_table->setCurrentCell(row - fixedRows(), col);
    return true;
}

bool FlexGrid::rowHidden(int row) const
{
    if (row < 0 || row >= rows())
        return false;
    if (row < fixedRows())
        return m_fixedRowHidden[row];
    return m_table->isRowHidden(row - fixedRows());
}

void FlexGrid::setRowHidden(int row, bool hidden)
{
    if (row < 0 || row >= rows())
        return;
    if (row >= fixedRows()) {
        m_table->setRowHidden(row - fixedRows(), hidden);
        return;
    }
    // A fixed row is hidden by leaving its line out of the header label.
    m_fixedRowHidden[row] = hidden;
    refreshHeader();
}

bool FlexGrid::select(int row, int col)
{
    if (row < fixedRows() || row >= rows() || col < m_fixedCols || col >= cols())
        return false;
    m_table->setCurrentCell(row - fixedRows(), col);
    return true;
}

void FlexGrid::showCell(int row, int col)
{
    if (!hasCell(row, col))
        return;
    // While the table is not visible the request is also kept, and showEvent repeats it once the
    // grid is shown.
    if (!m_table->isVisible())
        m_pendingShowCell = std::make_pair(row, col);
    scrollToCell(row, col);
}

void FlexGrid::scrollToCell(int row, int col)
{
    // Fixed rows are always in view in the header, so only data rows scroll.
    if (row >= fixedRows())
        m_table->scrollTo(m_table->model()->index(row - fixedRows(), col), QAbstractItemView::EnsureVisible);
}

void FlexGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (const auto pending = std::exchange(m_pendingShowCell, std::nullopt))
        scrollToCell(pending->first, pending->second);
}

// Which header line lies at the height y of the header.
int FlexGrid::fixedRowAt(int y) const
{
    int line = y / std::max(m_newRowHeight, 1);
    for (int r = 0; r < fixedRows(); ++r) {
        if (m_fixedRowHidden[r])
            continue;
        if (line-- == 0)
            return r;
    }
    return -1;
}

bool FlexGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // On the viewport the row comes from the table, shifted by the fixed rows; on the header
        // it comes from its lines.
        if (watched == m_table->viewport()) {
            const int dataRow = m_table->rowAt(at.y());
            m_mouseRow = dataRow < 0 ? -1 : dataRow + fixedRows();
        } else {
            m_mouseRow = fixedRowAt(at.y());
        }
        emit mouseMoved();
    } else if (event->type() == QEvent::Leave) {
        m_mouseRow = -1;
    } else if (watched == m_table->horizontalHeader()
               && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        // The header text needs another width in another font.
        for (int c = 0; c < cols(); ++c)
            fitColumn(c);
    }
    return QWidget::eventFilter(watched, event);
}

int FlexGrid::col() const
{
    return m_table->currentColumn();
}

bool FlexGrid::setCol(int col)
{
    if (col < m_fixedCols || col >= cols() || dataRows() == 0)
        return false;
    // Row 0 is used when there is no current row, which needs the data row checked for above.
    m_table->setCurrentCell(std::max(m_table->currentRow(), 0), col);
    return true;
}

void FlexGrid::setBackColor(std::uint32_t color)
{
    // A colour that does not resolve against the application palette is ignored and the old
    // setting kept.
    if (!colorFromOle(color, QApplication::palette(m_table)))
        return;
    m_backColor = color;
    applyColors();
}

void FlexGrid::setBackColorAlternate(std::uint32_t color)
{
    if (!colorFromOle(color, QApplication::palette(m_table)))
        return;
    m_backColorAlternate = color;
    applyColors();
}

void FlexGrid::setBackColorSel(std::uint32_t color)
{
    if (!colorFromOle(color, QApplication::palette(m_table)))
        return;
    m_backColorSel = color;
    applyColors();
}

void FlexGrid::setForeColorSel(std::uint32_t color)
{
    if (!colorFromOle(color, QApplication::palette(m_table)))
        return;
    m_foreColorSel = color;
    applyColors();
}

void FlexGrid::setBackColorBkg(std::uint32_t color)
{
    if (!colorFromOle(color, QApplication::palette(m_table)))
        return;
    m_backColorBkg = color;
    applyColors();
}

// Selection colours go into the palette, for focused and unfocused grid alike; cell
// backgrounds are painted per cell by the delegate, so that the viewport's own
// background is free to show the colour beyond the cells.
void FlexGrid::applyColors()
{
    const QPalette system = QApplication::palette(m_table);
    const auto resolve = [&system](std::uint32_t color) { return colorFromOle(color, system).value_or(QColor()); };
    m_cellColor = resolve(m_backColor);
    m_alternateCellColor = resolve(m_backColorAlternate);
    // Fixed cells always take the application's button colour.
    m_fixedCellColor = system.color(QPalette::Button);

    QPalette look = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        look.setColor(group, QPalette::Highlight, resolve(m_backColorSel));
        look.setColor(group, QPalette::HighlightedText, resolve(m_foreColorSel));
    }
    setPalette(look);

    QPalette beyond = m_table->viewport()->palette();
    beyond.setColor(QPalette::Base, resolve(m_backColorBkg));
    m_table->viewport()->setPalette(beyond);
    m_table->viewport()->update();
}

QColor FlexGrid::cellBackground(int dataRow, int col) const
{
    if (col < m_fixedCols)
        return m_fixedCellColor;
    // Data rows alternate by table row: rows 1 and 3 take the alternate colour, rows 0 and 2 the
    // normal one.
    return dataRow % 2 == 1 ? m_alternateCellColor : m_cellColor;
}

void FlexGrid::setFocusRect(int focusRect)
{
    if (focusRect < 0 || focusRect >= kFocusRectCount)
        return;
    m_focusRect = focusRect;
    m_table->viewport()->update();
}

void FlexGrid::setBorderStyle(int borderStyle)
{
    if (borderStyle != 0 && borderStyle != 1)
        return;
    m_borderStyle = borderStyle;
    applyFrame();
}

void FlexGrid::setAppearance(int appearance)
{
    if (!inTable(appearance, kFrameSettings))
        return;
    m_appearance = appearance;
    applyFrame();
}

void FlexGrid::applyFrame()
{
    // Without a border the appearance is kept but not applied until a border returns.
    if (m_borderStyle == 0) {
        m_table->setFrameShape(QFrame::NoFrame);
        return;
    }
    const FrameSetting &frame = kFrameSettings[m_appearance];
    m_table->setFrameShape(frame.shape);
    m_table->setFrameShadow(frame.shadow);
    m_table->setLineWidth(frame.lineWidth);
}

void FlexGrid::setAllowUserResizing(int allowUserResizing)
{
    if (!inTable(allowUserResizing, kColumnsResizable))
        return;
    m_allowUserResizing = allowUserResizing;
    // Numbers 1 and 3 let the user drag column borders; 0 and 2 fix them.
    m_table->horizontalHeader()->setSectionResizeMode(
        kColumnsResizable[allowUserResizing] ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void FlexGrid::setSelectionMode(int selectionMode)
{
    if (!inTable(selectionMode, kSelectionSettings))
        return;
    m_selectionMode = selectionMode;
    m_table->setSelectionBehavior(kSelectionSettings[selectionMode].behavior);
    m_table->setSelectionMode(kSelectionSettings[selectionMode].mode);
}

void FlexGrid::setGridLines(int gridLines)
{
    if (!inTable(gridLines, kGridLinesShown))
        return;
    m_gridLines = gridLines;
    m_table->setShowGrid(kGridLinesShown[gridLines]);
}

void FlexGrid::setGridColor(std::uint32_t color)
{
    const std::optional<QColor> resolved = colorFromOle(color, QApplication::palette(m_table));
    if (!resolved)
        return;
    m_gridColor = color;
    if (auto *lineStyle = dynamic_cast<GridLineStyle *>(m_table->style()))
        lineStyle->color = *resolved;
    m_table->viewport()->update();
}

void FlexGrid::setAllowUserFreezing(int allowUserFreezing)
{
    if (allowUserFreezing < 0 || allowUserFreezing >= kFreezingCount)
        return;
    m_allowUserFreezing = allowUserFreezing;
}

}  // namespace lumaro::platform
