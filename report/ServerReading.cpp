#include "report/ServerReading.h"

#include "report/OdbcChecks.h"

#include <QSqlDriver>

namespace lumaro::report {

SqlServer serverOf(const QSqlDatabase &db)
{
    if (!db.driver())
        return SqlServer::Unknown;
    switch (db.driver()->dbmsType()) {
    case QSqlDriver::MSSqlServer:
        return SqlServer::SqlServer;
    case QSqlDriver::PostgreSQL:
        return SqlServer::PostgreSQL;
    default:
        break;
    }
    // Qt takes only a name holding "MySql" for MySQL; MariaDB's driver answers "MariaDB" or
    // "MySQL", by the server it reaches.
    const QString name = dbmsNameOf(db);
    if (name.contains(u"MariaDB", Qt::CaseInsensitive) || name.contains(u"MySQL", Qt::CaseInsensitive))
        return SqlServer::MySQL;
    return SqlServer::Unknown;
}

BoundStatement boundFor(const QSqlDatabase &db, const QString &sql, const QString &value1, const QString &value2)
{
    const bool backslash = sql.contains(u'\\') || value1.contains(u'\\') || value2.contains(u'\\');
    const SqlServer server = serverOf(db);
    // MySQL's sql_mode says how it reads backslashes and "...", asked before the text runs: a
    // statement of the text may change it for those after it.
    if (server == SqlServer::MySQL)
        return bindPlaceholders(sql, value1, value2,
                                backslash || sql.contains(u'"') ? mysqlReadingOf(db) : SqlReading{server});
    return bindPlaceholders(sql, value1, value2,
                            {server, backslash ? backslashReadingOf(db) : BackslashReading::Unknown});
}

}  // namespace lumaro::report
