#pragma once

#include "report/SlotReading.h"
#include "report/SqlClauseTracker.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace lumaro::report {

// The slots of a statement as the clause tracker finds them for the reading's server; with
// the server unknown, a slot only where the tracker finds the same one in the readings of the
// text as SQL Server (with PostgreSQL's literals), PostgreSQL and MySQL read it.
class TrackerReading : public SlotReading {
public:
    TrackerReading(QStringView sql, const QList<SqlPiece> &pieces, SqlReading reading);

    NameSlot slotAt(qsizetype offset) const override;
    // The tracker reads no statement made: the value checks alone hold the placed text.
    bool keepsPlacedText(const MadeStatement &) const override { return true; }
    bool postgresComparesAt(qsizetype offset) const override;
    bool readsKeywords() const override { return false; }

private:
    SqlClauseTracker m_main;
    QList<SqlPiece> m_postgresPieces;
    std::optional<SqlClauseTracker> m_postgres;
    std::optional<SqlClauseTracker> m_mysql;
};

}  // namespace lumaro::report
