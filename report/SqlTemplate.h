#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>

namespace lumaro::report {

// The pieces of a statement as both target servers read it.
enum class SqlPieceKind {
    Code,           // everything outside the pieces below
    LineComment,    // -- up to the end of the line
    BlockComment,   // /* ... */, nested as the servers nest them
    Literal,        // '...' with '' for a quote (also after a prefix such as N)
    EscapeLiteral,  // E'...' with backslash escapes and ''
    DollarLiteral,  // $tag$...$tag$
    QuotedName,     // "..." with "" for a quote
    BracketName,    // [...] with ]] for a bracket
};

struct SqlPiece {
    SqlPieceKind kind = SqlPieceKind::Code;
    qsizetype start = 0;
    qsizetype length = 0;
    // DollarLiteral: the opening $tag$; the body lies between it and the same text again.
    QString delimiter;
};

// Splits a statement into its pieces; together they cover the text without a gap. A piece
// that is not closed runs to the end of the text.
QList<SqlPiece> lexSql(QStringView sql);

// Whether a value may go into a statement as SQL text: a list of plain items separated by
// commas, each a number, a single-quoted string without a backslash, or a name (letters of
// any script, digits, "_" and dots), a name optionally followed by ASC or DESC. Such a
// list cannot reach beyond the place it is written at.
bool isPlainList(QStringView value);

// A statement of the template with its placeholders taken out.
struct BoundStatement {
    QString sql;          // with "?" where a value is bound
    QVariantList params;  // in the order of the "?"
};

// Puts the command line's values into a statement written with "{1}" and "{2}" by the
// place each placeholder has in the statement:
// - in a comment it stays as written;
// - a literal that is exactly '{1}' becomes a bound parameter;
// - inside any other literal or quoted name the value is written in escaped for that kind
//   ('' in a literal, \\ and '' in E'', "" and ]] in names), so it stays inside it; a value
//   that cannot be escaped there (the closing $tag$ of a dollar-quoted literal, anything
//   but a name or a plain list inside [...]) throws ReportError;
// - a bare placeholder takes a plain list (isPlainList) as SQL text, so "in ({1})",
//   "top {1}", "from {1}" and "order by {2}" work; any other value is bound as one
//   parameter, a number as a number.
// A value is never searched for placeholders itself.
BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2);

}  // namespace lumaro::report
