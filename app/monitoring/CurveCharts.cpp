/*
 * Sets up a 2D line chart with one column per LiveCurves series and one row per point, on a fixed
 * axis from 0. Redrawing sets the axis top and then copies each series into the chart. Chart rows
 * and columns count from 1, series from 0.
 */
#include "app/monitoring/CurveCharts.h"

#include "platform/chart/ChartControl.h"

namespace lumaro::monitoring {

void SetUpCurveChart(platform::ChartControl &chart, int points)
{
    static constexpr const char *kSeriesNames[LiveCurves::kSeries] = {"Array", "Battery", "Load"};
    chart.setChartType(platform::ChartControl::kLine2d);
    chart.setColumnCount(LiveCurves::kSeries);
    chart.setRowCount(points);
    // Automatic scaling is off, so the top set by DrawCurve from AxisMax holds.
    chart.setAxisAutomatic(false);
    chart.setAxisMinimum(0);
    chart.setAxisMinorDivision(1);
    chart.setShowLegend(true);
    for (int c = 1; c <= LiveCurves::kSeries; ++c) {
        chart.setColumnLabel(c, QString::fromLatin1(kSeriesNames[c - 1]));
        for (int r = 1; r <= points; ++r)
            chart.setData(r, c, 0);
    }
    for (int r = 1; r <= points; ++r)
        chart.setRowLabel(r, QString());
}

void DrawCurve(platform::ChartControl &chart, const LiveCurves &curves, LiveCurves::Chart which)
{
    chart.setAxisMaximum(curves.AxisMax(which));
    for (int s = 0; s < LiveCurves::kSeries; ++s) {
        const std::vector<double> &series = curves.Series(which, s);
        for (std::size_t i = 0; i < series.size(); ++i)
            chart.setData(static_cast<int>(i) + 1, s + 1, series[i]);
    }
}

}  // namespace lumaro::monitoring
