#pragma once

#include "controls/reports/tabulo/WorkbookSheet.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <optional>

namespace lumaro::tabulo {

// The fill's way with failures: every step runs on its own; a failing step is recorded (a
// later failure replaces an earlier one), its remaining work is skipped and the fill goes
// on with the next step.
class FailureLog {
public:
    // Runs the step; false when it failed.
    template <typename F>
    bool step(F &&f)
    {
        try {
            f();
            return true;
        } catch (const std::exception &e) {
            m_last = QString::fromUtf8(e.what());
            if (m_last->isEmpty())
                m_last = QStringLiteral("Unknown error");
            return false;
        }
    }
    void record(const QString &description) { m_last = description; }
    const std::optional<QString> &last() const { return m_last; }

private:
    std::optional<QString> m_last;
};

// The rectangle a fill scans, rows and columns from 1, bounds included.
struct FillArea {
    int firstRow = 1;
    int firstColumn = 1;
    int lastRow = 0;
    int lastColumn = 0;
};

// The cells a fill has written into a workbook. A value from the database that happens to
// look like a directive is data: the cells listed here are never read as directives again,
// by the same fill or a later one over the same workbook.
class FilledCells {
public:
    void add(int row, int column) { m_cells.insert(key(row, column)); }
    void remove(int row, int column) { m_cells.remove(key(row, column)); }
    bool contains(int row, int column) const { return m_cells.contains(key(row, column)); }
    void clear() { m_cells.clear(); }

private:
    static qint64 key(int row, int column) { return (qint64(row) << 32) | quint32(column); }
    QSet<qint64> m_cells;
};

// Fills the single-record directives "inf:", "infh:" and "pic:" of the rectangle from the
// recordset (reached through its members by name); pictures come from the picture folder.
void fillRecordDirectives(WorkbookSheet &sheet, QObject *recordset, const QString &picturesPath,
                          const FillArea &area, FilledCells &filled, FailureLog &failures);

// Fills every "infr:" cell of the rectangle and the cells below it with the field of every
// record, one column write per directive.
void fillListDirectives(WorkbookSheet &sheet, QObject *recordset, const FillArea &area, FilledCells &filled,
                        FailureLog &failures);

}  // namespace lumaro::tabulo
