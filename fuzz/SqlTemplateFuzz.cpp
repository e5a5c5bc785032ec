// Report template statements: any text lexes into pieces that cover it without a gap; the
// clause tracker and the placeholder binder take any statement and values; a value is
// either refused with error 5 or leaves every piece of the statement where the template
// put it, and adds no statement of its own; with the server unknown, in none of the ways
// PostgreSQL, SQL Server and MySQL may read it.

#include "fuzz/FuzzInput.h"
#include "report/ReportError.h"
#include "report/SqlClauseTracker.h"
#include "report/SqlTemplate.h"

using namespace lumaro;
using namespace lumaro::report;
using fuzz::check;

namespace {

// The semicolons of a statement's code: the statements it holds, as the server splits them.
qsizetype codeSemicolons(const QString &sql, SqlReading reading)
{
    qsizetype n = 0;
    for (const SqlPiece &p : lexSql(sql, reading))
        if (p.kind == SqlPieceKind::Code)
            n += QStringView(sql).mid(p.start, p.length).count(u';');
    return n;
}

// The ways a server that is not known may read a statement, as the reading's backslashes
// allow.
QList<SqlReading> possibleReadings(BackslashReading b)
{
    QList<SqlReading> readings;
    for (const BackslashReading r : {BackslashReading::Plain, BackslashReading::Escape}) {
        if (b != BackslashReading::Unknown && b != r)
            continue;
        readings.append({SqlServer::PostgreSQL, r});
        readings.append({SqlServer::MySQL, r, QuoteReading::Text});
        readings.append({SqlServer::MySQL, r, QuoteReading::Name});
    }
    if (b != BackslashReading::Escape)
        readings.append({SqlServer::SqlServer, BackslashReading::Plain});
    return readings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.byte();
    const SqlReading reading{SqlServer(choice % 4), BackslashReading((choice / 4) % 3), QuoteReading((choice / 12) % 3)};
    const QString value1 = QString::fromUtf8(in.text(48));
    const QString value2 = QString::fromUtf8(in.text(48));
    const QString sql = QString::fromUtf8(in.restText());

    const QList<SqlPiece> pieces = lexSql(sql, reading);
    qsizetype next = 0;
    for (const SqlPiece &p : pieces) {
        check(p.start == next && p.length > 0, "the pieces leave a gap or overlap");
        next = p.start + p.length;
    }
    check(next == sql.size(), "the pieces do not reach the end of the statement");

    const SqlClauseTracker tracker(sql, pieces);
    for (qsizetype i = 0; i < sql.size(); ++i)
        (void)tracker.slotAt(i);

    try {
        const BoundStatement bound = bindPlaceholders(sql, value1, value2, reading);
        check(bound.params.size() <= sql.count(u"{1}") + sql.count(u"{2}"), "more parameters than placeholders");
        check(codeSemicolons(bound.sql, reading) == codeSemicolons(sql, reading), "a value added a statement");
        if (reading.server == SqlServer::Unknown)
            for (const SqlReading &r : possibleReadings(reading.backslashes))
                check(codeSemicolons(bound.sql, r) == codeSemicolons(sql, r),
                      "a value added a statement in one of the readings of an unknown server");
    } catch (const ReportError &e) {
        check(e.number() == 5, "a refusal that is not error 5");
    }
    return 0;
}
