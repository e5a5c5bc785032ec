/*
 * Sizes and places the drop-down list: grid measures in twips become pixels by dividing by
 * twipsPerPixel and rounding half to even. The control's rectangle is then kept on the screen
 * before the list's corner is chosen.
 */
#include "controls/input/pickora/ListGeometry.h"

#include <algorithm>
#include <cmath>

namespace lumaro::input {
namespace {

constexpr int kMostRowsShown = 12;
constexpr int kEmptyListHeight = 19;
constexpr int kColumnsSlack = 20;
constexpr int kLeftInset = 2;

int roundHalfEven(double value)
{
    // In the default rounding mode, halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return int(std::nearbyint(value));
}

}  // namespace

int listHeight(int rows, int rowHeightTwips, double twipsPerPixel)
{
    // A scale of zero or less cannot convert twips, so it also gives the empty-list height.
    if (rows <= 0 || twipsPerPixel <= 0)
        return kEmptyListHeight;
    const int shownRows = std::min(rows + 1, kMostRowsShown);
    // Example: 3 rows of 225 twips at 15 twips per pixel show 4 rows, 4 * 225 / 15 = 60 pixels.
    return roundHalfEven(shownRows * rowHeightTwips / twipsPerPixel);
}

int listWidth(int setting, int controlWidth, int columnsTwips, double twipsPerPixel)
{
    if (setting > 0)
        return setting;
    if (setting == 0 && twipsPerPixel > 0)
        return std::max(roundHalfEven(columnsTwips / twipsPerPixel + kColumnsSlack), controlWidth);
    return controlWidth;
}

ListPlacement listPlacement(const DropRect &control, QSize list, const QRect &screen)
{
    const int screenLeft = screen.x();
    const int screenTop = screen.y();
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();

    DropRect moved = control;
    const auto shift = [&moved](int dx, int dy) {
        moved.left += dx;
        moved.right += dx;
        moved.top += dy;
        moved.bottom += dy;
    };
    // Vertical moves come before horizontal ones, and the bottom check follows the top check. A
    // control taller than the screen therefore ends up aligned to the screen's bottom.
    if (moved.top < screenTop)
        shift(0, screenTop - moved.top);
    if (moved.bottom > screenBottom)
        shift(0, screenBottom - moved.bottom);
    if (moved.left < screenLeft)
        shift(screenLeft - moved.left, 0);
    if (moved.right > screenRight)
        shift(screenRight - moved.right, 0);

    // The test is strict: with the bottom edge at 1000, the control's bottom at 800 and a
    // 200-pixel list, the list opens above.
    const int y = screenBottom > list.height() + moved.bottom ? moved.bottom : moved.top - list.height();
    // Unlike the vertical test, a list that exactly reaches the right edge still keeps the
    // control's left edge.
    int x = screenRight >= moved.left + list.width() ? moved.left : moved.right - list.width();
    if (x < screenLeft)
        x = screenLeft + kLeftInset;
    return {moved, {x, y}};
}

}  // namespace lumaro::input
