#pragma once

#include "controls/reports/tabulo/WorkbookSheet.h"

#include <QObject>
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

// Fills the single-record directives "inf:", "infh:" and "pic:" of the rectangle from the
// recordset (reached through its members by name); pictures come from the picture folder.
void fillRecordDirectives(WorkbookSheet &sheet, QObject *recordset, const QString &picturesPath,
                          const FillArea &area, FailureLog &failures);

// Fills every "infr:" cell of the rectangle and the cells below it with the field of every
// record, one column write per directive. A cell written by the fill is never read as a
// directive afterwards.
void fillListDirectives(WorkbookSheet &sheet, QObject *recordset, const FillArea &area, FailureLog &failures);

}  // namespace lumaro::tabulo
