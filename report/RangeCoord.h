#pragma once

#include <QString>

namespace lumaro::report {

// A number of an A1 range such as B5:G20: part 1 the first column, 2 the first row, 3 the
// second column, 4 the second row (B5:G20 gives 2, 5, 7, 20). Columns have one or two
// capital letters; lower-case letters and dollar signs are no letters here, so such a
// range reads 0. A text without ":" reads 0 in every part.
int GetRangeCoord(const QString &range, int part);

}  // namespace lumaro::report
