#include "app/core/StationDatabase.h"

#include "platform/base/ProgramFolder.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>
#include <sys/stat.h>

namespace lumaro::core {
namespace {

// Which file a path names now: its device and inode. A file renamed over the path is
// another file, even with the same name, size and time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> identityAt(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// The file each kept connection has open, by connection name.
QHash<QString, FileIdentity> &openedFiles()
{
    static QHash<QString, FileIdentity> files;
    return files;
}

}  // namespace

QString StationDatabasePath()
{
    return platform::programFile(QStringLiteral("MSCONS.DLL"));
}

bool IsLockError(const QSqlError &error)
{
    // The driver gives SQLite's result code; its low byte is the primary code.
    constexpr int kBusy = 5;    // SQLITE_BUSY: another connection holds the file
    constexpr int kLocked = 6;  // SQLITE_LOCKED: a table locked within a shared cache
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number) & 0xff;
    return number && (code == kBusy || code == kLocked);
}

StationConnection::StationConnection(bool createIfMissing)
{
    const QString path = StationDatabasePath();
    // One connection per database file for the whole run: opening SQLite anew for
    // every look-up (the poller makes two per request) costs the user-interface
    // thread far more than the query. It is kept only while the file it has open is
    // still the one at the path: a file removed, or another one renamed over it, is let
    // go, so every operation reads and writes the file that is there now.
    m_name = QStringLiteral("lumaro-station:") + path;
    const std::optional<FileIdentity> atPath = identityAt(path);
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase kept = QSqlDatabase::database(m_name, false);
        if (kept.isOpen() && atPath && openedFiles().value(m_name) == *atPath) {
            m_open = true;
            return;
        }
        kept.close();
        openedFiles().remove(m_name);
    }
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kStationBusyWaitMs));
    // The file the connection opened is the one at the path before and after the open;
    // one replaced in between is opened again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<FileIdentity> before = identityAt(path);
        // Opening creates a missing file.
        if (!before && !createIfMissing) {
            m_error = QStringLiteral("file not found: %1").arg(path);
            return;
        }
        if (!db.open()) {
            m_error = db.lastError().text();
            return;
        }
        const std::optional<FileIdentity> after = identityAt(path);
        if (after && (!before || *before == *after)) {
            openedFiles().insert(m_name, *after);
            m_open = true;
            return;
        }
        db.close();
    }
    m_error = QStringLiteral("the file kept changing while it was opened: %1").arg(path);
}

StationConnection::~StationConnection() = default;

QSqlDatabase StationConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool CreateStationTable(const StationConnection &connection)
{
    if (!connection.isOpen())
        return false;
    QSqlQuery query(connection.database());
    return query.exec(QStringLiteral(
        "create table if not exists Station ("
        "ArraysType text, BatteryType text, Capacity text, DeviceID text, LoadType text, "
        "PeakPower text, Port text, Power text, Remarks text, StationName text, "
        "Vmp text, Voc text, Voltage text)"));
}

}  // namespace lumaro::core
