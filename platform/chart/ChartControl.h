#pragma once

#include "platform/chart/ChartData.h"

#include <QWidget>

class QChart;
class QChartView;

namespace lumaro::platform {

// The chart control of the windows over Qt Charts: a 2-D line chart (type 3) or bar
// chart (type 1) of a table of values, one series per column and one point per row
// (both counted from 1), with a value axis and a legend of the column labels.
//
// The windows change it cell by cell. Every change is only noted; the chart is drawn
// once when control returns to the event loop (or at redraw()), so an update that
// rewrites ninety cells draws once, not ninety times.
class ChartControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBar2d = 1;
    static constexpr int kLine2d = 3;

    explicit ChartControl(QWidget *parent = nullptr);

    // Other types draw as a line chart.
    int chartType() const { return m_type; }
    void setChartType(int type);

    int rowCount() const { return m_data.rowCount(); }
    void setRowCount(int rows);
    int columnCount() const { return m_data.columnCount(); }
    void setColumnCount(int columns);
    double data(int row, int column) const { return m_data.data(row, column); }
    void setData(int row, int column, double value);
    QString rowLabel(int row) const { return m_data.rowLabel(row); }
    void setRowLabel(int row, const QString &label);
    QString columnLabel(int column) const { return m_data.columnLabel(column); }
    void setColumnLabel(int column, const QString &label);
    const ChartData &table() const { return m_data; }

    bool showLegend() const { return m_showLegend; }
    void setShowLegend(bool show);

    const ValueAxis &valueAxis() const { return m_axis; }
    void setAxisAutomatic(bool automatic);
    void setAxisMinimum(double minimum);
    void setAxisMaximum(double maximum);
    void setAxisMinorDivision(int division);

    // How many pixels at the control's top another widget covers (a title box laid over
    // it): the plot, its frame and its labels start below them.
    void setCoveredTop(int pixels);

    // Draws the pending changes now.
    void redraw();
    // How often the chart has been drawn.
    int redrawCount() const { return m_redraws; }
    // What is drawn (the series and axes of the last drawing).
    QChart *chart() const;

private:
    void changed();
    void drawLines();
    void drawBars();

    ChartData m_data;
    ValueAxis m_axis;
    int m_type = kLine2d;
    bool m_showLegend = false;
    bool m_pending = false;
    int m_redraws = 0;
    QChartView *m_view = nullptr;
};

}  // namespace lumaro::platform
