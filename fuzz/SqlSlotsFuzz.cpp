// The clause tracker held against PostgreSQL's own parser, both ways: for every statement
// the parser reads with its placeholders in place, a placeholder that the tracker puts in a
// name slot must be in one for the parser too, and where the parser asks for one table the
// tracker may not take a list; and a placeholder the parser puts in a name slot must be in
// one for the tracker too, but for the differences accepted below. A statement with a
// placeholder written against a wide blank, which the report refuses, is not compared.

#include "fuzz/FuzzInput.h"
#include "report/PgReading.h"
#include "report/SqlClauseTracker.h"
#include "report/SqlKeywords.h"
#include "report/SqlLexer.h"

#include <algorithm>
#include <optional>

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

// The statement's code as the parser's tokens, comments left out.
struct Token {
    enum Kind { Word, Operator, Open, Close, Comma, Placeholder, Literal, Other } kind;
    QStringView text;
};

QList<Token> tokensOf(const QString &sql, const QList<SqlPiece> &pieces)
{
    QList<Token> tokens;
    for (const SqlPiece &p : pieces) {
        if (p.kind == SqlPieceKind::LineComment || p.kind == SqlPieceKind::BlockComment)
            continue;
        if (p.kind != SqlPieceKind::Code) {
            tokens.append({Token::Literal, QStringView(sql).mid(p.start, p.length)});
            continue;
        }
        const qsizetype end = p.start + p.length;
        for (qsizetype i = p.start; i < end;) {
            const QChar c = sql.at(i);
            qsizetype j = i + 1;
            Token::Kind kind = Token::Other;
            const QStringView three = QStringView(sql).mid(i, qMin<qsizetype>(3, end - i));
            if (c.isSpace()) {
                ++i;
                continue;
            } else if (three == u"{1}" || three == u"{2}" || isSqlWordChar(c)) {
                // A word, or a placeholder with the word characters and placeholders glued to it.
                const auto placeholderAt = [&](qsizetype at) {
                    const QStringView p3 = QStringView(sql).mid(at, qMin<qsizetype>(3, end - at));
                    return p3 == u"{1}" || p3 == u"{2}";
                };
                bool placeholder = false;
                for (j = i; j < end;) {
                    if (placeholderAt(j)) {
                        placeholder = true;
                        j += 3;
                    } else if (isSqlWordChar(sql.at(j))) {
                        ++j;
                    } else {
                        break;
                    }
                }
                kind = placeholder ? Token::Placeholder : Token::Word;
            } else if (isOperatorChar(c)) {
                kind = Token::Operator;
                while (j < end && isOperatorChar(sql.at(j)))
                    ++j;
            } else if (c == u'(' || c == u')' || c == u',') {
                kind = c == u'(' ? Token::Open : c == u')' ? Token::Close : Token::Comma;
            }
            tokens.append({kind, QStringView(sql).mid(i, j - i)});
            i = j;
        }
    }
    return tokens;
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The operator that an operator run starts with, as PostgreSQL reads it: a run without any of
// ~!@#%^&|`? ends before its trailing signs (=-1 is "=" and "-1").
QStringView leadingOperator(QStringView run)
{
    if (std::any_of(run.begin(), run.end(), [](QChar c) { return QStringView(u"~!@#%^&|`?").contains(c); }))
        return run;
    while (run.size() > 1 && (run.back() == u'+' || run.back() == u'-'))
        run.chop(1);
    return run;
}

// Whether the code holds an operator of PostgreSQL's own, which it groups with "||" left to
// right at one precedence (1|2||x, @x||y, a ?b || c), or a NOT inside arithmetic (x + not y).
bool hasOwnOperator(const QList<Token> &tokens)
{
    static const QStringList common = {u"+"_qs, u"-"_qs, u"*"_qs, u"/"_qs, u"%"_qs, u"^"_qs, u"||"_qs, u"::"_qs,
                                       u"="_qs, u"<"_qs, u">"_qs, u"<="_qs, u">="_qs, u"<>"_qs, u"!="_qs};
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens.at(k);
        if (t.kind == Token::Operator) {
            const QStringView op = leadingOperator(t.text);
            if (!isSignRun(op) && !common.contains(op.toString()))
                return true;
        }
        if (isWord(t, "not") && k > 0 && tokens.at(k - 1).kind == Token::Operator)
            return true;
    }
    return false;
}

