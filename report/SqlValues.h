#pragma once

#include "report/SqlLexer.h"

#include <QList>
#include <QStringView>

namespace lumaro::report {

// What the template asks for where a bare placeholder stands (SlotReading):
enum class NameSlot {
    None,       // a value: a condition, a comparison, SET, VALUES, LIMIT, a table function's arguments
    Name,       // columns: a select-list item, a GROUP BY or PARTITION BY item, a column list
    Sort,       // sort items: ORDER BY, also of a window or an aggregate in a select list
    Table,      // one table: a FROM, JOIN, UPDATE, INSERT, DELETE, DROP ... target
    Single,     // one name: an alias, a collation, EXTRACT's field, a column defined, SET's target
    Direction,  // the direction of a sort item: ASC, DESC, NULLS FIRST, NULLS LAST
    Type,       // one type with its modifiers: a cast's, a column definition's
    Nulls,      // FIRST or LAST after NULLS
};

// Whether a value is a list of data only: numbers (signed too, with exponents: -1, +0.5,
// -1e5) and single-quoted texts without a backslash, separated by commas, with blanks or tabs
// around them and nothing else. Such a list is nothing but literals wherever it stands. On
// MySQL, and with the server unknown, which may read as MySQL does, no item holds "#" or "`"
// either.
bool isDataList(QStringView value, SqlServer server = SqlServer::Unknown);

// Whether a value may fill a name slot as SQL text: a list as above whose items may also be
// names (letters of any script, digits, "_" and dots; no reserved word of the server, see
// isReservedWord), double-quoted names, and bracketed names where the server reads brackets
// as names (on SQL Server a table's name may start with "#" or "##"); in a Sort slot each
// item may be followed by ASC or DESC and by NULLS FIRST or NULLS LAST. A Table or Single slot
// takes one name (qualified or not), never a list; a Direction slot one direction and nothing
// else; a Nulls slot FIRST or LAST; a Type slot one type: a
// name or a type of several words (double precision, character varying), its modifiers in
// parentheses (numbers, or MAX), and after time or timestamp WITH or WITHOUT TIME ZONE. On MySQL
// and with the server unknown no backslash, "#" or "`" stands anywhere in the value, and on
// MySQL no [bracketed] name.
// keywords: the server whose reserved words are refused, where it differs from the server
// (the clause tracker, reading for PostgreSQL too, refuses those of both servers).
bool isNameList(QStringView value, NameSlot slot, SqlServer server, SqlServer keywords);
inline bool isNameList(QStringView value, NameSlot slot, SqlServer server)
{
    return isNameList(value, slot, server, server);
}

// Whether a value may complete a name the template glues it to (log_{1}): letters, digits and
// "_" only.
bool isNamePart(QStringView value);

// Whether a value is a name with blanks in it, as a bracketed name may hold in every reading.
bool isBracketName(QStringView value);

// Where each item of a list value starts, after the blanks before it.
QList<qsizetype> listItemStarts(QStringView value);

}  // namespace lumaro::report
