#pragma once

#include "controls/input/common/DropDownPlacement.h"

#include <QPoint>
#include <QRect>

// The size and place of ChoosaList's drop-down list, in screen pixels, without widgets.
namespace lumaro::input {

// The list's height for a grid of `rows` rows (the title row counted) whose title row
// is `rowHeightTwips` high: one row more than the grid has, up to 11 rows; 12 rows from
// 12 rows on (the list scrolls beyond); 19 pixels for a grid without rows.
int listHeight(int rows, int rowHeightTwips, double twipsPerPixel);

// The list's width by the ListWidth setting: -1 the control's width; 0 the shown
// columns' width (`columnsTwips`) plus 20 pixels, but never narrower than the control;
// any positive value that many pixels. Other values, which would give a list too
// narrow to use, give the control's width too.
int listWidth(int setting, int controlWidth, int columnsTwips, double twipsPerPixel);

struct ListPlacement {
    DropRect control;  // the control's rectangle, moved onto the screen
    QPoint at;         // the list's top left corner
};

// Where the list opens for a control at `control` on `screen`. The control's rectangle
// is first moved onto the screen. The list opens below the control when it fits above
// the screen's bottom edge, else above it; its left edge is the control's unless it
// would pass the screen's right edge, when the right edges align; a list that then
// starts left of the screen starts 2 pixels in from its left edge.
ListPlacement listPlacement(const DropRect &control, QSize list, const QRect &screen);

}  // namespace lumaro::input