// Words the tracker reads as starting a clause of no name slot, or as comparing.
bool trackerKeyword(QStringView word)
{
    static const char *const words[] = {"rows", "range", "groups", "values", "set", "for", "table", "over",
                                        "fetch", "offset", "limit", "using", "returning", "output", "into"};
    return isReservedWord(word, SqlServer::SqlServer) ||
           std::any_of(std::begin(words), std::end(words),
                       [&](const char *w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; });
}

// Whether a word the tracker takes for a keyword stands where PostgreSQL reads a column or
// an alias without AS: between items (select rows, x; select a + values * 2) or ending one
// (select x all, select (x) is).
bool hasKeywordAsName(const QList<Token> &tokens)
{
    for (qsizetype k = 1; k < tokens.size(); ++k) {
        const Token &t = tokens.at(k);
        if (t.kind != Token::Word || !trackerKeyword(t.text) || isWord(t, "select"))
            continue;
        const Token::Kind prev = tokens.at(k - 1).kind;
        const bool itemBefore =
            prev == Token::Placeholder || prev == Token::Word || prev == Token::Close || prev == Token::Literal;
        const bool itemPlace = prev == Token::Comma || prev == Token::Operator || prev == Token::Open ||
                               isWord(tokens.at(k - 1), "select") ||
                               isWord(tokens.at(k - 1), "by");
        const Token::Kind next = k + 1 < tokens.size() ? tokens.at(k + 1).kind : Token::Comma;
        const bool itemEnds = next == Token::Comma || next == Token::Close ||
                              (k + 1 < tokens.size() && tokens.at(k + 1).text == u";");
        // The word as an item with a placeholder for its alias, with or without AS (select rows {1}).
        const bool aliasAfter = next == Token::Placeholder ||
                                (k + 2 < tokens.size() && isWord(tokens.at(k + 1), "as") &&
                                 tokens.at(k + 2).kind == Token::Placeholder);
        // The word as the qualifier of a name (select rows.{1}).
        const bool qualifier = k + 1 < tokens.size() && tokens.at(k + 1).text == u".";
        if ((itemBefore && itemEnds) || (itemPlace && (itemEnds || next == Token::Operator || aliasAfter)) ||
            qualifier)
            return true;
    }
    return false;
}

// Whether a table in FROM or JOIN takes an alias with a list of column aliases (from t x(a))
// or follows the "*" that takes a table's children (from a, t *x): the tracker reads a
// function or a product there.
bool hasTableAliasOfPostgres(const QList<Token> &tokens)
{
    bool inFrom = false;
    int depth = 0, fromDepth = 0;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens.at(k);
        depth += t.kind == Token::Open ? 1 : t.kind == Token::Close ? -1 : 0;
        if (t.kind == Token::Word) {
            if (isWord(t, "from") || isWord(t, "join")) {
                inFrom = true;
                fromDepth = depth;
            }
            else if (isWord(t, "where") || isWord(t, "group") || isWord(t, "order") || isWord(t, "having") ||
                     isWord(t, "select") || isWord(t, "on"))
                inFrom = false;
        }
        if (!inFrom || k < 2)
            continue;
        const Token &before = tokens.at(k - 2), &table = tokens.at(k - 1);
        const bool tableStarts = isWord(before, "from") || isWord(before, "join") || before.kind == Token::Comma;
        // A "*" between names in FROM itself (not in a function's arguments there).
        if ((t.kind == Token::Placeholder || t.kind == Token::Word) && table.kind == Token::Operator &&
            table.text == u"*" && (before.kind == Token::Word || before.kind == Token::Placeholder) &&
            depth == fromDepth)
            return true;
        // The alias, a placeholder or a name glued to one, after the table's name.
        const bool afterName = table.kind == Token::Word && !isWord(table, "from") && !isWord(table, "join");
        if ((tableStarts || before.kind == Token::Word) && afterName && t.kind == Token::Placeholder &&
            k + 1 < tokens.size() && tokens.at(k + 1).kind == Token::Open)
            return true;
    }
    return false;
}

