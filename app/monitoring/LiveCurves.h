#pragma once

#include <array>
#include <vector>

namespace lumaro::monitoring {

// The numbers behind the three live curves (voltage, current, power): each holds three
// series (array, battery, load) of CurvePoints values, the oldest first, and a value
// axis from 0 up to a maximum that only grows until the curves are set up again.
class LiveCurves {
public:
    enum Chart { Voltage, Current, Power };
    static constexpr int kCharts = 3;
    static constexpr int kSeries = 3;
    static constexpr int kPoints = 30;

    using Values = std::array<double, kSeries>;  // array, battery, load

    // No points and every axis maximum 0.
    void Reset();
    // kPoints zero points in every series; the axis maxima are left as they are (the
    // next update sets them).
    void InitCurves();

    // Moves one chart on by one point: the axis maximum grows to cover each value in
    // turn (held at the largest 32-bit integer for a value too large for the rule),
    // then every series drops its oldest value and takes the new one last. Values that
    // are not all finite numbers change nothing (false).
    bool Update(Chart chart, const Values &values);

    int CurvePoints() const { return m_points; }
    double AxisMax(Chart chart) const { return m_charts[chart].axisMax; }
    const std::vector<double> &Series(Chart chart, int series) const { return m_charts[chart].series[series]; }

private:
    struct Curve {
        double axisMax = 0;
        std::array<std::vector<double>, kSeries> series;
    };
    std::array<Curve, kCharts> m_charts;
    int m_points = 0;
};

}  // namespace lumaro::monitoring
