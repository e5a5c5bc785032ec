#pragma once

#include <cstdint>
#include <optional>

namespace lumaro::monitoring {

// The top of a chart's value axis for a value: a tenth of head room above it, rounded
// down to a whole number, plus one (12.6 → 14, 0 → 1). nullopt when the result does
// not fit a 32-bit integer or the value is not a number.
std::optional<std::int32_t> AxisMaximum(double value);

}  // namespace lumaro::monitoring
