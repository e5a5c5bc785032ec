#include "report/OdbcChecks.h"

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

// The path of the loaded library whose file name is the given one.
QString loadedLibrary(const QString &fileName)
{
    struct Search {
        QString name;
        QString path;
    } search{fileName, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const QString path = QString::fromLocal8Bit(info->dlpi_name);
            if (!path.isEmpty() && QFileInfo(path).fileName() == s->name) {
                s->path = path;
                return 1;
            }
            return 0;
        },
        &search);
    return search.path;
}

// Whether the library itself (not one it depends on, such as the driver manager) exports
// the function.
bool exports(void *library, const QString &path, const char *function)
{
    void *symbol = dlsym(library, function);
    Dl_info where{};
    return symbol && dladdr(symbol, &where) && where.dli_fname &&
           QFileInfo(QString::fromLocal8Bit(where.dli_fname)).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
}

}  // namespace

std::optional<QString> driverWithoutUnicode(const QSqlDatabase &db)
{
    if (db.driverName() != u"QODBC" || !db.driver())
        return std::nullopt;
    const SQLHANDLE connection = odbcHandle(db.driver()->handle());
    if (!connection)
        return std::nullopt;
    SQLCHAR name[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_NAME, name, sizeof name, &length)))
        return QStringLiteral("(unnamed driver)");
    const QString fileName = QString::fromLocal8Bit(reinterpret_cast<const char *>(name));
    const QString path = loadedLibrary(fileName);
    // A driver that cannot be found among the loaded libraries cannot be shown to take
    // Unicode: it counts as one that does not.
    if (path.isEmpty())
        return fileName;
    void *library = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return fileName;
    const bool unicode = exports(library, path, "SQLPrepareW") && exports(library, path, "SQLExecDirectW");
    dlclose(library);
    if (unicode)
        return std::nullopt;
    return fileName;
}

BackslashReading backslashReadingOf(const QSqlDatabase &db)
{
    if (!db.driver())
        return BackslashReading::Unknown;
    switch (db.driver()->dbmsType()) {
    case QSqlDriver::MSSqlServer:
        return BackslashReading::Plain;
    case QSqlDriver::PostgreSQL: {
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

void *statementHandle(const QSqlQuery &query)
{
    if (!query.result())
        return nullptr;
    return odbcHandle(query.result()->handle());
}

}  // namespace lumaro::report
