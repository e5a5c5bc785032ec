#include "app/monitoring/FrmChart.h"
#include "platform/chart/ChartControl.h"
#include "platform/grid/Twips.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ChartWindowGeometry.h"

#include <QApplication>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

namespace lumaro::test {
namespace {

using monitoring::FrmChart;
using platform::ChartControl;

std::vector<double> shownValues(const ChartControl &chart)
{
    std::vector<double> values;
    for (int r = 1; r <= chart.rowCount(); ++r)
        values.push_back(chart.data(r, 1));
    return values;
}

TEST(ChartWindowTest, FillDrawsTheValuesOnAnAxisFromZeroToTheirLargestMaximum)
{
    struct Case {
        std::vector<double> values;
        std::int16_t type;
        double top;
    };
    const Case cases[] = {
        {{0, 0, 0}, 3, 1},
        {{12.3, 45.6}, 1, 51},
        {{7}, 3, 8},
        {{-4, 2}, 1, 3},
        {{3e9}, 3, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case &c : cases) {
        FrmChart window;
        window.fill(c.values, static_cast<int>(c.values.size()), c.type, QStringLiteral("发电量(KWh)"));
        EXPECT_EQ(window.Text1->text(), QString::fromUtf8("发电量(KWh)"));
        EXPECT_EQ(window.MSChart1->chartType(), c.type);
        EXPECT_EQ(window.MSChart1->columnCount(), 1);
        EXPECT_EQ(shownValues(*window.MSChart1), c.values);
        EXPECT_FALSE(window.MSChart1->valueAxis().automatic);
        EXPECT_EQ(window.MSChart1->valueAxis().minimum, 0);
        EXPECT_EQ(window.MSChart1->valueAxis().maximum, c.top) << c.values.front();
        EXPECT_FALSE(window.MSChart1->showLegend());
        EXPECT_EQ(window.MSChart1->chart()->series().size(), 1) << "drawn at once";
    }
}

TEST(ChartWindowTest, ACountBeyondTheValuesAndValuesThatAreNoNumbers)
{
    FrmChart window;
    const std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(), 5, 9};
    window.fill(values, 2, 3, QString());
    EXPECT_EQ(shownValues(*window.MSChart1), (std::vector<double>{0, 5}));
    EXPECT_EQ(window.MSChart1->valueAxis().maximum, 6);
    window.fill(values, 10, 3, QString());
    EXPECT_EQ(window.MSChart1->rowCount(), 3);
}

TEST(ChartWindowTest, EveryCallShowsAFreshModalWindowWithOnlyItsOwnData)
{
    struct Seen {
        QString caption, title;
        std::vector<double> values;
        bool modal = false;
        bool bars = false;
    };
    std::vector<Seen> seen;
    const auto inspectAndClose = [&seen] {
        auto *window = qobject_cast<FrmChart *>(QApplication::activeModalWidget());
        if (!window)
            return false;
        window->MSChart1->redraw();
        // With LUMARO_SHOT_DIR set, for a person to look at, the window is saved there.
        if (const QString folder = qEnvironmentVariable("LUMARO_SHOT_DIR"); !folder.isEmpty())
            window->grab().save(folder + QStringLiteral("/chart-%1.png").arg(seen.size() + 1));
        seen.push_back({window->windowTitle(), window->Text1->text(), shownValues(*window->MSChart1),
                        window->isModal(), qobject_cast<QBarSeries *>(window->MSChart1->chart()->series().first()) != nullptr});
        window->close();
        return true;
    };
    const auto closeWhenShown = [&] {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, inspectAndClose] {
            if (inspectAndClose())
                poll->deleteLater();
        });
        poll->start(20);
    };

