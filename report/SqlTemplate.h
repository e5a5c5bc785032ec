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

// How the server reads a backslash inside an ordinary '...' literal.
enum class BackslashReading {
    Unknown,  // not known: either way may hold
    Plain,    // an ordinary character (SQL Server; PostgreSQL with standard_conforming_strings on)
    Escape,   // it escapes the next character (PostgreSQL with standard_conforming_strings off)
};

struct SqlPiece {
    SqlPieceKind kind = SqlPieceKind::Code;
    qsizetype start = 0;
    qsizetype length = 0;
    // DollarLiteral: the opening $tag$; the body lies between it and the same text again.
    QString delimiter;
    // False for a piece that runs to the end of the text without its closing mark.
    bool closed = true;
    // The servers read the text after this piece differently: a [bracketed name] whose
    // inside, read as PostgreSQL reads it (an array or a subscript), leaves a literal, name
    // or comment open at the "]"; or, with the backslash reading unknown, a literal holding
    // a backslash.
    bool readingsPart = false;
};

// Splits a statement into its pieces as the servers Report talks to read it; together they
// cover the text without a gap. A piece that is not closed runs to the end of the text.
// Where PostgreSQL and SQL Server read a piece differently, the piece is the one that
// holds a placeholder most exposed: "[" opens SQL Server's bracketed name, whose strict
// rule then applies, and a piece after which the readings part says so.
QList<SqlPiece> lexSql(QStringView sql, BackslashReading backslashes = BackslashReading::Unknown);

// A character that continues a name or keyword as the servers read it: letters, digits,
// "_", "$" and every character above 0x7F.
bool isSqlWordChar(QChar c);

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
//   ('' in a literal, \\ and '' in E'' and in a literal whose backslashes escape, "" in
//   names), so it stays inside it;
// - a bare placeholder takes a plain list (isPlainList) as SQL text, so "in ({1})",
//   "top {1}", "from {1}" and "order by {2}" work; where it is an operand of a comparison
//   or another operator ("id = {1}", "like {1}", "in ({1})", "between {1} and {2}",
//   "where {1}") only numbers and quoted texts go in as text, and a value naming anything
//   is bound; any other value is bound as one parameter, a number as a number.
// A value that cannot stay data where it stands throws ReportError 5: the closing $tag$ of
// a dollar-quoted literal; anything but letters, digits, "_" and blanks inside [...]; a
// backslash in a '...' literal while the backslash reading is unknown; any value after a
// piece at which the servers' readings part.
// A value is never searched for placeholders itself.
BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2,
                                BackslashReading backslashes = BackslashReading::Unknown);

}  // namespace lumaro::report
