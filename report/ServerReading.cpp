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
        return SqlServer::Unknown;
    }
}

BoundStatement boundFor(const QSqlDatabase &db, const QString &sql, const QString &value1, const QString &value2)
{
    const bool backslash = sql.contains(u'\\') || value1.contains(u'\\') || value2.contains(u'\\');
    return bindPlaceholders(sql, value1, value2,
                            {serverOf(db), backslash ? backslashReadingOf(db) : BackslashReading::Unknown});
}

}  // namespace lumaro::report
