/*
 * Checks ChartControl, which keeps a table of cells and draws it as a Qt Charts line or bar chart.
 * Setters only queue a redraw, which runs once at the next event-loop turn. A direct redraw()
 * builds the chart at once, so tests can inspect its series and axes. Line charts get one series
 * per column, named by the column labels. Bar charts get one bar set with one value per row. A
 * covered strip at the top pushes the plot area down while its left, right and bottom edges stay
 * put.
 */
#include "platform/chart/ChartControl.h"
#include "tests/support/EventLoop.h"
#include "tests/support/PlotGeometry.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QLineSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

// Returns the only vertical axis as a QValueAxis. It returns null when there is no vertical axis,
// more than one, or one of another kind.
QValueAxis *valueAxis(QChart *chart)
{
    const auto axes = chart->axes(Qt::Vertical);
    return axes.size() == 1 ? qobject_cast<QValueAxis *>(axes.first()) : nullptr;
}

TEST(ChartControlTest, ManyCellChangesDrawOnce)
{
    ChartControl chart;
    // Drawing once first flushes any pending work, so the baseline count covers nothing queued by
    // construction.
    chart.redraw();
    const int before = chart.redrawCount();
    chart.setColumnCount(3);
    chart.setRowCount(30);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 3; ++c)
            chart.setData(r, c, r + c);
    chart.setAxisMaximum(40);
    EXPECT_EQ(chart.redrawCount(), before) << "nothing is drawn while the cells change";
    // The 90 cell writes, two reshapes and the axis change all fold into this single queued draw.
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.redrawCount(), before + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.redrawCount(), before + 1) << "no change, no drawing";
}

TEST(ChartControlTest, LineChartDrawsOneSeriesPerColumn)
{
    ChartControl chart;
    chart.setChartType(ChartControl::kLine2d);
    chart.setColumnCount(2);
    chart.setRowCount(3);
    chart.setColumnLabel(1, QStringLiteral("Array"));
    chart.setColumnLabel(2, QStringLiteral("Load"));
    // Row-major values; the chart's cells are 1-based, so values[r][c] goes to cell (r + 1, c +
    // 1).
    const double values[3][2] = {{1, 4}, {2.5, 5}, {3, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            chart.setData(r + 1, c + 1, values[r][c]);
    // With automatic scaling off, the axis shows 0 to 15 even though the data only reaches 5.
    chart.setAxisAutomatic(false);
    chart.setAxisMinimum(0);
    chart.setAxisMaximum(15);
    chart.setShowLegend(true);
    chart.redraw();

    const auto series = chart.chart()->series();
    ASSERT_EQ(series.size(), 2);
    for (int c = 0; c < 2; ++c) {
        auto *line = qobject_cast<QLineSeries *>(series[c]);
        ASSERT_TRUE(line);
        // Series follow column order, and each takes its column's label as its name.
        EXPECT_EQ(line->name(), c == 0 ? QStringLiteral("Array") : QStringLiteral("Load"));
        ASSERT_EQ(line->count(), 3);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(line->at(r).y(), values[r][c]);
    }
    QValueAxis *y = valueAxis(chart.chart());
    ASSERT_TRUE(y);
    EXPECT_EQ(y->min(), 0);
    EXPECT_EQ(y->max(), 15);
    EXPECT_TRUE(chart.chart()->legend()->isVisible());
}

TEST(ChartControlTest, BarChartDrawsOneBarPerRow)
{
    ChartControl chart;
    chart.setChartType(ChartControl::kBar2d);
    // The column count stays at its default, and cells (1, 1) and (2, 1) become the two values of
    // the single bar set.
    chart.setRowCount(2);
    chart.setData(1, 1, 12.3);
    chart.setData(2, 1, 45.6);
    chart.setAxisAutomatic(false);
    chart.setAxisMaximum(51);
    chart.redraw();

    const auto series = chart.chart()->series();
    ASSERT_EQ(series.size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(series.first());
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 1);
    const QBarSet *set = bars->barSets().first();
    ASSERT_EQ(set->count(), 2);
    EXPECT_EQ(set->at(0), 12.3);
    EXPECT_EQ(set->at(1), 45.6);
    // Without setShowLegend(true), the legend stays hidden.
    EXPECT_FALSE(chart.chart()->legend()->isVisible());
    ASSERT_TRUE(valueAxis(chart.chart()));
    EXPECT_EQ(valueAxis(chart.chart())->max(), 51);

    // Switching back to lines replaces the bars.
    chart.setChartType(ChartControl::kLine2d);
    chart.redraw();
    ASSERT_EQ(chart.chart()->series().size(), 1);
    EXPECT_TRUE(qobject_cast<QLineSeries *>(chart.chart()->series().first()));
}

// A widget laid over the chart's top (a title box) covers part of it: the plot, its frame
// and its labels move below the cover and keep their width and foot; without a cover, or
// once it is taken away, the plot fills the chart as before.
TEST(ChartControlTest, ThePlotStartsBelowACoveredTop)
{
    struct Case {
        int covered;
        double clearTop;  // the first row of pixels the plot may use
    };
    // A negative cover counts as none. The final {0, 0} checks that removing the cover restores
    // the uncovered plot.
    const Case cases[] = {{0, 0}, {-5, 0}, {21, 21}, {60, 60}, {0, 0}};
    for (const int type : {ChartControl::kLine2d, ChartControl::kBar2d}) {
        SCOPED_TRACE(type == ChartControl::kBar2d ? "bar" : "line");
        ChartControl chart;
        chart.setChartType(type);
        chart.setColumnCount(1);
        chart.setRowCount(4);
        const double values[] = {1, 5, 9, 3};
        for (int r = 0; r < 4; ++r)
            chart.setData(r + 1, 1, values[r]);
        chart.setAxisAutomatic(false);
        chart.setAxisMinimum(0);
        chart.setAxisMaximum(10);
        chart.resize(600, 400);
        chart.show();
        chart.redraw();
        // Lets the shown widget lay out and paint before the plot area is measured.
        lumaro::test::spin(20);
        const auto *view = chart.findChild<QChartView *>();
        ASSERT_TRUE(view);
        const QRectF uncovered = lumaro::test::plotAreaIn(*view, chart);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.covered);
            chart.setCoveredTop(c.covered);
            lumaro::test::spin(20);
            const QRectF plot = lumaro::test::plotAreaIn(*view, chart);
            // Half a pixel of slack is allowed on the plot's top edge.
            EXPECT_GE(plot.top() - 0.5, c.clearTop) << "the frame lies below the cover";
            EXPECT_GE(lumaro::test::highestTextTop(*view, chart), c.clearTop) << "the axis maximum lies below the cover";
            EXPECT_EQ(plot.left(), uncovered.left());
            EXPECT_EQ(plot.right(), uncovered.right());
            EXPECT_EQ(plot.bottom(), uncovered.bottom());
            if (c.clearTop == 0)
                EXPECT_EQ(plot.top(), uncovered.top()) << "nothing covered, nothing moved";
            else
                EXPECT_LT(plot.top() - uncovered.top(), c.covered + 4) << "the plot gives up no more than the cover";
        }
    }
}

}  // namespace
}  // namespace lumaro::platform