    closeWhenShown();
    const std::vector<double> first = {0.95, 1.2, 0.87, 1.43, 1.1, 0.62, 1.31};
    FrmChart::showChart(first, 7, 1, QString::fromUtf8("发电量(KWh)"));
    closeWhenShown();
    const std::vector<double> second = {12.3, 45.6};
    FrmChart::showChart(second, 2, 3, QStringLiteral("second"));

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, QString::fromUtf8("图标"));
    EXPECT_TRUE(seen[0].modal);
    EXPECT_TRUE(seen[0].bars);
    EXPECT_EQ(seen[0].values, first);
    EXPECT_EQ(seen[1].title, QStringLiteral("second"));
    EXPECT_EQ(seen[1].values, second) << "nothing of the first chart remains";
    EXPECT_FALSE(seen[1].bars);

    // Nothing to draw: no window at all.
    FrmChart::showChart({}, 0, 3, QStringLiteral("none"));
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ChartWindowTest, TheChartKeepsItsOffsetsAsEqualMarginsUnderTheTitle)
{
    // The chart opens 120 twips from the left and the top and keeps those offsets as
    // its margins on all four sides; the title box, 60 twips from the top and 375
    // twips high, spans the window over the chart's top edge and stays visible.
    const int margin = platform::twipsToPixels(120);
    FrmChart window;
    window.show();
    QRect last;
    for (const QSize size : {QSize(600, 400), QSize(900, 700), QSize(12, 12)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        spin(10);
        const QRect chart = window.MSChart1->geometry();
        EXPECT_EQ(chart.topLeft(), QPoint(margin, margin));
        if (size.width() <= 2 * margin) {
            EXPECT_EQ(chart.size(), last.size()) << "too small: the chart keeps its last size";
            continue;
        }
        EXPECT_EQ(window.width() - 1 - chart.right(), margin);
        EXPECT_EQ(window.height() - 1 - chart.bottom(), margin);
        EXPECT_EQ(window.Text1->geometry(), QRect(0, platform::twipsToPixels(60), window.width(), platform::twipsToPixels(375)));
        QWidget *onTop = window.childAt(window.Text1->geometry().center());
        EXPECT_TRUE(onTop == window.Text1 || window.Text1->isAncestorOf(onTop)) << "the title box lies above the chart";
        last = chart;
    }
}

// The title box keeps its place over the chart's top edge, but the chart draws its plot
// below the box: its frame and its highest value label (the axis maximum) lie under no
// part of the title, whatever the window's size, for a line or bar chart, with or without
// a title. The rest of the chart is the plot's, as before.
TEST(ChartWindowTest, TheTitleBoxCoversNoPartOfThePlot)
{
    struct Case {
        std::int16_t type;
        const char *title;
        QSize size;  // the window's, or none for the size it opens with
    };
    const Case cases[] = {
        {ChartControl::kLine2d, "发电量(KWh)", {}},
        {ChartControl::kBar2d, "发电量(KWh)", {}},
        {ChartControl::kLine2d, "", {}},
        {ChartControl::kBar2d, "", {}},
        {ChartControl::kLine2d, "最大充电电流(A)", {400, 260}},
        {ChartControl::kBar2d, "最大充电电流(A)", {1200, 900}},
    };
    const std::vector<double> values = {1, 5, 9, 3};
    const int margin = platform::twipsToPixels(120);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type == ChartControl::kBar2d ? "bar" : "line");
        SCOPED_TRACE(c.size.width());
        std::optional<ChartWindowGeometry> seen;
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [&seen, poll, size = c.size] {
            auto *window = qobject_cast<FrmChart *>(QApplication::activeModalWidget());
            if (!window)
                return;
            if (size.isValid())
                window->resize(size);
            seen = measureChartWindow(*window);
            window->close();
            poll->deleteLater();
        });
        poll->start(20);
        FrmChart::showChart(values, 4, c.type, QString::fromUtf8(c.title));

        ASSERT_TRUE(seen);
        expectPlotBelowTitle(*seen);
        // The boxes keep their places: the title over the chart's top edge, the chart
        // with equal margins.
        EXPECT_EQ(seen->title.top(), platform::twipsToPixels(60));
        EXPECT_EQ(seen->title.height(), platform::twipsToPixels(375));
        EXPECT_EQ(seen->chart.topLeft(), QPoint(margin, margin));
        EXPECT_LT(seen->chart.top(), seen->title.bottom());
    }
}

}  // namespace
}  // namespace lumaro::test
