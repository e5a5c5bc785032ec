// The drop-down grid of ChoosaList: its creation and look, its filling from the stored
// items, its size and place on the screen, opening and closing.
#include "controls/input/pickora/ChoosaList.h"

#include "controls/input/common/WindowHook.h"
#include "platform/grid/FlexGrid.h"

#include <QCursor>

namespace lumaro::input {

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

void ChoosaList::Timer1_Timer() {}

void ChoosaList::CreateGrid()
{
    if (lstListData)
        return;
    auto *grid = new platform::FlexGrid(this);
    grid->setObjectName(QStringLiteral("lstListData"));
    grid->hide();
    grid->setFixedCols(0);
    grid->setCols(1);
    lstListData = grid;
    ApplyGridDefaults();
}

void ChoosaList::ApplyGridDefaults()
{
    lstListData->setRows(1);
    lstListData->setFixedRows(1);
    ApplyGridLook();
}

void ChoosaList::ApplyGridLook() {}

void ChoosaList::ResetGrid()
{
    if (!lstListData)
        return;
    lstListData->setRows(1);
    lstListData->setFixedRows(1);
}

bool ChoosaList::IsListShown()
{
    if (!lstListData) {
        CreateGrid();
        return false;
    }
    return lstListData->isVisible();
}

void ChoosaList::RefillList() {}

void ChoosaList::ToggleList() {}

void ChoosaList::PopupList() {}

void ChoosaList::OpenList() {}

void ChoosaList::SetListHeight(double factor)
{
    Q_UNUSED(factor)
}

void ChoosaList::AlignColumns() {}

int ChoosaList::ClassifyTitle(const QString &title)
{
    Q_UNUSED(title)
    return 2;
}

void ChoosaList::PlaceList() {}

void ChoosaList::CloseList()
{
    if (!IsListShown())
        return;
    lstListData->hide();
    WindowHook::instance().UnhookWindow();
    m_expanded = false;
}

bool ChoosaList::CursorOverControl() const
{
    return DropRect.contains(QCursor::pos());
}

}  // namespace lumaro::input
