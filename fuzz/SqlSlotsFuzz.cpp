// The clause tracker held against PostgreSQL's own parser: for every statement the parser
// reads with its placeholders in place, a placeholder that the tracker puts in a name slot
// must be in one for the parser too, and where the parser asks for one table the tracker may
// not take a list.

#include "fuzz/FuzzInput.h"
#include "report/PgReading.h"
#include "report/SqlClauseTracker.h"
#include "report/SqlTemplate.h"

using namespace lumaro;
using namespace lumaro::report;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const BackslashReading backslashes = in.flag() ? BackslashReading::Escape : BackslashReading::Plain;
    const QString sql = QString::fromUtf8(in.restText());
    const QList<SqlPiece> pieces = lexSql(sql, {SqlServer::PostgreSQL, backslashes});
    const std::unique_ptr<PgReading> parser = PgReading::read(sql, pieces);
    if (!parser)
        return 0;
    const SqlClauseTracker tracker(sql, pieces);
    for (const SqlPiece &p : pieces) {
        if (p.kind != SqlPieceKind::Code)
            continue;
        for (qsizetype i = p.start; i < p.start + p.length;) {
            const QStringView three = QStringView(sql).mid(i, qMin<qsizetype>(3, p.start + p.length - i));
            if (three != u"{1}" && three != u"{2}") {
                ++i;
                continue;
            }
            const NameSlot ours = tracker.slotAt(i), theirs = parser->slotAt(i);
            check(ours == NameSlot::None || theirs != NameSlot::None,
                  "the tracker finds a name slot where PostgreSQL's parser reads a value");
            check(theirs != NameSlot::Table || ours == NameSlot::None || ours == NameSlot::Table,
                  "the tracker takes a list where PostgreSQL's parser reads one table");
            i += 3;
        }
    }
    return 0;
}
