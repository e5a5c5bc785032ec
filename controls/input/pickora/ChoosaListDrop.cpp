// The drop-down grid of ChoosaList: its creation and look, its filling from the stored
// items, its size and place on the screen, opening and closing.
#include "controls/input/pickora/ChoosaList.h"

#include "controls/input/common/WindowHook.h"
#include "controls/input/pickora/ListColumns.h"
#include "controls/input/pickora/ListGeometry.h"
#include "platform/control/EventArgs.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/Twips.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <cmath>

namespace lumaro::input {
namespace {

using platform::FlexGrid;

// The list's look: flat, one thin border, the window's colours, whole rows selected.
constexpr int kFlat = 0;
constexpr int kSingleBorder = 1;
constexpr std::uint32_t kWindowBackground = 0x80000005;
constexpr std::uint32_t kHighlight = 0x8000000D;
constexpr std::uint32_t kHighlightText = 0x8000000E;
constexpr int kNoFocusRect = 0;
constexpr int kWholeRows = 1;
constexpr int kNoLines = 0;
constexpr int kFlatLines = 1;
constexpr std::uint32_t kTableLineColor = 0xB99D7F;  // RGB(127, 157, 185)
constexpr int kRowMargin = 4;  // pixels above and below a row's text

// A widget's window rectangle on the screen, in pixels.
DropRect screenRect(const QWidget *widget)
{
    return DropRect::of(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

// The screen that holds most of the control, else the control's own.
const QScreen *screenOf(const DropRect &rect, const QWidget *control)
{
    const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    if (const QScreen *screen = QGuiApplication::screenAt(centre))
        return screen;
    return control->screen();
}

}  // namespace

void ChoosaList::DropList()
{
    if (!IsListShown())
        ToggleList();
}

void ChoosaList::ColapseList()
{
    if (CursorOverControl())
        return;
    if (IsListShown())
        CloseList();
}

// The list closes when the control has moved on the screen since it was placed. The
// place is compared as PlaceList keeps it, moved onto the screen, so that a control
// partly off the screen does not count as moved.
void ChoosaList::Timer1_Timer()
{
    if (!IsListShown())
        return;
    const input::DropRect now = screenRect(this);
    const input::DropRect placed = listPlacement(now, lstListData->size(), screenOf(now, this)->geometry()).control;
    if (placed.left != DropRect.left || placed.top != DropRect.top)
        CloseList();
}

// A window of its own that floats over the host and never takes the focus, so the keys
// stay in lstChoice and a click on the list does not take the focus from the control.
// The tool-tip type is the one no platform activates, on showing or on hiding.
void ChoosaList::CreateGrid()
{
    if (lstListData)
        return;
    auto *grid = new FlexGrid(this);
    grid->setObjectName(QStringLiteral("lstListData"));
    grid->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                         | Qt::WindowDoesNotAcceptFocus);
    grid->setAttribute(Qt::WA_ShowWithoutActivating);
    grid->setFocusPolicy(Qt::NoFocus);
    for (QWidget *inner : grid->findChildren<QWidget *>())
        inner->setFocusPolicy(Qt::NoFocus);
    grid->hide();
    grid->setFixedCols(0);
    grid->setCols(1);
    connect(grid, &FlexGrid::clicked, this, [this] { GridClick(); });
    connect(grid, &FlexGrid::mouseMoved, this, [this] { GridMouseMove(); });
    lstListData = grid;
    ApplyGridDefaults();
}

void ChoosaList::ApplyGridDefaults()
{
    FlexGrid &grid = *lstListData;
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setAppearance(kFlat);
    grid.setBorderStyle(kSingleBorder);
    grid.setBackColor(kWindowBackground);
    grid.setBackColorAlternate(kWindowBackground);
    grid.setBackColorBkg(kWindowBackground);
    grid.setBackColorSel(kHighlight);
    grid.setForeColorSel(kHighlightText);
    grid.setFocusRect(kNoFocusRect);
    grid.setSelectionMode(0);
    grid.setGridLines(kNoLines);
    grid.setGridColor(0xFFFFFF);
    // Rows as high as the box's text needs, not the taller rows of an editing table.
    const int rowPixels = QFontMetrics(grid.font()).height() + 2 * kRowMargin;
    const int rowTwips = platform::pixelsToTwips(rowPixels, grid.logicalDpiY());
    grid.setRowHeightMin(rowTwips);
    grid.setRowHeightMax(rowTwips);
    grid.setRowHidden(0, !m_showTitle);
    ApplyGridLook();
}

void ChoosaList::ApplyGridLook()
{
    FlexGrid &grid = *lstListData;
    grid.setSelectionMode(kWholeRows);
    grid.setGridLines(kFlatLines);
    grid.setGridColor(kTableLineColor);
    grid.setCols(ExtraColumns + 1);
    for (int c = 1; c <= ExtraColumns; ++c)
        grid.setColAlignment(c, platform::kAlignLeftCenter);
    if (ShownColumns == 0)
        ShownColumns = 1;
    if (TableMode) {
        grid.setCols(ShownColumns);
    } else {
        grid.setCols(1);
        grid.setGridLines(kNoLines);
    }
}

// The titles that exist are written (a column without one gets none), and the title
// row follows ShowTitle also when no titles were ever given.
void ChoosaList::ResetGrid()
{
    if (!lstListData)
        return;
    FlexGrid &grid = *lstListData;
    grid.setRows(1);
    grid.setFixedRows(1);
    for (int c = 0; c < grid.cols(); ++c)
        grid.setTextMatrix(0, c, ColumnTitles.value(c));
    grid.setRowHidden(0, !m_showTitle);
}

bool ChoosaList::IsListShown()
{
    if (!lstListData) {
        CreateGrid();
        return false;
    }
    return lstListData->isVisible();
}

// Table mode lists the first MaxRows + 1 items and, beyond them, the chosen item; list
// mode lists every item. With no chosen key nothing beyond the cap is listed: items
// without keys do not count as chosen.
void ChoosaList::RefillList()
{
    if (!IsListShown() && !KeepRows) {
        ResetGrid();
        std::vector<int> listed;
        for (int i = 0; i <= LastItem; ++i) {
            if (!TableMode || i <= MaxRows || (!SelectKey.isEmpty() && ItemKeys.value(i) == SelectKey))
                listed.push_back(i);
        }
        FlexGrid &grid = *lstListData;
        const int n = TableMode ? grid.cols() - 1 : 0;
        grid.setRows(1 + int(listed.size()));
        RowKeys.clear();
        for (int row = 1; row <= int(listed.size()); ++row) {
            const int item = listed[row - 1];
            grid.setTextMatrix(row, 0, ItemTexts.value(item));
            RowKeys << ItemKeys.value(item);
            for (int c = 1; c <= n; ++c)
                grid.setTextMatrix(row, c, itemCell(c - 1, item));
        }
        if (TableMode)
            grid.autoSize(0, n);
    }
    KeepRows = false;
    DropRect = screenRect(this);
}

// The drop button's action. Every event raised here may remove the grid (a handler that
// calls Clear or moves the focus away), so each step after one checks it is still there.
void ChoosaList::ToggleList()
{
    KeepRows = false;
    RefillList();
    if (IsListShown()) {
        const QPointer<ChoosaList> alive(this);
        emit HideDropDown();
        if (!alive || !lstListData)
            return;
        CloseList();
        lstChoice->setFocus(Qt::OtherFocusReason);
        return;
    }
    PopupList();
}

void ChoosaList::PopupList()
{
    const QPointer<ChoosaList> alive(this);
    emit ShowDropDown();
    if (!alive || !lstListData)
        return;
    lstChoice->setFocus(Qt::OtherFocusReason);
    if (!alive || !lstListData)
        return;
    OpenList();
}

void ChoosaList::OpenList()
{
    FlexGrid &grid = *lstListData;
    SetListHeight(1);
    if (grid.isVisible())
        return;

    const QString text = lstChoice->text();
    if (!SelectKey.isEmpty() || !text.isEmpty()) {
        for (int row = 1; row < grid.rows(); ++row) {
            if (grid.textMatrix(row, 0) == text && RowKeys.value(row - 1) == SelectKey) {
                grid.select(row, 0);
                grid.showCell(grid.rows() - 1, 0);
                grid.showCell(row, 0);
                break;
            }
        }
    }

    m_expanded = true;
    WindowHook &hook = WindowHook::instance();
    hook.RegisterDropControl(this);
    hook.HookWindow(window());

    for (qsizetype slot = 1; slot < HiddenColumns.size(); ++slot) {
        if (HiddenColumns[slot] != -1)
            grid.setColHidden(HiddenColumns[slot], true);
    }
    AlignColumns();
    PlaceList();
    grid.show();
}

// factor: units of the grid's size per pixel. The grid is sized in pixels, so every
// caller passes 1.
void ChoosaList::SetListHeight(double factor)
{
    FlexGrid &grid = *lstListData;
    const int pixels = listHeight(grid.rows(), grid.rowHeight(0), control::twipsPerPixelY(&grid));
    grid.resize(grid.width(), int(std::lround(pixels * factor)));
}

void ChoosaList::AlignColumns()
{
    FlexGrid &grid = *lstListData;
    if (grid.fixedRows() <= 0)
        return;
    for (int c = 0; c < grid.cols(); ++c) {
        const ColumnLook look = columnLook(classifyColumn(grid.colKey(c), grid.textMatrix(grid.fixedRows() - 1, c)));
        grid.setColAlignment(c, look.alignment);
        grid.setFixedAlignment(c, look.alignment);
        if (look.clearsFormat)
            grid.setColFormat(c, QString());
    }
}

int ChoosaList::ClassifyTitle(const QString &title)
{
    return input::ClassifyTitle(title);
}

void ChoosaList::PlaceList()
{
    FlexGrid &grid = *lstListData;
    int columnsTwips = 0;
    if (m_listWidth == 0) {
        grid.autoSize(0, grid.cols() - 1);
        for (int c = 0; c < grid.cols(); ++c) {
            if (!grid.colHidden(c))
                columnsTwips += grid.colWidth(c);
        }
    }
    const int w = listWidth(m_listWidth, width(), columnsTwips, control::twipsPerPixelX(&grid));
    const input::DropRect here = screenRect(this);
    const ListPlacement placed = listPlacement(here, QSize(w, grid.height()), screenOf(here, this)->geometry());
    DropRect = placed.control;
    grid.setGeometry(QRect(placed.at, QSize(w, grid.height())));

    // In list mode the one column fills the list, less its border and, when the rows
    // scroll, the scroll bar.
    if (!TableMode) {
        int inner = w - 2;
        if (grid.rows() > 11)
            inner -= grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
        const int innerTwips = platform::pixelsToTwips(inner, grid.logicalDpiX());
        if (grid.colWidth(0) < innerTwips)
            grid.setColWidth(0, innerTwips);
    }
}

void ChoosaList::CloseList()
{
    if (!IsListShown())
        return;
    FlexGrid &grid = *lstListData;
    SelectedCells.clear();
    const int row = grid.row();
    for (int c = 0; c < grid.cols(); ++c)
        SelectedCells << (row > 0 ? grid.textMatrix(row, c) : QString());
    grid.hide();
    WindowHook::instance().UnhookWindow();
    m_expanded = false;
}

bool ChoosaList::CursorOverControl() const
{
    return DropRect.contains(QCursor::pos());
}

}  // namespace lumaro::input
