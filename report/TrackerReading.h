#pragma once

#include "report/SlotReading.h"
#include "report/SqlClauseTracker.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace lumaro::report {

// The slots of a statement as the clause tracker finds them for the reading's server; with
// the server unknown, a slot only where the tracker finds the same one in both servers'
// readings of the text.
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
};

}  // namespace lumaro::report
