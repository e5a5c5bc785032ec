/*
 * Draws a ChartData table with Qt Charts. Every setter updates m_data, m_axis or a flag and calls
 * changed(), which queues a single redraw() on the event loop through m_pending. redraw() clears
 * the chart's series and axes and rebuilds them: drawBars() for kBar2d, drawLines() for any other
 * type. Both take their value axis from makeValueAxis() and ShownRange().
 */
#include "platform/chart/ChartControl.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace lumaro::platform {
namespace {

// A tick step of 1, 2 or 5 times a power of ten that gives about five steps.
double TickStep(double span)
{
    // Example: a span of 37 gives rough 7.4 and power 1; 7.4 exceeds 5, so the step is 10. A span
    // of 100 gives rough 20, power 10 and step 20. ShownRange keeps the span above 0, so log10
    // gets a positive value.
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (rough <= factor * power)
            return factor * power;
    return 10 * power;
}

QValueAxis *makeValueAxis(const ValueAxis &axis, const ChartData &data)
{
    const AxisRange range = ShownRange(axis, data);
    auto *y = new QValueAxis;
    y->setRange(range.low, range.high);
    y->setTickType(QValueAxis::TicksDynamic);
    // Anchoring at the low end starts the ticks at the axis's bottom. A minor division of 4 gives
    // 3 minor ticks; 1 or less gives none.
    y->setTickAnchor(range.low);
    y->setTickInterval(TickStep(range.high - range.low));
    y->setMinorTickCount(std::max(0, axis.minorDivision - 1));
    y->setLabelFormat(QStringLiteral("%g"));
    return y;
}

// The space the chart keeps free around its plot, labels and legend.
constexpr int kChartMargin = 4;

bool noRowLabels(const ChartData &data)
{
    for (int r = 1; r <= data.rowCount(); ++r)
        if (!data.rowLabel(r).isEmpty())
            return false;
    return true;
}

}  // namespace

ChartControl::ChartControl(QWidget *parent) : QWidget(parent)
{
    m_view = new QChartView(new QChart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->chart()->setMargins(QMargins(kChartMargin, kChartMargin, kChartMargin, kChartMargin));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Queues the first drawing, so a new control shows its one-cell table once the event loop
    // runs.
    changed();
}

QChart *ChartControl::chart() const
{
    return m_view->chart();
}

void ChartControl::changed()
{
    if (m_pending)
        return;
    m_pending = true;
    // With this as context, the queued call is dropped if the control is destroyed first.
    QTimer::singleShot(0, this, &ChartControl::redraw);
}

void ChartControl::setChartType(int type)
{
    m_type = type;
    changed();
}

void ChartControl::setRowCount(int rows)
{
    m_data.setRowCount(rows);
    changed();
}

void ChartControl::setColumnCount(int columns)
{
    m_data.setColumnCount(columns);
    changed();
}

void ChartControl::setData(int row, int column, double value)
{
    // A write outside the table changes nothing and queues no drawing.
    if (m_data.setData(row, column, value))
        changed();
}

void ChartControl::setRowLabel(int row, const QString &label)
{
    if (m_data.setRowLabel(row, label))
        changed();
}

void ChartControl::setColumnLabel(int column, const QString &label)
{
    if (m_data.setColumnLabel(column, label))
        changed();
}

void ChartControl::setShowLegend(bool show)
{
    m_showLegend = show;
    changed();
}

void ChartControl::setAxisAutomatic(bool automatic)
{
    m_axis.automatic = automatic;
    changed();
}

void ChartControl::setAxisMinimum(double minimum)
{
    m_axis.minimum = minimum;
    changed();
}

void ChartControl::setAxisMaximum(double maximum)
{
    m_axis.maximum = maximum;
    changed();
}

void ChartControl::setAxisMinorDivision(int division)
{
    m_axis.minorDivision = division;
    changed();
}

void ChartControl::setCoveredTop(int pixels)
{
    // The chart lays its axes out inside its margins, the value axis's top label included,
    // so a wider top margin moves all of the plot out from under the cover.
    const int top = kChartMargin + std::max(0, pixels);
    m_view->chart()->setMargins(QMargins(kChartMargin, top, kChartMargin, kChartMargin));
}

void ChartControl::redraw()
{
    // When redraw() was called explicitly, the pending changes are already drawn and the queued
    // call that follows does nothing.
    if (!m_pending)
        return;
    m_pending = false;
    QChart *chart = m_view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis), delete axis;
    if (m_type == kBar2d)
        drawBars();
    else
        drawLines();
    chart->legend()->setVisible(m_showLegend);
    chart->legend()->setAlignment(Qt::AlignRight);
    ++m_redraws;
}

void ChartControl::drawLines()
{
    QChart *chart = m_view->chart();
    auto *x = new QValueAxis;
    // One point still needs an axis of some width; it sits in the middle.
    x->setRange(m_data.rowCount() > 1 ? 1 : 0, m_data.rowCount() > 1 ? m_data.rowCount() : 2);
    x->setLabelFormat(QStringLiteral("%d"));
    // Row numbers show only when some row has a label; a tick count of 2 marks just the two ends.
    x->setLabelsVisible(!noRowLabels(m_data));
    x->setTickCount(2);
    QValueAxis *y = makeValueAxis(m_axis, m_data);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (int c = 1; c <= m_data.columnCount(); ++c) {
        auto *series = new QLineSeries;
        series->setName(m_data.columnLabel(c));
        QList<QPointF> points;
        points.reserve(m_data.rowCount());
        for (int r = 1; r <= m_data.rowCount(); ++r)
            points.append(QPointF(m_data.rowCount() > 1 ? r : 1, m_data.data(r, c)));
        series->replace(points);
        // A single point draws no line, so it is marked.
        series->setPointsVisible(m_data.rowCount() == 1);
        // The series must be in the chart before attachAxis binds it to the axes added above.
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

void ChartControl::drawBars()
{
    QChart *chart = m_view->chart();
    auto *series = new QBarSeries;
    for (int c = 1; c <= m_data.columnCount(); ++c) {
        auto *set = new QBarSet(m_data.columnLabel(c));
        QList<qreal> values;
        values.reserve(m_data.rowCount());
        for (int r = 1; r <= m_data.rowCount(); ++r)
            values.append(m_data.data(r, c));
        set->append(values);
        series->append(set);
    }
    // The category axis wants distinct names; empty labels show no text.
    auto *x = new QBarCategoryAxis;
    QStringList categories;
    for (int r = 1; r <= m_data.rowCount(); ++r)
        categories << (m_data.rowLabel(r).isEmpty() ? QString::number(r) : m_data.rowLabel(r));
    x->append(categories);
    x->setLabelsVisible(!noRowLabels(m_data));
    QValueAxis *y = makeValueAxis(m_axis, m_data);
    chart->addSeries(series);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

}  // namespace lumaro::platform
