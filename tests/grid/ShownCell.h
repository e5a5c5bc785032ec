#pragma once

#include <QStyleOptionViewItem>

namespace lumaro::platform {
class FlexGrid;
}

namespace lumaro::test {

// How the grid draws one data cell: the style option its delegate prepares.
QStyleOptionViewItem shownCell(const platform::FlexGrid &grid, int row, int col);

}  // namespace lumaro::test
