#pragma once

#include "report/SqlLexer.h"
#include "report/SqlValues.h"

#include <QString>
#include <QVariantList>

namespace lumaro::report {

// A statement of the template with its placeholders taken out.
struct BoundStatement {
    QString sql;          // with "?" where a value is bound
    QVariantList params;  // in the order of the "?"
};

// Puts the command line's values into a statement written with "{1}" and "{2}" by the
// place each placeholder has in the statement, read as the server of the reading reads it:
// - in a comment it stays as written;
// - a literal that is exactly '{1}' becomes a bound parameter, but after a type's name
//   (date '{1}'), where the value is written into the literal as below;
// - inside any other literal or quoted name the value is written in escaped for that kind
//   ('' in a literal, \\ and '' in E'' and in a literal whose backslashes escape, the escape
//   character doubled in U&'', "" in names, ]] in SQL Server's [names]), so it stays inside it;
// - a bare placeholder takes a data list (isDataList) as SQL text anywhere. A value that names
//   something goes in as SQL text wherever the template asks for a name (a name slot), unless
//   it lies in a condition or is compared; in a name slot any other value ends the run with
//   ReportError 5 naming the placeholder; anywhere else a value that is no data list is
//   bound as one parameter, a number as a number. A placeholder written against name
//   characters or a dot completes a name: a name slot there takes letters, digits and "_"
//   (after a dot one name), and any other value, or a name outside a name slot, is error 5.
//   On PostgreSQL the slots are read by the server's own parser (PgReading), and the
//   statement made is parsed again to hold each placed value to names of its slot and
//   literals; where that parser cannot read the template, and on every other server, by the
//   clause tracker (TrackerReading).
// A value that cannot stay data where it stands throws ReportError 5: the closing $tag$ of
// a dollar-quoted literal; with the server unknown, anything but letters, digits, "_" and
// blanks inside [...], or there a name where PostgreSQL compares it, a backslash in "...",
// and a backslash, "#" or "`" in a value written in as SQL text (MySQL reads them as code);
// a backslash in a '...' literal while the backslash reading is unknown; any value after a
// piece at which the servers' readings part; with the server unknown, any placeholder (in a
// comment too) past the place where PostgreSQL's, SQL Server's and MySQL's readings part
// (readingsPartAt), and on MySQL with its sql_mode unknown, or past the first statement of a
// text of several (readingOfStatements), past the place where the ways it may read backslashes
// and "..." part. On MySQL a value in a "..." text or '...' has its backslashes doubled where
// they escape, and one in `...` its backquotes.
// A value is never searched for placeholders itself.
BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2,
                                SqlReading reading = {});

}  // namespace lumaro::report
