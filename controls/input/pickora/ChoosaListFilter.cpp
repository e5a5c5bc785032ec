// The incremental filter of ChoosaList: a pause in typing narrows the list to the
// stored items that match the typed text.
#include "controls/input/pickora/ChoosaList.h"

#include "controls/input/common/TextBoxRules.h"
#include "controls/input/pickora/ListFilter.h"
#include "platform/grid/FlexGrid.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <climits>

namespace lumaro::input {

void ChoosaList::onListTextChanged()
{
    // MaxLength cuts what the user's edit inserted beyond it; the cut is a change of its own.
    if (std::exchange(m_userEdit, false)) {
        if (const auto cut = limitEdit(m_lastText, lstChoice->text(), m_maxLength)) {
            lstChoice->setText(cut->text);
            lstChoice->setCursorPosition(cut->caret);
            return;
        }
    }
    m_lastText = lstChoice->text();
    if (lstListData && !MuteFilter && !Committing && !Busy) {
        Timer2->stop();
        Timer2->start();
    }
}

// One run per pause in typing. Busy is cleared and Timer2 stopped on every way out,
// also when a step fails or a handler of Change removes the grid, so that a failed run
// never leaves the control deaf to keys and filters.
void ChoosaList::FilterList()
{
    if (!lstListData) {
        Timer2->stop();
        return;
    }
    SelectKey.clear();
    letValue(-1);
    if (!lstListData || MuteFilter || Busy) {
        Timer2->stop();
        return;
    }
    if (Committing) {
        Committing = false;
        Timer2->stop();
        return;
    }

    const QPointer<ChoosaList> alive(this);
    Busy = true;
    const auto done = qScopeGuard([this, alive] {
        if (alive) {
            Busy = false;
            Timer2->stop();
        }
    });

    const QString typed = lstChoice->text();
    if (typed.isEmpty()) {
        CloseList();
        SelectKey.clear();
        letValue(-1);
    } else {
        platform::FlexGrid &grid = *lstListData;
        const int n = grid.cols() - 1;
        ResetGrid();
        FilterRules rules;
        rules.style = m_showListStyle;
        rules.tableMode = TableMode;
        rules.searchColumns = SearchColumns;
        rules.hidden = [this](int gridColumn) {
            return HiddenColumns.indexOf(short(gridColumn), 1) >= 0;
        };
        // The list holds at most MaxRows + 2 rows.
        rules.limit = MaxRows > INT_MAX - 2 ? 0 : MaxRows + 2;
        const StoredItems items{LastItem + 1, [this](int item) { return ItemTexts.value(item); },
                                [this](int column, int item) { return itemCell(column, item); }};
        const std::vector<int> found = matchingItems(typed, rules, items);

        grid.setRows(1 + int(found.size()));
        RowKeys.clear();
        for (int row = 1; row <= int(found.size()); ++row) {
            const int item = found[row - 1];
            grid.setTextMatrix(row, 0, ItemTexts.value(item));
            RowKeys << ItemKeys.value(item);
            if (TableMode) {
                for (int c = 1; c <= n; ++c)
                    grid.setTextMatrix(row, c, itemCell(c - 1, item));
            }
        }
        if (TableMode)
            grid.autoSize(0, n);

        if (grid.rows() < 2) {
            CloseList();
        } else {
            KeepRows = true;
            if (!IsListShown()) {
                RefillList();
                PopupList();
                if (!alive || !lstListData)
                    return;
            }
            SelectKey = RowKeys.value(0);
            letValue(lstListData->row());
            if (!alive || !lstListData)
                return;
            SetListHeight(1);
        }
    }
    if (!alive || !lstListData)
        return;
    if (lstListData->rows() > 1 && SelectKey.isEmpty()) {
        SelectKey = RowKeys.value(0);
        letValue(lstListData->row());
    }
    if (lstChoice->text().isEmpty()) {
        SelectKey.clear();
        letValue(-1);
    }
    emit Change();
}

}  // namespace lumaro::input
