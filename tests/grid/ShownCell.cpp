/*
 * Builds a delegate for the grid on the stack and lets it fill a style option for one cell. It
 * re-exports the delegate's protected initStyleOption so this helper can call it.
 */
#include "tests/grid/ShownCell.h"

#include "platform/grid/FlexGrid.h"
#include "platform/grid/FlexGridDelegate.h"

#include <QTableWidget>

namespace lumaro::test {
namespace {

struct OpenDelegate : platform::FlexGridDelegate {
    using platform::FlexGridDelegate::FlexGridDelegate;
    using platform::FlexGridDelegate::initStyleOption;
};

}  // namespace

QStyleOptionViewItem shownCell(const platform::FlexGrid &grid, int row, int col)
{
    const auto *table = grid.findChild<QTableWidget *>();
    OpenDelegate delegate(grid, nullptr);
    QStyleOptionViewItem option;
    // The option starts from the table widget's palette and state before the delegate adds the
    // cell's text, alignment and check data.
    option.initFrom(table);
    // The inner table has no header rows, so grid row r is table row r − fixedRows(); with one
    // fixed row, grid row 1 is table row 0.
    delegate.initStyleOption(&option, table->model()->index(row - grid.fixedRows(), col));
    return option;
}

}  // namespace lumaro::test
