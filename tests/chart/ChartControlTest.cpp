#include "platform/chart/ChartControl.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QLineSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

QValueAxis *valueAxis(QChart *chart)
{
    const auto axes = chart->axes(Qt::Vertical);
    return axes.size() == 1 ? qobject_cast<QValueAxis *>(axes.first()) : nullptr;
}

TEST(ChartControlTest, ManyCellChangesDrawOnce)
{
    ChartControl chart;
    chart.redraw();
    const int before = chart.redrawCount();
    chart.setColumnCount(3);
    chart.setRowCount(30);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 3; ++c)
            chart.setData(r, c, r + c);
    chart.setAxisMaximum(40);
    EXPECT_EQ(chart.redrawCount(), before) << "nothing is drawn while the cells change";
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
    const double values[3][2] = {{1, 4}, {2.5, 5}, {3, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            chart.setData(r + 1, c + 1, values[r][c]);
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
    EXPECT_FALSE(chart.chart()->legend()->isVisible());
    ASSERT_TRUE(valueAxis(chart.chart()));
    EXPECT_EQ(valueAxis(chart.chart())->max(), 51);

    // Switching back to lines replaces the bars.
    chart.setChartType(ChartControl::kLine2d);
    chart.redraw();
    ASSERT_EQ(chart.chart()->series().size(), 1);
    EXPECT_TRUE(qobject_cast<QLineSeries *>(chart.chart()->series().first()));
}

}  // namespace
}  // namespace lumaro::platform
