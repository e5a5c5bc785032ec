/*
 * Stores the chart table row-major in one vector, with separate label vectors. Every accessor maps
 * a row and column counted from 1 to index (row-1)*m_columns+(column-1), and every resize goes
 * through reshape(), which keeps both counts at least 1.
 */
#include "platform/chart/ChartData.h"

#include <algorithm>
#include <cmath>

namespace lumaro::platform {

void ChartData::reshape(int rows, int columns)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    std::vector<double> values(static_cast<std::size_t>(rows) * columns, 0.0);
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(columns, m_columns); ++c)
            values[static_cast<std::size_t>(r) * columns + c] = m_values[static_cast<std::size_t>(r) * m_columns + c];
    m_values = std::move(values);
    // Added labels are null strings, so new columns show as C3, C4 and so on.
    m_rowLabels.resize(rows);
    m_columnLabels.resize(columns);
    m_rows = rows;
    m_columns = columns;
}

void ChartData::setRowCount(int rows)
{
    reshape(rows, m_columns);
}

void ChartData::setColumnCount(int columns)
{
    reshape(m_rows, columns);
}

bool ChartData::hasCell(int row, int column) const
{
    return row >= 1 && row <= m_rows && column >= 1 && column <= m_columns;
}

double ChartData::data(int row, int column) const
{
    return hasCell(row, column) ? m_values[static_cast<std::size_t>(row - 1) * m_columns + (column - 1)] : 0.0;
}

bool ChartData::setData(int row, int column, double value)
{
    if (!hasCell(row, column))
        return false;
    m_values[static_cast<std::size_t>(row - 1) * m_columns + (column - 1)] = value;
    return true;
}

QString ChartData::rowLabel(int row) const
{
    return row >= 1 && row <= m_rows ? m_rowLabels[row - 1] : QString();
}

bool ChartData::setRowLabel(int row, const QString &label)
{
    if (row < 1 || row > m_rows)
        return false;
    m_rowLabels[row - 1] = label;
    return true;
}

QString ChartData::columnLabel(int column) const
{
    if (column < 1 || column > m_columns)
        return QString();
    const QString &label = m_columnLabels[column - 1];
    // Only a null label falls back to its number; an empty label that was set stays empty.
    return label.isNull() ? QStringLiteral("C%1").arg(column) : label;
}

bool ChartData::setColumnLabel(int column, const QString &label)
{
    if (column < 1 || column > m_columns)
        return false;
    // A null label is stored as empty, so setting any label removes the C-number name.
    m_columnLabels[column - 1] = label.isNull() ? QStringLiteral("") : label;
    return true;
}

AxisRange ShownRange(const ValueAxis &axis, const ChartData &data)
{
    AxisRange range;
    if (!axis.automatic) {
        range.low = axis.minimum;
        range.high = axis.maximum > axis.minimum ? axis.maximum : axis.minimum + 1;
        return range;
    }
    // Starting from 0 keeps 0 on the axis. Values 5 and 8 give 0..8; values -3 and 8 give -3..8;
    // NaN and infinities are skipped; an all-zero table gives 0..1.
    double low = 0;
    double high = 0;
    for (int r = 1; r <= data.rowCount(); ++r)
        for (int c = 1; c <= data.columnCount(); ++c) {
            const double v = data.data(r, c);
            if (!std::isfinite(v))
                continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    range.low = low;
    range.high = high > low ? high : low + 1;
    return range;
}

}  // namespace lumaro::platform
