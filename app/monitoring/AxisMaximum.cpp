/*
 * Computes a chart axis top as floor(value × 1.1) + 1 in double, checking the int32 range before
 * converting, and grows a running top over a series of values.
 */
#include "app/monitoring/AxisMaximum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumaro::monitoring {

std::optional<std::int32_t> AxisMaximum(double value)
{
    // Rounded down also below zero (-1 → Int(-1.1) + 1 = -1), as the curves always did.
    const double top = std::floor(value * 1.1) + 1.0;
    // Checked in double because converting an out-of-range double to int32 is undefined: 2e9 × 1.1
    // gives nullopt.
    if (!std::isfinite(top) || top < std::numeric_limits<std::int32_t>::min()
        || top > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(top);
}

std::int32_t GrownAxisMaximum(std::int32_t top, std::span<const double> values)
{
    for (double value : values) {
        if (!std::isfinite(value))
            continue;
        if (const auto rule = AxisMaximum(value))
            top = std::max(top, *rule);
        else if (value > 0)
            top = std::numeric_limits<std::int32_t>::max();
    }
    return top;
}

}  // namespace lumaro::monitoring
