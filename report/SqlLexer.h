#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace lumaro::report {

// The database server a statement goes to: it decides how the statement's text is read.
enum class SqlServer {
    Unknown,     // none of the three below, or not known: the union of their readings
    PostgreSQL,  // "[" is code (an array or a subscript); $tag$, E'...' and U&'...' literals
    SqlServer,   // [...] is a name; no dollar, E or U& literals; a backslash is an ordinary character
    MySQL,       // MySQL and MariaDB: `...` is a name, "..." a text unless ANSI_QUOTES, "#" and
                 // "-- " comments, /*!...*/ and /*M!...*/ code, backslash escapes in texts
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
    BackquoteName,   // `...` with `` for a backquote (MySQL)
};
// How the server reads a backslash inside an ordinary '...' literal.
enum class BackslashReading {
    Unknown,  // not known: either way may hold
    Plain,    // an ordinary character (SQL Server; PostgreSQL with standard_conforming_strings on)
    Escape,   // it escapes the next character (PostgreSQL with standard_conforming_strings off)
};

// How MySQL reads "...": as a text (its default) or, with ANSI_QUOTES in the sql_mode, as a
// name.
enum class QuoteReading {
    Unknown,  // not known: either may hold
    Text,     // a text, read as '...' is (backslash escapes unless NO_BACKSLASH_ESCAPES)
    Name,     // a quoted name, "" for a quote
};

// How a statement is read: by which server, how that server reads a backslash in an ordinary
// literal (SQL Server always as an ordinary character; on MySQL also in "..." texts: Plain
// with NO_BACKSLASH_ESCAPES in the sql_mode), and how MySQL reads "...".
struct SqlReading {
    SqlServer server = SqlServer::Unknown;
    BackslashReading backslashes = BackslashReading::Unknown;
    QuoteReading doubleQuotes = QuoteReading::Unknown;
};

struct SqlPiece {
    SqlPieceKind kind = SqlPieceKind::Code;
    qsizetype start = 0;
    qsizetype length = 0;
    // DollarLiteral: the opening $tag$; the body lies between it and the same text again.
    // UnicodeLiteral: its escape character ("\\" or the one UESCAPE names after it).
    // Literal: its quote, "'" or, in MySQL's reading, "\"" for a "..." text.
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
// In MySQL's reading the marks that open and close a /*!...*/ or /*M!...*/ comment are
// comment pieces of their own, and what stands between them is code; a mark inside an open
// one is a mark again, and the first "*/" closes it.
QList<SqlPiece> lexSql(QStringView sql, SqlReading reading = {});

// With the server unknown: the first offset at which PostgreSQL, SQL Server and MySQL read
// the statement differently (a literal, quoted name or comment open in one reading and not in
// another, or starting at another place), or -1 where they all read the same pieces. Inside
// SQL Server's [bracketed name], which the others read as code, only the others are compared.
// A server known to read a backslash in a literal as an escape is no SQL Server; one known to
// read it as an ordinary character is a MySQL with NO_BACKSLASH_ESCAPES. On MySQL with its
// sql_mode not known (how it reads backslashes or "..."): the first offset at which the ways
// it may read them differ. For any other known server: -1.
qsizetype readingsPartAt(QStringView sql, SqlReading reading);

// MySQL runs a text of several statements (where the connection lets it) one after the other,
// and one of them may change the sql_mode the next is read with: the session's sql_mode holds
// only up to the end of the first statement. The reading with how MySQL reads backslashes and
// "..." unknown where a placeholder stands past the first ";" of the code; else the reading.
SqlReading readingOfStatements(QStringView sql, SqlReading reading);

// A character that continues a name or keyword as the servers read it: letters, digits,
// "_", "$" and every character above 0x7F.
bool isSqlWordChar(QChar c);

// A blank above 0x7F: NBSP, U+2000-U+200A, U+3000 and every other Unicode space separator,
// also the line and paragraph separators and U+0085. PostgreSQL reads it as part of a name,
// other servers may read it as a blank.
bool isWideBlank(QChar c);

// Where a wide blank stands in the (qualified) name that PostgreSQL reads around the
// placeholder at `at`: against it, or past the name characters, placeholders and dots written
// against it; else -1.
qsizetype wideBlankInNameAt(QStringView sql, qsizetype at);

// The end (one past) of a quoted piece from `from` (just after its opening character) whose
// closing character is written twice inside it; a backslash escapes the next character when
// the piece has backslash escapes. nullopt when the piece is not closed.
std::optional<qsizetype> quotedEnd(QStringView sql, qsizetype from, QChar close, bool backslashEscapes);

// Whether the character before i continues a word: a prefix letter before a quote and a "$"
// inside a name belong to the word before them, not to a literal.
bool wordBefore(QStringView sql, qsizetype i);

}  // namespace lumaro::report
