#pragma once

#include "app/monitoring/FrmChart.h"
#include "platform/chart/ChartControl.h"
#include "tests/support/EventLoop.h"
#include "tests/support/PlotGeometry.h"

#include <QLineEdit>
#include <gtest/gtest.h>

// Where the chart window "图标" shows its title box, its chart and the chart's plot, all in
// the window's coordinates, for the tests of the windows that open it.
namespace lumaro::test {

struct ChartWindowGeometry {
    QRect title;     // the title box
    QRect chart;     // the chart control
    QRectF plot;     // the plot area inside the chart
    double textTop;  // the top of the chart's highest text (the axis maximum)
};

// Draws what is pending and lets the chart lay itself out, then reads the places.
inline ChartWindowGeometry measureChartWindow(monitoring::FrmChart &window)
{
    window.MSChart1->redraw();
    spin(20);
    const auto *view = window.MSChart1->findChild<QChartView *>();
    return {window.Text1->geometry(), window.MSChart1->geometry(), plotAreaIn(*view, window),
            highestTextTop(*view, window)};
}

// No frame or value of the plot lies under the title box, and the plot still takes the
// chart's width and reaches down to its foot.
inline void expectPlotBelowTitle(const ChartWindowGeometry &seen)
{
    // The first row of pixels below the box; the plot's frame line, a pixel wide, is
    // centred on the plot area's edge.
    const double belowTitle = seen.title.y() + seen.title.height();
    EXPECT_GE(seen.plot.top() - 0.5, belowTitle) << "the plot's frame lies under the title box";
    EXPECT_GE(seen.textTop, belowTitle) << "the axis maximum lies under the title box";
    EXPECT_TRUE(QRectF(seen.chart).contains(seen.plot)) << "plot " << seen.plot.y() << '+' << seen.plot.height();
    EXPECT_GT(seen.plot.width(), seen.chart.width() * 3 / 4);
    EXPECT_LT(seen.chart.y() + seen.chart.height() - seen.plot.bottom(), 60);
    EXPECT_GT(seen.plot.height(), (seen.chart.y() + seen.chart.height() - belowTitle) / 2);
}

}  // namespace lumaro::test
