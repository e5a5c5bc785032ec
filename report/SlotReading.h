#pragma once

#include "report/SqlLexer.h"
#include "report/SqlValues.h"

#include <QList>
#include <QString>

namespace lumaro::report {

// A value written into a statement as SQL text: [start, end) in the statement made, the slot
// of the placeholder it took, and where each of its items starts. A value glued to the
// template's name characters or written after a dot completes a name of the template's and
// stands for no item of its own.
struct PlacedText {
    qsizetype start = 0;
    qsizetype end = 0;
    NameSlot slot = NameSlot::None;
    QList<qsizetype> items;
    int placeholder = 0;  // 1 or 2: the placeholder whose value it is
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

    // The slot of the bare placeholder at this offset of the template. A placeholder glued to
    // name characters (log_{1}) has the slot of the name it is part of.
    virtual NameSlot slotAt(qsizetype offset) const = 0;

    // Whether the statement made still reads each value placed as SQL text as nothing but
    // names of its slot or literals. A reading that cannot tell says yes.
    virtual bool keepsPlacedText(const MadeStatement &made) const = 0;

    // With the server unknown: whether PostgreSQL reads the code at this offset as compared or
    // tested, where SQL Server reads a bracketed name.
    virtual bool postgresComparesAt(qsizetype offset) const = 0;

    // Whether the reading knows the server's own keywords (PostgreSQL's parser); else a name
    // written in may be no reserved word of any server the reading may serve.
    virtual bool readsKeywords() const = 0;
};

}  // namespace lumaro::report
