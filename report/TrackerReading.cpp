/*
 * Builds clause trackers over a statement's pieces and answers which slot a placeholder offset
 * stands in. With the server unknown, it also lexes the text as PostgreSQL and MySQL, and a slot
 * counts only where every reading agrees.
 */
#include "report/TrackerReading.h"

namespace lumaro::report {

TrackerReading::TrackerReading(QStringView sql, const QList<SqlPiece> &pieces, SqlReading reading)
    : m_main(sql, pieces, reading.server == SqlServer::SqlServer || reading.server == SqlServer::Unknown)
{
    if (reading.server == SqlServer::Unknown) {
        m_postgresPieces = lexSql(sql, {SqlServer::PostgreSQL, reading.backslashes});
        m_postgres.emplace(sql, m_postgresPieces);
        m_mysql.emplace(sql, lexSql(sql, {SqlServer::MySQL, reading.backslashes, QuoteReading::Text}));
    }
}

NameSlot TrackerReading::slotAt(qsizetype offset) const
{
    const NameSlot slot = m_main.slotAt(offset);
    // Any disagreement falls back to None, the value slot, whichever tracker differs.
    if (m_postgres && m_postgres->slotAt(offset) != slot)
        return NameSlot::None;
    if (m_mysql && m_mysql->slotAt(offset) != slot)
        return NameSlot::None;
    return slot;
}

bool TrackerReading::postgresComparesAt(qsizetype offset) const
{
    if (!m_postgres)
        return false;
    // An offset outside a code piece, such as in a literal or a comment, never compares; neither
    // does one outside every piece.
    for (const SqlPiece &p : m_postgresPieces)
        if (offset >= p.start && offset < p.start + p.length)
            return p.kind == SqlPieceKind::Code && m_postgres->comparedAt(offset);
    return false;
}

}  // namespace lumaro::report