// Whether a test stands inside arithmetic (a in (b) - x) or an item that holds a test takes an
// alias without AS (select a = b x): the tracker takes the whole item as tested, PostgreSQL
// reads the names beside the test, and the alias, as names.
bool hasTestBesideItsItem(const QList<Token> &tokens)
{
    static const QStringList comparisons = {u"="_qs, u"<"_qs, u">"_qs, u"<="_qs, u">="_qs, u"<>"_qs, u"!="_qs};
    bool itemTested = false;
    int depth = 0;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens.at(k);
        if (t.kind == Token::Open)
            ++depth;
        if (t.kind == Token::Close) {
            --depth;
            // The list after IN, with an operator after it.
            qsizetype o = k, d = 0;
            for (; o >= 0; --o) {
                d += tokens.at(o).kind == Token::Close ? 1 : tokens.at(o).kind == Token::Open ? -1 : 0;
                if (d == 0)
                    break;
            }
            if (o > 0 && isWord(tokens.at(o - 1), "in") && k + 1 < tokens.size() &&
                tokens.at(k + 1).kind == Token::Operator)
                return true;
        }
        static const char *const clauseWords[] = {"select", "from", "where", "group", "order", "by", "having",
                                                  "limit", "offset", "on", "and", "or", "when", "then", "else",
                                                  "join", "union", "returning", "set", "values"};
        if ((t.kind == Token::Comma && depth == 0) ||
            std::any_of(std::begin(clauseWords), std::end(clauseWords), [&](const char *w) { return isWord(t, w); }))
            itemTested = false;
        if ((t.kind == Token::Operator && comparisons.contains(leadingOperator(t.text).toString())) || isWord(t, "in") ||
            isWord(t, "is") || isWord(t, "like"))
            itemTested = true;
        // An alias after a subscript (select a[1] x), which the tracker takes for no item's end.
        if (t.kind == Token::Placeholder && k > 0 && tokens.at(k - 1).text == u"]")
            return true;
        if (itemTested && t.kind == Token::Placeholder && k > 0) {
            const Token &prev = tokens.at(k - 1);
            if (prev.kind == Token::Literal || prev.kind == Token::Close ||
                (prev.kind == Token::Word && !isReservedWord(prev.text, SqlServer::SqlServer)))
                return true;
        }
    }
    return false;
}

// Whether a blank above 0x7F (U+2000, U+3000) is written against a placeholder of the code,
// or past the name characters written against it: PostgreSQL reads it as part of the name, the
// tracker as a blank, so that their words end at other places. The report refuses such a
// placeholder on every reading, and so the whole statement.
bool placeholderTouchesWideBlank(const QString &sql, const QList<SqlPiece> &pieces)
{
    for (const SqlPiece &p : pieces) {
        if (p.kind != SqlPieceKind::Code)
            continue;
        for (qsizetype at = p.start; at + 3 <= p.start + p.length; ++at) {
            const QStringView three = QStringView(sql).mid(at, 3);
            if ((three == u"{1}" || three == u"{2}") && wideBlankInNameAt(sql, at) >= 0)
                return true;
        }
    }
    return false;
}

// Whether a blank above 0x7F stands against a word or placeholder in the code: PostgreSQL
// reads it as part of that name (x　from is one name), the tracker ends the word there, as
// SQL Server does, and so may read a keyword that PostgreSQL does not.
bool hasWideBlankInName(const QString &sql, const QList<SqlPiece> &pieces)
{
    for (const SqlPiece &p : pieces) {
        if (p.kind != SqlPieceKind::Code)
            continue;
        for (qsizetype i = p.start; i < p.start + p.length; ++i) {
            if (!isWideBlank(sql.at(i)))
                continue;
            const auto nameChar = [&](qsizetype j) {
                return j >= p.start && j < p.start + p.length && (isSqlWordChar(sql.at(j)) || sql.at(j) == u'{' ||
                                                                  sql.at(j) == u'}');
            };
            if (nameChar(i - 1) || nameChar(i + 1))
                return true;
        }
    }
    return false;
}

