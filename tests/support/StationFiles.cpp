#include "tests/support/StationFiles.h"

#include "tests/support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

// Runs the work on a connection of its own to the file, removed afterwards.
template <typename Result>
Result onFile(const QString &path, Result failed, const std::function<Result(QSqlDatabase &)> &work)
{
    static int connections = 0;
    const QString name = QStringLiteral("test-station-file-%1").arg(++connections);
    Result result = failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open())
            result = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

}  // namespace

bool WriteStationDatabase(const QString &path, const QStringList &names)
{
    if (QFileInfo::exists(path))
        return false;
    return onFile<bool>(path, false, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral(
                "create table Station (ArraysType text, BatteryType text, Capacity text, DeviceID text, "
                "LoadType text, PeakPower text, Port text, Power text, Remarks text, StationName text, "
                "Vmp text, Voc text, Voltage text)")))
            return false;
        for (int i = 0; i < names.size(); ++i) {
            query.prepare(QStringLiteral("insert into Station (StationName, Port, DeviceID) values (?, ?, ?)"));
            query.addBindValue(names[i]);
            query.addBindValue(QStringLiteral("COM1,9600"));
            query.addBindValue(QString::number(i + 1));
            if (!query.exec())
                return false;
        }
        return true;
    });
}

std::optional<QStringList> StationNamesIn(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return onFile<std::optional<QStringList>>(path, std::nullopt, [](QSqlDatabase &db) -> std::optional<QStringList> {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("select StationName from Station order by rowid")))
            return std::nullopt;
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        return names;
    });
}

std::optional<UnfinishedChange> UnfinishedPortChange(const QString &path, const QString &station, const QString &port,
                                                     Companion companion)
{
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("copy.db"));
    if (!work.isValid() || !QFile::copy(path, copy))
        return std::nullopt;
    // SQLite's own library on a connection of its own, so the change can be left unfinished.
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(copy);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    const auto exec = [db](const QString &sql) { return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; };
    const auto setPort = [&](const QString &value) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray v = value.toUtf8();
        const QByteArray s = station.toUtf8();
        const bool done = sqlite3_prepare_v2(db, "update Station set Port = ? where StationName = ?", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_bind_text(statement, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_bind_text(statement, 2, s.constData(), int(s.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    };
    std::optional<UnfinishedChange> left;
    if (companion == Companion::Journal) {
        // Without syncs the journal is complete as soon as it is written (its header says
        // so), as a journal is at a crash after its sync. The journal of a change away from
        // the new port holds the pages with the new port: rolled back, it sets it.
        if (exec(QStringLiteral("pragma synchronous = off")) && setPort(port) && exec(QStringLiteral("begin"))
            && setPort(QString()))
            left = UnfinishedChange{contentOf(path), contentOf(copy + QStringLiteral("-journal"))};
        exec(QStringLiteral("rollback"));
    } else {
        // No checkpoint: the change stays in the log until the connection closes.
        if (exec(QStringLiteral("pragma journal_mode = wal")) && exec(QStringLiteral("pragma wal_autocheckpoint = 0"))
            && setPort(port))
            left = UnfinishedChange{contentOf(copy), contentOf(copy + QStringLiteral("-wal"))};
    }
    sqlite3_close(db);
    if (left && (left->database.isEmpty() || left->companion.isEmpty()))
        return std::nullopt;
    return left;
}

bool HoldsDeletedFile(const QString &path)
{
    // The kernel names a descriptor's file by its real path, links in the folder resolved.
    const QFileInfo file(path);
    const QString real = QDir(file.absolutePath()).canonicalPath() + u'/' + file.fileName();
    const QByteArray deleted = QFile::encodeName(real) + " (deleted)";
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, length) == deleted)
            return true;
    }
    return false;
}

}  // namespace lumaro::test
