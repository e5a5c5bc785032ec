/*
 * Maps the grid's alignment numbers to Qt alignment flags, choosing by the text for general.
 */
#include "platform/grid/CellAlignment.h"

#include "platform/grid/NumberDisplay.h"

namespace lumaro::platform {
namespace {

// Indexed by 3 × horizontal + vertical, so 5 is centre-bottom and 7 is right-centre.
constexpr Qt::Alignment kAlignments[] = {
    Qt::AlignLeft | Qt::AlignTop,     Qt::AlignLeft | Qt::AlignVCenter,     Qt::AlignLeft | Qt::AlignBottom,
    Qt::AlignHCenter | Qt::AlignTop,  Qt::AlignHCenter | Qt::AlignVCenter,  Qt::AlignHCenter | Qt::AlignBottom,
    Qt::AlignRight | Qt::AlignTop,    Qt::AlignRight | Qt::AlignVCenter,    Qt::AlignRight | Qt::AlignBottom,
};
constexpr int kAlignmentCount = int(std::size(kAlignments));

}  // namespace

bool isAlignmentNumber(int value)
{
    return value >= 0 && value <= kAlignGeneral;
}

Qt::Alignment cellAlignment(int value, QStringView text)
{
    if (value >= 0 && value < kAlignmentCount)
        return kAlignments[value];
    // Every number outside 0 to 8, 9 included, lands here.
    return (isNumberText(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace lumaro::platform
