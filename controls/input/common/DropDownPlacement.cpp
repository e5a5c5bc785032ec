/*
 * Chooses the calendar's top and left edges separately, each from one comparison against the
 * screen.
 */
#include "controls/input/common/DropDownPlacement.h"

namespace lumaro::input {

QPoint calendarPosition(const DropRect &control, QSize size, const QRect &screen)
{
    const int screenBottom = screen.y() + screen.height();
    const int screenRight = screen.x() + screen.width();
    // The test is strict: with a bottom of 668 and a height of 100 on a 768-high screen, the
    // calendar opens above.
    const int top = size.height() + control.bottom < screenBottom ? control.bottom : control.top - size.height();
    const int left = size.width() + control.left > screenRight ? control.right - size.width() : control.left;
    return {left, top};
}

}  // namespace lumaro::input
