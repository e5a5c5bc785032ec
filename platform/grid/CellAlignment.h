#pragma once

#include <QStringView>
#include <Qt>

namespace lumaro::platform {

// The grid's alignment numbers: 0 to 8 are left, centre and right, each top, centre
// and bottom (1 left-centre, 4 centre-centre, 7 right-centre); 9, "general", puts
// numbers right and other texts left, vertically centred.
inline constexpr int kAlignLeftCenter = 1;
inline constexpr int kAlignCenterCenter = 4;
inline constexpr int kAlignRightCenter = 7;
inline constexpr int kAlignGeneral = 9;

bool isAlignmentNumber(int value);

// Where a cell text of the given alignment number is drawn; an unknown number draws
// as general.
Qt::Alignment cellAlignment(int value, QStringView text);

}  // namespace lumaro::platform
