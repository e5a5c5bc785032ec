#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>

namespace lumaro::report {

// The database server a statement goes to: it decides how the statement's text is read.
enum class SqlServer {
    Unknown,     // neither of the two below, or not known: the strictest reading of both
    PostgreSQL,  // "[" is code (an array or a subscript); $tag$, E'...' and U&'...' literals
    SqlServer,   // [...] is a name; no dollar, E or U& literals; a backslash is an ordinary character
};

// The pieces of a statement as the servers read it.
enum class SqlPieceKind {
    Code,            // everything outside the pieces below
    LineComment,     // -- up to the end of the line
    BlockComment,    // /* ... */, nested as the servers nest them
    Literal,         // '...' with '' for a quote (also after a prefix such as N)
    EscapeLiteral,   // E'...' with backslash escapes and ''
    UnicodeLiteral,  // U&'...' with '' for a quote and Unicode escapes after an escape character
    DollarLiteral,   // $tag$...$tag$
    QuotedName,      // "..." with "" for a quote
    BracketName,     // [...] with ]] for a bracket
};
// How the server reads a backslash inside an ordinary '...' literal.
enum class BackslashReading {
    Unknown,  // not known: either way may hold
    Plain,    // an ordinary character (SQL Server; PostgreSQL with standard_conforming_strings on)
    Escape,   // it escapes the next character (PostgreSQL with standard_conforming_strings off)
};

// How a statement is read: by which server, and how that server reads a backslash in an
// ordinary literal (SQL Server always as an ordinary character).
struct SqlReading {
    SqlServer server = SqlServer::Unknown;
    BackslashReading backslashes = BackslashReading::Unknown;
};

// Where a bare placeholder stands (SlotReading): a place that asks for a value (None), for
// columns (Name), for one table (Table), or for sort items (Sort).
enum class NameSlot { None, Name, Sort, Table };

struct SqlPiece {
    SqlPieceKind kind = SqlPieceKind::Code;
    qsizetype start = 0;
    qsizetype length = 0;
    // DollarLiteral: the opening $tag$; the body lies between it and the same text again.
    // UnicodeLiteral: its escape character ("\\" or the one UESCAPE names after it).
    QString delimiter;
    // False for a piece that runs to the end of the text without its closing mark.
    bool closed = true;
    // The servers read the text after this piece differently: a [bracketed name] whose
    // inside, read as PostgreSQL reads it (an array or a subscript), leaves a literal, name
    // or comment open at the "]"; or, with the backslash reading unknown, a literal holding
    // a backslash.
    bool readingsPart = false;
};

// Splits a statement into its pieces as the server of the reading reads it; together they
// cover the text without a gap. A piece that is not closed runs to the end of the text.
// With the server unknown, where PostgreSQL and SQL Server read a piece differently, the
// piece is the one that holds a placeholder most exposed: "[" opens SQL Server's bracketed
// name, whose strict rule then applies, and a piece after which the readings part says so.
QList<SqlPiece> lexSql(QStringView sql, SqlReading reading = {});

// A character that continues a name or keyword as the servers read it: letters, digits,
// "_", "$" and every character above 0x7F.
bool isSqlWordChar(QChar c);

// Whether a value is a list of data only: numbers (signed too: -1, +0.5) and single-quoted
// texts without a backslash, separated by commas, with blanks or tabs around them and
// nothing else. Such a list is nothing but literals wherever it stands.
bool isDataList(QStringView value);

// Whether a value may fill a name slot as SQL text: a list as above whose items may also be
// names (letters of any script, digits, "_" and dots), double-quoted names, and bracketed
// names where the server reads brackets as names; in a Sort slot each item may be followed
// by ASC or DESC and by NULLS FIRST or NULLS LAST. A Table slot takes one name (schema-qualified or
// not), never a list.
bool isNameList(QStringView value, NameSlot slot, SqlServer server);

// A statement of the template with its placeholders taken out.
struct BoundStatement {
    QString sql;          // with "?" where a value is bound
    QVariantList params;  // in the order of the "?"
};

// Puts the command line's values into a statement written with "{1}" and "{2}" by the
// place each placeholder has in the statement, read as the server of the reading reads it:
// - in a comment it stays as written;
// - a literal that is exactly '{1}' becomes a bound parameter;
// - inside any other literal or quoted name the value is written in escaped for that kind
//   ('' in a literal, \\ and '' in E'' and in a literal whose backslashes escape, the escape
//   character doubled in U&'', "" in names, ]] in SQL Server's [names]), so it stays inside it;
// - a bare placeholder takes a data list (isDataList) as SQL text anywhere; in a name slot
//   it takes a name list (isNameList) as SQL text and any other value ends the run with
//   ReportError 5 naming the placeholder; anywhere else a value that is no data list is
//   bound as one parameter, a number as a number. On PostgreSQL the slots are read by the
//   server's own parser (PgReading), and the statement made is parsed again to hold each
//   placed value to names of its slot and literals; where that parser cannot read the
//   template, and on every other server, by the clause tracker (TrackerReading).
// A value that cannot stay data where it stands throws ReportError 5: the closing $tag$ of
// a dollar-quoted literal; with the server unknown, anything but letters, digits, "_" and
// blanks inside [...], or there a name where PostgreSQL reads code that asks for a value; a
// backslash in a '...' literal while the backslash reading is unknown; any value after a
// piece at which the servers' readings part.
// A value is never searched for placeholders itself.
BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2,
                                SqlReading reading = {});

}  // namespace lumaro::report
