#pragma once

#include <QString>
#include <vector>

namespace lumaro::platform {

// What a chart shows, without any drawing: a table of values with rows (the points,
// counted from 1) and columns (the series, counted from 1), a label per row and per
// column, and the value axis. Cells outside the table read 0 and ignore writes.
class ChartData {
public:
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // Growing keeps the values that remain and adds zero cells; shrinking drops the
    // last rows or columns. Counts below 1 count as 1, as the chart always keeps a cell.
    void setRowCount(int rows);
    void setColumnCount(int columns);

    double data(int row, int column) const;
    bool setData(int row, int column, double value);
    QString rowLabel(int row) const;
    bool setRowLabel(int row, const QString &label);
    // The series name shown in the legend; "C1", "C2", ... until one is set.
    QString columnLabel(int column) const;
    bool setColumnLabel(int column, const QString &label);

    bool hasCell(int row, int column) const;

private:
    void reshape(int rows, int columns);

    int m_rows = 1;
    int m_columns = 1;
    std::vector<double> m_values = std::vector<double>(1, 0.0);  // row-major
    std::vector<QString> m_rowLabels = std::vector<QString>(1);
    std::vector<QString> m_columnLabels = std::vector<QString>(1);
};

// The value axis: automatic scaling fits the values; without it the axis runs from
// minimum to maximum, with minorDivision minor steps between major ticks.
struct ValueAxis {
    bool automatic = true;
    double minimum = 0;
    double maximum = 100;
    int minorDivision = 1;
};

// The range the axis shows for the values of a table: the set range without automatic
// scaling (a maximum not above the minimum gives a range one unit high, so nothing is
// drawn on a flat line), otherwise 0 or the smallest value up to the largest.
struct AxisRange {
    double low = 0;
    double high = 1;
};
AxisRange ShownRange(const ValueAxis &axis, const ChartData &data);

}  // namespace lumaro::platform
