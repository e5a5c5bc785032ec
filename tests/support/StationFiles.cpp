#include "tests/support/StationFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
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