// Whether the placeholder at `at` stands between "[" and "]" in the code: a subscript for
// PostgreSQL, which reads its names as values, and a bracketed name for SQL Server.
bool inBrackets(const QString &sql, const QList<SqlPiece> &pieces, qsizetype at)
{
    // The code before it, over comments between (a[1 /* x */ + {1}]).
    int open = 0;
    for (const SqlPiece &p : pieces) {
        if (p.kind != SqlPieceKind::Code || p.start >= at)
            continue;
        for (qsizetype i = p.start; i < qMin(at, p.start + p.length); ++i)
            open += sql.at(i) == u'[' ? 1 : sql.at(i) == u']' && open > 0 ? -1 : 0;
    }
    return open > 0;
}

// Whether a test or a slice's ":" stands inside a subscript's brackets (x[a = b], x[1:2]):
// PostgreSQL reads the subscript's value, the tracker, which reads brackets as SQL Server's
// names or as code, takes the whole item as tested.
bool hasTestInSubscript(const QList<Token> &tokens)
{
    static const QStringList arithmetic = {u"+"_qs, u"-"_qs, u"*"_qs, u"/"_qs, u"%"_qs, u"^"_qs, u"||"_qs,
                                           u"::"_qs};
    int depth = 0;
    for (const Token &t : tokens) {
        depth += t.text == u"[" ? 1 : t.text == u"]" && depth > 0 ? -1 : 0;
        if (depth == 0)
            continue;
        if (t.text == u":")
            return true;
        if (t.kind == Token::Operator && !isSignRun(leadingOperator(t.text)) &&
            !arithmetic.contains(leadingOperator(t.text).toString()))
            return true;
        if (t.kind == Token::Word && (isWord(t, "in") || isWord(t, "is") || isWord(t, "like") || isWord(t, "and") ||
                                      isWord(t, "or") || isWord(t, "not") || isWord(t, "between")))
            return true;
    }
    return false;
}

// Whether the placeholder at `at` is part of a name written after "]" and a dot (x[1].{1},
// [a].b.{1}): PostgreSQL reads a field of a subscripted value, which it takes for no item of
// a list, SQL Server a bracketed name that the name qualifies.
bool afterBrackets(const QString &sql, qsizetype at)
{
    qsizetype b = at;
    for (;;) {
        qsizetype blanks = b;
        while (blanks > 0 && sql.at(blanks - 1).isSpace())
            --blanks;
        const bool dotAround = (b < sql.size() && sql.at(b) == u'.') || (blanks > 0 && sql.at(blanks - 1) == u'.');
        if (blanks < b && dotAround)
            b = blanks;
        else if (b > 0 && (isSqlWordChar(sql.at(b - 1)) || sql.at(b - 1) == u'.'))
            --b;
        else if (b >= 3 && (sql.mid(b - 3, 3) == u"{1}" || sql.mid(b - 3, 3) == u"{2}"))
            b -= 3;
        else
            break;
    }
    return b > 0 && sql.at(b - 1) == u']';
}

