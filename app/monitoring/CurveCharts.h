#pragma once

#include "app/monitoring/LiveCurves.h"

namespace lumaro::platform {
class ChartControl;
}

namespace lumaro::monitoring {

// Sets a chart of the daily page up for the live curves: a line chart of the series
// "Array", "Battery" and "Load" with `points` zero points and empty point labels, the
// legend shown, and a value axis from 0 with automatic scaling off and minor division 1.
// The axis maximum is left for the next update.
void SetUpCurveChart(platform::ChartControl &chart, int points);

// Draws one of the live curves: its axis maximum and every point of its three series.
void DrawCurve(platform::ChartControl &chart, const LiveCurves &curves, LiveCurves::Chart which);

}  // namespace lumaro::monitoring
