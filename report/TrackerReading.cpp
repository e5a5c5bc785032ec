#include "report/TrackerReading.h"

namespace lumaro::report {

TrackerReading::TrackerReading(QStringView sql, const QList<SqlPiece> &pieces, SqlReading reading)
    : m_main(sql, pieces, reading.server != SqlServer::PostgreSQL)
{
    if (reading.server == SqlServer::Unknown) {
        m_postgresPieces = lexSql(sql, {SqlServer::PostgreSQL, reading.backslashes});
        m_postgres.emplace(sql, m_postgresPieces);
    }
}

NameSlot TrackerReading::slotAt(qsizetype offset) const
{
    const NameSlot slot = m_main.slotAt(offset);
    return !m_postgres || m_postgres->slotAt(offset) == slot ? slot : NameSlot::None;
}

bool TrackerReading::postgresComparesAt(qsizetype offset) const
{
    if (!m_postgres)
        return false;
    for (const SqlPiece &p : m_postgresPieces)
        if (offset >= p.start && offset < p.start + p.length)
            return p.kind == SqlPieceKind::Code && m_postgres->comparedAt(offset);
    return false;
}

}  // namespace lumaro::report
