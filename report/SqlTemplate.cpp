#include "report/SqlTemplate.h"

#include "report/PgReading.h"
#include "report/ReportError.h"
#include "report/SqlBinder.h"
#include "report/TrackerReading.h"

#include <memory>

namespace lumaro::report {
namespace {

// On PostgreSQL the server's own parser reads the slots; where it cannot read the statement,
// and on every other server, the clause tracker does.
std::unique_ptr<SlotReading> slotReadingFor(QStringView sql, const QList<SqlPiece> &pieces, SqlReading reading)
{
    if (reading.server == SqlServer::PostgreSQL)
        if (std::unique_ptr<PgReading> parsed = PgReading::read(sql, pieces))
            return parsed;
    return std::make_unique<TrackerReading>(sql, pieces, reading);
}

}  // namespace

BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2, SqlReading reading)
{
    if (reading.server == SqlServer::SqlServer)
        reading.backslashes = BackslashReading::Plain;
    // On MySQL a statement of the text may change the sql_mode for those after it.
    reading = readingOfStatements(sql, reading);
    const QList<SqlPiece> pieces = lexSql(sql, reading);
    const std::unique_ptr<SlotReading> slotReading = slotReadingFor(sql, pieces, reading);
    // PostgreSQL's parser reads its own keywords; the clause tracker knows no server's
    // grammar, so a name it places may be no reserved word of either server.
    const SqlServer keywords = slotReading->readsKeywords() ? reading.server : SqlServer::Unknown;
    StatementBinder b(sql, value1, value2, reading, *slotReading, keywords);
    for (const SqlPiece &p : pieces)
        b.piece(p);
    b.keepsItsPieces();
    if (!slotReading->keepsPlacedText(b.made))
        throw ReportError(5, QStringLiteral("A value placed into the statement would be read as more than names "
                                            "of its place and literals"));
    return {b.made.sql, b.params};
}

}  // namespace lumaro::report
