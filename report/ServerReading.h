#pragma once

#include "report/SqlTemplate.h"

#include <QSqlDatabase>
#include <QString>

namespace lumaro::report {

// The server of an open connection, as its driver names it: QODBC asks the driver for the
// server's name (SQL_DBMS_NAME) when the connection opens; FreeTDS answers "Microsoft SQL
// Server", the PostgreSQL driver "PostgreSQL", MariaDB's driver "MariaDB" or "MySQL" (both
// MySQL). Any other answer, or none: Unknown.
SqlServer serverOf(const QSqlDatabase &db);

// A statement of the template with the run's values placed as the connection's server reads
// it at this moment (how it reads a backslash, and on MySQL "...", is asked only where that
// makes the difference, and before the text runs: on MySQL a statement of the text may change
// it for those after it, bindPlaceholders reads them every way).
BoundStatement boundFor(const QSqlDatabase &db, const QString &sql, const QString &value1, const QString &value2);

}  // namespace lumaro::report
