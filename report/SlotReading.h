#pragma once

#include "report/SqlTemplate.h"

#include <QList>
#include <QString>

namespace lumaro::report {

// A value written into a statement as SQL text: [start, end) in the statement made, and the
// slot of the placeholder it took.
struct PlacedText {
    qsizetype start = 0;
    qsizetype end = 0;
    NameSlot slot = NameSlot::None;
};

// The statement with its values in: where a value went as text and where a "?" was bound.
struct MadeStatement {
    QString sql;
    QList<qsizetype> parameters;  // offsets of the "?" that stand for bound values
    QList<PlacedText> placed;
};

// One way of reading a template statement for where its bare placeholders stand: the
// server's own parser (PostgreSQL) or the clause tracker.
class SlotReading {
public:
    virtual ~SlotReading() = default;

    // The slot of the bare placeholder at this offset of the template.
    virtual NameSlot slotAt(qsizetype offset) const = 0;

    // Whether the statement made still reads each value placed as SQL text as nothing but
    // names of its slot or literals. A reading that cannot tell says yes.
    virtual bool keepsPlacedText(const MadeStatement &made) const = 0;

    // With the server unknown: whether PostgreSQL reads the code at this offset as asking for
    // a value, where SQL Server reads a bracketed name.
    virtual bool postgresValueCodeAt(qsizetype offset) const = 0;
};

}  // namespace lumaro::report
