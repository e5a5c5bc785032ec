/*
 * Keeps the numbers behind the live charts: Reset empties every series, InitCurves fills each
 * series with kPoints zeros, and Update shifts one chart's series by one point. Update skips an
 * empty series, so the curves move only after InitCurves.
 */
#include "app/monitoring/LiveCurves.h"

#include "app/monitoring/AxisMaximum.h"

#include <algorithm>
#include <cmath>

namespace lumaro::monitoring {

void LiveCurves::Reset()
{
    m_points = 0;
    for (Curve &curve : m_charts) {
        curve.axisMax = 0;
        for (auto &series : curve.series)
            series.clear();
    }
}

void LiveCurves::InitCurves()
{
    m_points = kPoints;
    for (Curve &curve : m_charts)
        for (auto &series : curve.series)
            series.assign(m_points, 0.0);
}

bool LiveCurves::Update(Chart chart, const Values &values)
{
    // A value that is no finite number never reaches a chart.
    if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        return false;
    Curve &curve = m_charts[chart];
    // The current maximum goes in cast to a 32-bit integer, which drops any fraction, and
    // GrownAxisMaximum grows it from the new values.
    curve.axisMax = GrownAxisMaximum(static_cast<std::int32_t>(curve.axisMax), values);
    for (int s = 0; s < kSeries; ++s) {
        auto &series = curve.series[s];
        if (series.empty())
            continue;
        // Rotating left by one moves the oldest value to the back, where the new value overwrites
        // it. For example, {1,2,3} becomes {2,3,1} and then {2,3,v}.
        std::rotate(series.begin(), series.begin() + 1, series.end());
        series.back() = values[s];
    }
    return true;
}

}  // namespace lumaro::monitoring
