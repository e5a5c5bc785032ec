#pragma once

#include "report/SlotReading.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <memory>

namespace lumaro::report {

// The slots of a statement as PostgreSQL's own parser (libpg_query, the PostgreSQL 15
// grammar) reads it: each bare placeholder stands in the statement as an identifier of its
// own (glued to the name characters around it, if any), and the parse tree says where it
// stands (PgSlotWalk).
class PgReading : public SlotReading {
public:
    // nullptr when the parser cannot read the statement with its placeholders so written
    // (a placeholder standing for a keyword, newer syntax, a NUL character, a name holding
    // a placeholder longer than the 63 bytes the parser keeps).
    static std::unique_ptr<PgReading> read(QStringView sql, const QList<SqlPiece> &pieces);

    NameSlot slotAt(qsizetype offset) const override;
    // The statement made is parsed again and walked by the same rule (PgSlotWalk): it must
    // hold as many statements as the template, every node that starts inside a placed value
    // must be a literal or a name the walk meets in a place of the value's slot (at most one
    // table in a table slot), and each item of a list of columns or sort items must start a
    // node of its own (a keyword starts none).
    bool keepsPlacedText(const MadeStatement &made) const override;
    bool postgresComparesAt(qsizetype) const override { return false; }
    bool readsKeywords() const override { return true; }

private:
    PgReading() = default;

    QHash<qsizetype, NameSlot> m_slots;
    qsizetype m_statements = 0;
};

}  // namespace lumaro::report
