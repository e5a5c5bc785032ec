// The clause tracker held against PostgreSQL's own parser, both ways: for every statement
// the parser reads with its placeholders in place, a placeholder that the tracker puts in a
// name slot must be in one for the parser too, and where the parser asks for one table the
// tracker may not take a list; and a placeholder the parser puts in a name slot must be in
// one for the tracker too, but for the differences accepted below.

#include "fuzz/FuzzInput.h"
#include "report/PgReading.h"
#include "report/SqlClauseTracker.h"
#include "report/SqlKeywords.h"
#include "report/SqlLexer.h"

#include <algorithm>

using namespace lumaro;
using namespace lumaro::report;
using fuzz::check;

namespace {

// The piece that starts at this offset, or nullptr.
const SqlPiece *pieceAt(const QList<SqlPiece> &pieces, qsizetype offset)
{
    for (const SqlPiece &p : pieces)
        if (p.start == offset)
            return &p;
    return nullptr;
}

bool isOperatorChar(QChar c)
{
    return QStringView(u"+-*/<>=~!@#%^&|`?").contains(c);
}

// Whether the statement's code holds a prefix operator of its own (a + @b, x * ~y): an
// operator that is no sign and follows another operator, "(" or ",".
bool hasPrefixOperator(const QString &sql, const QList<SqlPiece> &pieces)
{
    for (const SqlPiece &p : pieces) {
        if (p.kind != SqlPieceKind::Code)
            continue;
        QChar last = u'(';
        for (qsizetype i = p.start; i < p.start + p.length;) {
            const QChar c = sql.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            if (!isOperatorChar(c)) {
                last = c;
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < p.start + p.length && isOperatorChar(sql.at(j)))
                ++j;
            if (!isSignRun(QStringView(sql).mid(i, j - i)) && (isOperatorChar(last) || last == u'(' || last == u','))
                return true;
            last = sql.at(j - 1);
            i = j;
        }
    }
    return false;
}

// Places the parser reads as asking for a name where the tracker binds the value, accepted:
// - a type named before a literal or parameter ({1} '2026-01-01', {1}.k 'x', {1}(2) $1): the
//   parser reads a typed literal, whose type the tracker does not tell from a value; bound,
//   the value makes a statement the server refuses, and no name goes in where none was asked
//   for.
// - a name in an item that holds a prefix operator of its own (kwh + @x): the tracker takes
//   the whole item as tested, where PostgreSQL, binding the prefix operator tighter, leaves
//   the names before it items; the tracker binds, which sends no name where none was asked for.
// - an alias after a word that SQL Server reserves and PostgreSQL does not (select by x{1}):
//   the tracker, which reads for both servers, takes the word for a keyword and binds.
bool acceptedDifference(const QString &sql, const QList<SqlPiece> &pieces, qsizetype at)
{
    if (hasPrefixOperator(sql, pieces))
        return true;
    qsizetype b = at;
    while (b > 0 && isSqlWordChar(sql.at(b - 1)))
        --b;
    while (b > 0 && sql.at(b - 1).isSpace())
        --b;
    qsizetype w = b;
    while (w > 0 && isSqlWordChar(sql.at(w - 1)))
        --w;
    const QStringView before = QStringView(sql).mid(w, b - w);
    if (isReservedWord(before, SqlServer::SqlServer) && !isReservedWord(before, SqlServer::PostgreSQL))
        return true;
    qsizetype end = at + 3;
    // The rest of the (qualified) name: PostgreSQL takes blanks around its dots.
    // A literal may start inside what reads as a name here ({1}e'' holds the literal e'').
    const auto literalAt = [&](qsizetype i) {
        const SqlPiece *p = pieceAt(pieces, i);
        return p && p->kind != SqlPieceKind::Code;
    };
    while (end < sql.size() && !literalAt(end) &&
           (isSqlWordChar(sql.at(end)) || sql.at(end) == u'.' || sql.at(end).isSpace() ||
            (sql.mid(end, 3) == u"{1}" || sql.mid(end, 3) == u"{2}"))) {
        end += sql.at(end) == u'{' ? 3 : 1;
    }
    // The type's modifiers in parentheses.
    if (end < sql.size() && sql.at(end) == u'(') {
        int depth = 0;
        do {
            depth += sql.at(end) == u'(' ? 1 : sql.at(end) == u')' ? -1 : 0;
            ++end;
        } while (end < sql.size() && depth > 0);
        while (end < sql.size() && sql.at(end).isSpace())
            ++end;
    }
    // A parameter ($1) stands where the literal would.
    if (end + 1 < sql.size() && sql.at(end) == u'$' && sql.at(end + 1).isDigit())
        return true;
    const SqlPiece *next = pieceAt(pieces, end);
    return next && next->kind != SqlPieceKind::Code && next->kind != SqlPieceKind::LineComment &&
           next->kind != SqlPieceKind::BlockComment && next->kind != SqlPieceKind::QuotedName;
}

}  // namespace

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
            check(theirs == NameSlot::None || ours != NameSlot::None || acceptedDifference(sql, pieces, i),
                  "PostgreSQL's parser reads a name where the tracker binds a value");
            i += 3;
        }
    }
    return 0;
}
