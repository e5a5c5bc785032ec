#pragma once

#include "report/SqlLexer.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace lumaro::report {

// The driver of an open ODBC connection that has no Unicode entry points (no SQLPrepareW
// or no SQLExecDirectW in its library): the driver manager would then turn each statement
// from UTF-16 into the locale's narrow characters on its way, changing every character the
// narrow set lacks (in a C locale a character is cut to its low byte: U+0127 arrives as
// "'"). Returns the driver's file name then (or a note why it is unknown: a connection
// whose driver cannot be asked counts as one without), nullopt for a Unicode driver or a
// connection that is no ODBC one.
std::optional<QString> driverWithoutUnicode(const QSqlDatabase &db);

// How the server of the connection reads a backslash in an ordinary '...' literal at this
// moment: SQL Server as an ordinary character; PostgreSQL as its standard_conforming_strings
// says (a database, role or session may turn it off); MySQL and MariaDB as their sql_mode
// says (NO_BACKSLASH_ESCAPES); any other server, or no answer: Unknown.
BackslashReading backslashReadingOf(const QSqlDatabase &db);

// How MySQL or MariaDB reads texts on the connection at this moment, as its session's
// sql_mode says: a backslash an escape unless NO_BACKSLASH_ESCAPES, "..." a text unless
// ANSI_QUOTES. Unknown in both where the server gives no answer.
SqlReading mysqlReadingOf(const QSqlDatabase &db);

// The name the ODBC driver gives for the server of the connection (SQL_DBMS_NAME): "Microsoft
// SQL Server", "PostgreSQL", "MariaDB" or "MySQL", ...; empty where it cannot be asked.
QString dbmsNameOf(const QSqlDatabase &db);

// The ODBC statement handle behind a prepared query, for cancelling it from another
// thread; nullptr when there is none.
void *statementHandle(const QSqlQuery &query);

}  // namespace lumaro::report
