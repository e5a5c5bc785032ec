#include "report/OdbcChecks.h"
#include "report/ServerReading.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <dlfcn.h>
#include <link.h>
#include <sql.h>
#include <sqlext.h>

namespace lumaro::report {
namespace {

// The ODBC handle a QODBC connection or result gives: its type is SQLHANDLE, which Qt's
// meta-type system knows by the name of what it stands for, void*.
SQLHANDLE odbcHandle(const QVariant &handle)
{
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<const SQLHANDLE *>(handle.constData());
}

QStringList loadedLibraries()
{
    QStringList paths;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<QStringList *>(data)->append(QString::fromLocal8Bit(info->dlpi_name));
            return 0;
        },
        &paths);
    return paths;
}

// Whether the library itself (not one it depends on, such as the driver manager) exports
// the function.
bool exports(const QString &path, const char *function)
{
    // RTLD_NOLOAD finds a library already loaded (the path is one the loader listed) and
    // loads nothing: no code of the file runs, so the path is not judged.
    // outside the guarded layer (loaded-already): only looks up a library that is already loaded
    void *library = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return false;
    void *symbol = dlsym(library, function);
    Dl_info where{};
    const bool own = symbol && dladdr(symbol, &where) && where.dli_fname &&
                     QFileInfo(QString::fromLocal8Bit(where.dli_fname)).canonicalFilePath() ==
                         QFileInfo(path).canonicalFilePath();
    dlclose(library);
    return own;
}

// The loaded ODBC driver library of the connection: among the loaded libraries that are
// ODBC drivers (they export SQLDriverConnect themselves; the driver manager, which we call,
// is none), the one of the name the driver gives, or the only one.
QString driverLibrary(const QString &reportedName)
{
    Dl_info manager{};
    dladdr(reinterpret_cast<void *>(&SQLDriverConnect), &manager);
    const QString managerPath =
        manager.dli_fname ? QFileInfo(QString::fromLocal8Bit(manager.dli_fname)).canonicalFilePath() : QString();
    QStringList drivers;
    for (const QString &path : loadedLibraries()) {
        if (QFileInfo(path).canonicalFilePath() != managerPath && exports(path, "SQLDriverConnect"))
            drivers << path;
    }
    for (const QString &path : drivers) {
        if (QFileInfo(path).fileName() == reportedName || QFileInfo(QFileInfo(path).canonicalFilePath()).fileName() == reportedName)
            return path;
    }
    return drivers.size() == 1 ? drivers.first() : QString();
}

}  // namespace

std::optional<QString> driverWithoutUnicode(const QSqlDatabase &db)
{
    if (db.driverName() != u"QODBC")
        return std::nullopt;
    // A driver that cannot be asked cannot be shown to take Unicode either.
    const SQLHANDLE connection = db.driver() ? odbcHandle(db.driver()->handle()) : nullptr;
    if (!connection)
        return QStringLiteral("unknown: the connection gives no handle to ask it by");
    SQLCHAR name[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_NAME, name, sizeof name, &length)))
        return QStringLiteral("(unnamed driver)");
    const QString fileName = QString::fromLocal8Bit(reinterpret_cast<const char *>(name));
    const QString path = driverLibrary(fileName);
    // A driver that cannot be found among the loaded libraries cannot be shown to take
    // Unicode: it counts as one that does not.
    if (path.isEmpty())
        return fileName;
    if (exports(path, "SQLPrepareW") && exports(path, "SQLExecDirectW"))
        return std::nullopt;
    return fileName;
}

BackslashReading backslashReadingOf(const QSqlDatabase &db)
{
    switch (serverOf(db)) {
    case SqlServer::SqlServer:
        return BackslashReading::Plain;
    case SqlServer::MySQL:
        return mysqlReadingOf(db).backslashes;
    case SqlServer::PostgreSQL: {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("show standard_conforming_strings")) || !q.next())
            return BackslashReading::Unknown;
        const QString setting = q.value(0).toString().trimmed().toLower();
        if (setting == u"on")
            return BackslashReading::Plain;
        if (setting == u"off")
            return BackslashReading::Escape;
        return BackslashReading::Unknown;
    }
    default:
        return BackslashReading::Unknown;
    }
}

SqlReading mysqlReadingOf(const QSqlDatabase &db)
{
    SqlReading reading{SqlServer::MySQL, BackslashReading::Unknown, QuoteReading::Unknown};
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select @@SESSION.sql_mode")) || !q.next() || q.isNull(0))
        return reading;
    // The modes set, each by its name: a mode made of others (ANSI, MSSQL, ORACLE, ...) is
    // shown with them.
    QStringList modes;
    for (const QString &m : q.value(0).toString().split(u','))
        modes << m.trimmed().toUpper();
    reading.backslashes =
        modes.contains(u"NO_BACKSLASH_ESCAPES"_qs) ? BackslashReading::Plain : BackslashReading::Escape;
    reading.doubleQuotes = modes.contains(u"ANSI_QUOTES"_qs) ? QuoteReading::Name : QuoteReading::Text;
    return reading;
}

QString dbmsNameOf(const QSqlDatabase &db)
{
    if (db.driverName() != u"QODBC")
        return {};
    const SQLHANDLE connection = db.driver() ? odbcHandle(db.driver()->handle()) : nullptr;
    if (!connection)
        return {};
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(name));
}

void *statementHandle(const QSqlQuery &query)
{
    if (!query.result())
        return nullptr;
    return odbcHandle(query.result()->handle());
}

}  // namespace lumaro::report
