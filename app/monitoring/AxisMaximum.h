#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace lumaro::monitoring {

// The top of a chart's value axis for a value: a tenth of head room above it, rounded
// down to a whole number, plus one (12.6 → 14, 0 → 1). nullopt when the result does
// not fit a 32-bit integer or the value is not a number.
std::optional<std::int32_t> AxisMaximum(double value);

// The axis top of a chart that starts at `top` and grows to the AxisMaximum of each
// value above it. A value whose rule does not fit 32 bits holds the axis at the largest
// 32-bit integer instead of failing half-way; a value that is not a finite number
// leaves the axis alone.
std::int32_t GrownAxisMaximum(std::int32_t top, std::span<const double> values);

}  // namespace lumaro::monitoring
