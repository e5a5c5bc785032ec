#include "report/SqlLexer.h"

#include <algorithm>

namespace lumaro::report {

bool wordBefore(QStringView sql, qsizetype i)
{
    return i > 0 && isSqlWordChar(sql.at(i - 1));
}

// Whether the letter at i, which may open an E'...' or U&'...' literal, is glued to a word
// or a placeholder. The name or number a placeholder stands for is glued to the letter, so
// that for the server "{1}e'x'" is a word and a literal, never an escape literal.
bool gluedLetter(QStringView sql, qsizetype i)
{
    return wordBefore(sql, i) || (i >= 3 && (sql.mid(i - 3, 3) == u"{1}" || sql.mid(i - 3, 3) == u"{2}"));
}

std::optional<qsizetype> quotedEnd(QStringView sql, qsizetype from, QChar close, bool backslashEscapes)
{
    qsizetype i = from;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (backslashEscapes && c == u'\\') {
            i += 2;
        } else if (c == close) {
            if (i + 1 < sql.size() && sql.at(i + 1) == close)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

bool isSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

bool isWideBlank(QChar c)
{
    return c.unicode() > 0x7F && c.isSpace();
}

qsizetype wideBlankInNameAt(QStringView sql, qsizetype at)
{
    const auto placeholderAt = [&](qsizetype i) {
        return i >= 0 && (sql.mid(i, 3) == u"{1}" || sql.mid(i, 3) == u"{2}");
    };
    // Blanks next to a dot: PostgreSQL takes them inside a qualified name.
    const auto plainBlank = [&](qsizetype i) { return sql.at(i).isSpace() && !isWideBlank(sql.at(i)); };
    qsizetype b = at;
    for (;;) {
        qsizetype blanks = b;
        while (blanks > 0 && plainBlank(blanks - 1))
            --blanks;
        if (b > 0 && (isSqlWordChar(sql.at(b - 1)) || sql.at(b - 1) == u'.'))
            --b;
        else if (placeholderAt(b - 3))
            b -= 3;
        else if (blanks < b && ((b < sql.size() && sql.at(b) == u'.') || (blanks > 0 && sql.at(blanks - 1) == u'.')))
            b = blanks;
        else
            break;
    }
    qsizetype e = at + 3;
    for (;;) {
        qsizetype blanks = e;
        while (blanks < sql.size() && plainBlank(blanks))
            ++blanks;
        if (e < sql.size() && (isSqlWordChar(sql.at(e)) || sql.at(e) == u'.'))
            ++e;
        else if (placeholderAt(e))
            e += 3;
        else if (blanks > e && ((e > 0 && sql.at(e - 1) == u'.') || (blanks < sql.size() && sql.at(blanks) == u'.')))
            e = blanks;
        else
            break;
    }
    for (qsizetype i = b; i < e; ++i)
        if (isWideBlank(sql.at(i)))
            return i;
    return -1;
}

namespace {

std::optional<qsizetype> blockCommentEnd(QStringView sql, qsizetype from)
{
    int depth = 1;
    qsizetype i = from;
    while (i < sql.size()) {
        if (sql.mid(i, 2) == u"/*") {
            ++depth;
            i += 2;
        } else if (sql.mid(i, 2) == u"*/") {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// A letter of a dollar tag as PostgreSQL reads it: an ASCII letter, "_", or any character
// above 0x7F (the server reads every byte above 0x7F as a letter); digits after the first.
bool isTagChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u >= 0x80 ||
           (!first && u >= u'0' && u <= u'9');
}

// The $tag$ opening a dollar-quoted literal at i, or an empty text ($1 is a parameter).
QString dollarTag(QStringView sql, qsizetype i)
{
    if (sql.at(i) != u'$' || wordBefore(sql, i))
        return {};
    qsizetype j = i + 1;
    while (j < sql.size() && isTagChar(sql.at(j), j == i + 1))
        ++j;
    if (j < sql.size() && sql.at(j) == u'$')
        return sql.mid(i, j - i + 1).toString();
    return {};
}

// The escape character of the U&'...' literal that ends just before `after`: the one a
// following UESCAPE 'c' names, else a backslash.
QString unicodeEscapeAfter(QStringView sql, qsizetype after)
{
    qsizetype i = after;
    const auto blanks = [&] {
        while (i < sql.size() && sql.at(i).isSpace())
            ++i;
    };
    blanks();
    if (sql.mid(i, 7).compare(u"UESCAPE", Qt::CaseInsensitive) != 0 ||
        (i + 7 < sql.size() && isSqlWordChar(sql.at(i + 7))))
        return QStringLiteral("\\");
    i += 7;
    blanks();
    if (sql.mid(i, 1) == u"'" && sql.mid(i + 2, 1) == u"'" && sql.at(i + 1) != u'\'')
        return sql.mid(i + 1, 1).toString();
    return QStringLiteral("\\");
}

struct LexOptions {
    BackslashReading backslashes = BackslashReading::Unknown;
    bool brackets = true;  // "[" opens a bracketed name (SQL Server); false: code (PostgreSQL)
    bool postgres = true;  // $tag$, E'...' and U&'...' literals
    bool strict = true;    // the server unknown: mark where PostgreSQL and SQL Server part
    bool mysql = false;    // MySQL's reading: none of the above
    QuoteReading quotes = QuoteReading::Unknown;  // MySQL's "..."
};

LexOptions optionsFor(SqlReading reading)
{
    switch (reading.server) {
    case SqlServer::SqlServer:
        return {BackslashReading::Plain, true, false, false};
    case SqlServer::PostgreSQL:
        return {reading.backslashes, false, true, false};
    case SqlServer::MySQL:
        return {reading.backslashes, false, false, false, true, reading.doubleQuotes};
    case SqlServer::Unknown:
        break;
    }
    return {reading.backslashes, true, true, true};
}

QList<SqlPiece> lex(QStringView sql, LexOptions options);

// Whether PostgreSQL, which reads no bracketed names, is left inside a literal, name or
// comment at the closing "]" of the bracketed name [inside].
bool leavesPieceOpen(QStringView inside, BackslashReading backslashes)
{
    const QList<SqlPiece> pieces = lex(inside, {backslashes, false, true, false});
    return !pieces.isEmpty() && !pieces.last().closed;
}

// Whether MySQL reads "--" at i as a comment: a blank or control character, or the end of
// the text, follows it.
bool mysqlDashComment(QStringView sql, qsizetype i)
{
    if (sql.mid(i, 2) != u"--")
        return false;
    return i + 2 >= sql.size() || sql.at(i + 2).unicode() <= 0x20 || sql.at(i + 2).unicode() == 0x7F;
}

// The mark that opens a comment MySQL or MariaDB runs as code: "/*!" or "/*M!" and the
// version digits after it; 0 where none stands at i.
qsizetype mysqlCodeCommentMark(QStringView sql, qsizetype i)
{
    qsizetype j = 0;
    if (sql.mid(i, 3) == u"/*!")
        j = i + 3;
    else if (sql.mid(i, 4) == u"/*M!")
        j = i + 4;
    else
        return 0;
    while (j < sql.size() && sql.at(j) >= u'0' && sql.at(j) <= u'9')
        ++j;
    return j - i;
}

// The piece starting at i as MySQL reads it, or nullopt when i is ordinary code. insideCode:
// a /*!...*/ comment is open, whose "*/" ends it.
std::optional<SqlPiece> mysqlPieceAt(QStringView sql, qsizetype i, LexOptions options, bool &insideCode)
{
    const QChar c = sql.at(i);
    const auto piece = [&](SqlPieceKind kind, std::optional<qsizetype> end) {
        return SqlPiece{kind, i, end.value_or(sql.size()) - i, {}, end.has_value(), false};
    };
    const bool escapes = options.backslashes != BackslashReading::Plain;
    if (c == u'#' || mysqlDashComment(sql, i)) {
        // To the end of the line; a carriage return ends none.
        const qsizetype eol = sql.indexOf(u'\n', i);
        return piece(SqlPieceKind::LineComment, eol < 0 ? std::nullopt : std::optional(eol));
    }
    if (insideCode && sql.mid(i, 2) == u"*/") {
        insideCode = false;
        return piece(SqlPieceKind::BlockComment, i + 2);
    }
    // Inside an open one another mark opens none of its own: it is a mark again, and the
    // first "*/" ends the code.
    if (const qsizetype mark = mysqlCodeCommentMark(sql, i); mark > 0) {
        insideCode = true;
        SqlPiece p = piece(SqlPieceKind::BlockComment, i + mark);
        // A version after the mark runs the code only on a server of that version or later, and
        // MySQL reads /*M!...*/ as a comment: where what the comment holds reads as other than
        // code, the text after it is read differently by the servers that take it as a comment.
        const bool versioned = sql.at(i + 2) == u'M' || sql.at(i + mark - 1).isDigit();
        if (versioned) {
            const qsizetype close = sql.indexOf(u"*/", i + mark);
            const QStringView inside = sql.mid(i + mark, (close < 0 ? sql.size() : close) - i - mark);
            const QList<SqlPiece> pieces = lex(inside, options);
            p.readingsPart = std::any_of(pieces.begin(), pieces.end(),
                                         [](const SqlPiece &q) { return q.kind != SqlPieceKind::Code; });
        }
        return p;
    }
    if (sql.mid(i, 2) == u"/*") {
        // No nesting: the first "*/" ends it.
        const qsizetype end = sql.indexOf(u"*/", i + 2);
        return piece(SqlPieceKind::BlockComment, end < 0 ? std::nullopt : std::optional(end + 2));
    }
    if (c == u'\'' || (c == u'"' && options.quotes != QuoteReading::Name)) {
        SqlPiece p = piece(SqlPieceKind::Literal, quotedEnd(sql, i + 1, c, escapes));
        p.delimiter = QString(c);
        // With the backslash reading or the reading of "..." unknown, a piece holding a
        // backslash may end elsewhere for the server.
        const bool unsure = options.backslashes == BackslashReading::Unknown ||
                            (c == u'"' && options.quotes == QuoteReading::Unknown);
        p.readingsPart = unsure && sql.mid(i, p.length).contains(u'\\');
        return p;
    }
    if (c == u'"')
        return piece(SqlPieceKind::QuotedName, quotedEnd(sql, i + 1, u'"', false));
    if (c == u'`')
        return piece(SqlPieceKind::BackquoteName, quotedEnd(sql, i + 1, u'`', false));
    return std::nullopt;
}

// The piece starting at i, or nullopt when i is ordinary code.
std::optional<SqlPiece> pieceAt(QStringView sql, qsizetype i, LexOptions options)
{
    const QChar c = sql.at(i);
    const QStringView two = sql.mid(i, 2);
    const auto piece = [&](SqlPieceKind kind, std::optional<qsizetype> end) {
        return SqlPiece{kind, i, end.value_or(sql.size()) - i, {}, end.has_value(), false};
    };
    if (two == u"--") {
        // PostgreSQL ends a line comment at a carriage return as well as at a line feed.
        qsizetype eol = i + 2;
        while (eol < sql.size() && sql.at(eol) != u'\n' && sql.at(eol) != u'\r')
            ++eol;
        return piece(SqlPieceKind::LineComment, eol < sql.size() ? std::optional(eol) : std::nullopt);
    }
    if (two == u"/*")
        return piece(SqlPieceKind::BlockComment, blockCommentEnd(sql, i + 2));
    if (options.postgres && (c == u'E' || c == u'e') && i + 1 < sql.size() && sql.at(i + 1) == u'\'' &&
        !gluedLetter(sql, i)) {
        SqlPiece p = piece(SqlPieceKind::EscapeLiteral, quotedEnd(sql, i + 2, u'\'', true));
        // SQL Server reads an ordinary literal after a name E: it ends at the first lone quote.
        p.readingsPart = options.strict && sql.mid(i, p.length).contains(u'\\');
        return p;
    }
    if (options.postgres && (c == u'U' || c == u'u') && sql.mid(i + 1, 2) == u"&'" && !gluedLetter(sql, i)) {
        // Backslashes take no quote apart in a U&'...' literal: only '' stands for a quote.
        SqlPiece p = piece(SqlPieceKind::UnicodeLiteral, quotedEnd(sql, i + 3, u'\'', false));
        p.delimiter = p.closed ? unicodeEscapeAfter(sql, i + p.length) : QStringLiteral("\\");
        return p;
    }
    if (c == u'\'') {
        SqlPiece p = piece(SqlPieceKind::Literal,
                           quotedEnd(sql, i + 1, u'\'', options.backslashes == BackslashReading::Escape));
        p.delimiter = QStringLiteral("'");
        // Read with plain backslashes, a literal holding one may end elsewhere for the server.
        p.readingsPart = options.backslashes == BackslashReading::Unknown && sql.mid(i, p.length).contains(u'\\');
        return p;
    }
    if (c == u'"')
        return piece(SqlPieceKind::QuotedName, quotedEnd(sql, i + 1, u'"', false));
    if (c == u'[' && options.brackets) {
        SqlPiece p = piece(SqlPieceKind::BracketName, quotedEnd(sql, i + 1, u']', false));
        const qsizetype insideLength = p.length - 1 - (p.closed ? 1 : 0);
        p.readingsPart =
            options.strict && p.closed && leavesPieceOpen(sql.mid(i + 1, insideLength), options.backslashes);
        return p;
    }
    if (c == u'$' && options.postgres) {
        const QString tag = dollarTag(sql, i);
        if (tag.isEmpty())
            return std::nullopt;
        const qsizetype close = sql.indexOf(tag, i + tag.size());
        SqlPiece p = piece(SqlPieceKind::DollarLiteral, close < 0 ? std::nullopt : std::optional(close + tag.size()));
        p.delimiter = tag;
        return p;
    }
    return std::nullopt;
}

QList<SqlPiece> lex(QStringView sql, LexOptions options)
{
    QList<SqlPiece> pieces;
    qsizetype codeStart = 0;
    qsizetype i = 0;
    bool insideCode = false;
    while (i < sql.size()) {
        const std::optional<SqlPiece> piece =
            options.mysql ? mysqlPieceAt(sql, i, options, insideCode) : pieceAt(sql, i, options);
        if (!piece) {
            ++i;
            continue;
        }
        if (i > codeStart)
            pieces.append({SqlPieceKind::Code, codeStart, i - codeStart, {}, true, false});
        pieces.append(*piece);
        i = piece->start + piece->length;
        codeStart = i;
    }
    if (sql.size() > codeStart)
        pieces.append({SqlPieceKind::Code, codeStart, sql.size() - codeStart, {}, true, false});
    return pieces;
}

// How one reading takes each character of a statement: code, or which piece it lies in (the
// piece's start), or -2 where the reading does not count (inside SQL Server's bracketed name,
// which the other readings read as code). A prefix letter of a literal (E'...', U&'...') is
// code, as the readings without such literals read it.
QList<qsizetype> characterReading(QStringView sql, const QList<SqlPiece> &pieces)
{
    constexpr qsizetype code = -1, notCounted = -2;
    QList<qsizetype> reading(sql.size(), code);
    for (const SqlPiece &p : pieces) {
        if (p.kind == SqlPieceKind::Code)
            continue;
        qsizetype from = p.start;
        if (p.kind == SqlPieceKind::EscapeLiteral || p.kind == SqlPieceKind::UnicodeLiteral)
            from = sql.indexOf(u'\'', p.start);
        for (qsizetype i = from; i >= 0 && i < p.start + p.length; ++i)
            reading[i] = p.kind == SqlPieceKind::BracketName ? notCounted : from;
    }
    return reading;
}

}  // namespace

QList<SqlPiece> lexSql(QStringView sql, SqlReading reading)
{
    return lex(sql, optionsFor(reading));
}

qsizetype readingsPartAt(QStringView sql, SqlReading reading)
{
    const BackslashReading b = reading.backslashes;
    QList<LexOptions> readings;
    if (reading.server == SqlServer::MySQL) {
        // The sql_mode not known: each way it may read backslashes and "...".
        for (const QuoteReading quotes : {QuoteReading::Text, QuoteReading::Name})
            for (const BackslashReading backslashes : {BackslashReading::Escape, BackslashReading::Plain})
                if ((reading.doubleQuotes == QuoteReading::Unknown || reading.doubleQuotes == quotes) &&
                    (b == BackslashReading::Unknown || b == backslashes))
                    readings.append({backslashes, false, false, false, true, quotes});
        if (readings.size() < 2)
            return -1;
    } else if (reading.server != SqlServer::Unknown) {
        return -1;
    } else {
        // PostgreSQL; without standard_conforming_strings known, both of its readings.
        if (b != BackslashReading::Escape)
            readings.append({BackslashReading::Plain, false, true, false});
        if (b != BackslashReading::Plain)
            readings.append({BackslashReading::Escape, false, true, false});
        // SQL Server reads every backslash as an ordinary character.
        if (b != BackslashReading::Escape)
            readings.append({BackslashReading::Plain, true, false, false});
        // MySQL: "..." a text, or a name with ANSI_QUOTES; a backslash an escape, or an ordinary
        // character with NO_BACKSLASH_ESCAPES.
        for (const QuoteReading quotes : {QuoteReading::Text, QuoteReading::Name}) {
            if (b != BackslashReading::Plain)
                readings.append({BackslashReading::Escape, false, false, false, true, quotes});
            if (b != BackslashReading::Escape)
                readings.append({BackslashReading::Plain, false, false, false, true, quotes});
        }
    }
    QList<QList<qsizetype>> read;
    for (const LexOptions &o : readings)
        read.append(characterReading(sql, lex(sql, o)));
    for (qsizetype i = 0; i < sql.size(); ++i) {
        std::optional<qsizetype> first;
        for (const QList<qsizetype> &r : read) {
            if (r.at(i) == -2)
                continue;
            if (!first)
                first = r.at(i);
            else if (*first != r.at(i))
                return i;
        }
    }
    return -1;
}

SqlReading readingOfStatements(QStringView sql, SqlReading reading)
{
    if (reading.server != SqlServer::MySQL)
        return reading;
    for (const SqlPiece &p : lexSql(sql, reading)) {
        if (p.kind != SqlPieceKind::Code)
            continue;
        const qsizetype end = sql.mid(p.start, p.length).indexOf(u';');
        if (end < 0)
            continue;
        const QStringView rest = sql.mid(p.start + end);
        if (rest.contains(u"{1}") || rest.contains(u"{2}"))
            return {SqlServer::MySQL, BackslashReading::Unknown, QuoteReading::Unknown};
        break;
    }
    return reading;
}

}  // namespace lumaro::report
