#pragma once

#include "report/SlotReading.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <memory>

namespace lumaro::report {

// The slots of a statement as PostgreSQL's own parser (libpg_query, the PostgreSQL 15
// grammar) reads it: each bare placeholder stands in the statement as an identifier of its
// own, and the parse tree says where it stands (PgSlotWalk).
class PgReading : public SlotReading {
public:
    // nullptr when the parser cannot read the statement with its placeholders so written
    // (a placeholder standing for a keyword, newer syntax, a NUL character).
    static std::unique_ptr<PgReading> read(QStringView sql, const QList<SqlPiece> &pieces);

    NameSlot slotAt(qsizetype offset) const override;
    // The statement made is parsed again: it must hold as many statements as the template,
    // and every node that starts inside a placed value must be a name of its slot (column
    // references, one table, sort items) or a literal.
    bool keepsPlacedText(const MadeStatement &made) const override;
    bool postgresComparesAt(qsizetype) const override { return false; }

private:
    PgReading() = default;

    QHash<qsizetype, NameSlot> m_slots;
    qsizetype m_statements = 0;
};

}  // namespace lumaro::report