// Places the parser reads as asking for a name where the tracker binds the value, accepted:
// - a type named before a literal or parameter ({1} '2026-01-01', {1}.k 'x', {1}(2) $1), a
//   comment between them or not: the parser reads a typed literal, whose type the tracker
//   does not tell from a value; bound, the value makes a statement the server refuses, and
//   no name goes in where none was asked for.
// - a statement with an operator of PostgreSQL's own (kwh + @x, 1|2||x) or a NOT inside
//   arithmetic: the tracker takes every such operator as a test of its whole item, where
//   PostgreSQL groups it by its precedence and leaves other names items; the tracker binds,
//   which sends no name where none was asked for.
// - a blank above 0x7F against a name: PostgreSQL reads it as part of the name, the tracker
//   ends the word there and may read a keyword (x　from) where PostgreSQL reads a name.
// - a table's alias with column aliases, or after the "*" of a table's children (from t x(a),
//   from t *x): the tracker reads a function or a product.
// - a test inside arithmetic (a in (b) - x) or inside a subscript (a[b = c] * x, a[1:2] * x),
//   or an alias without AS of an item that holds a test (select a = b x) or ends in a subscript
//   (select a[1] x): the tracker takes the whole item as tested, or the alias for part of it.
// - an alias after a word that SQL Server reserves and PostgreSQL does not (select by x{1}),
//   and a word the tracker reads as a keyword where PostgreSQL reads a column or an alias
//   without AS (select rows, {1}; select {1} all), also a column before a placeholder that
//   PostgreSQL takes as its alias (select rows {1}, select values as {1}) and the qualifier of
//   a name (select rows.{1}): the tracker, which reads for both servers, takes the word for a
//   keyword and binds.
bool acceptedDifference(const QString &sql, const QList<SqlPiece> &pieces, qsizetype at)
{
    if (hasWideBlankInName(sql, pieces))
        return true;
    const QList<Token> tokens = tokensOf(sql, pieces);
    if (hasOwnOperator(tokens) || hasKeywordAsName(tokens) || hasTableAliasOfPostgres(tokens) ||
        hasTestBesideItsItem(tokens) || hasTestInSubscript(tokens))
        return true;
    // The start of the (glued) name, over the placeholders glued before it.
    qsizetype b = at;
    while (b > 0 && (isSqlWordChar(sql.at(b - 1)) ||
                     (b >= 3 && (sql.mid(b - 3, 3) == u"{1}" || sql.mid(b - 3, 3) == u"{2}"))))
        b -= isSqlWordChar(sql.at(b - 1)) ? 1 : 3;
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
    const auto pieceKindAt = [&](qsizetype i) {
        const SqlPiece *p = pieceAt(pieces, i);
        return p ? std::optional(p->kind) : std::nullopt;
    };
    const auto isComment = [](std::optional<SqlPieceKind> k) {
        return k == SqlPieceKind::LineComment || k == SqlPieceKind::BlockComment;
    };
    const auto skipBlanks = [&] {
        while (end < sql.size()) {
            if (isComment(pieceKindAt(end)))
                end += pieceAt(pieces, end)->length;
            else if (sql.at(end).isSpace())
                ++end;
            else
                break;
        }
    };
    for (;;) {
        skipBlanks();
        if (end >= sql.size())
            break;
        if (const std::optional<SqlPieceKind> kind = pieceKindAt(end); kind && *kind != SqlPieceKind::Code) {
            // A quoted part of the qualified name (x."y").
            if (*kind != SqlPieceKind::QuotedName || end == 0 || sql.at(end - 1) != u'.')
                break;
            end += pieceAt(pieces, end)->length;
            continue;
        }
        // A parameter ($1) after the name is no part of it.
        if (end + 1 < sql.size() && sql.at(end) == u'$' && sql.at(end + 1).isDigit())
            break;
        if (sql.mid(end, 3) == u"{1}" || sql.mid(end, 3) == u"{2}")
            end += 3;
        else if (isSqlWordChar(sql.at(end)) || sql.at(end) == u'.')
            ++end;
        else
            break;
    }
    // The type's modifiers in parentheses.
    if (end < sql.size() && sql.at(end) == u'(') {
        int depth = 0;
        do {
            if (const SqlPiece *p = pieceAt(pieces, end); p && p->kind != SqlPieceKind::Code) {
                end += p->length;  // a literal modifier: its parentheses are text
                continue;
            }
            depth += sql.at(end) == u'(' ? 1 : sql.at(end) == u')' ? -1 : 0;
            ++end;
        } while (end < sql.size() && depth > 0);
        skipBlanks();
    }
    // A parameter ($1) stands where the literal would.
    if (end + 1 < sql.size() && sql.at(end) == u'$' && sql.at(end + 1).isDigit())
        return true;
    const std::optional<SqlPieceKind> next = pieceKindAt(end);
    return next && *next != SqlPieceKind::Code && !isComment(next) && *next != SqlPieceKind::QuotedName;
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
    // A statement with a placeholder beside a wide blank is refused on every reading.
    if (placeholderTouchesWideBlank(sql, pieces))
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
            // Accepted: in brackets, or in a name after "]" and a dot, the tracker may write in a
            // name, of letters, digits and "_" only (one name after a dot), where the parser
            // reads a value; the PostgreSQL reading itself binds there.
            check(ours == NameSlot::None || theirs != NameSlot::None || inBrackets(sql, pieces, i) ||
                      afterBrackets(sql, i),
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
