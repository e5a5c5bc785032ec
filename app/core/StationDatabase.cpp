#include "app/core/StationDatabase.h"

#include "platform/base/LinkGuard.h"
#include "platform/base/ProgramFolder.h"
#include "platform/sqlite/GuardedSqlite.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::core {
namespace {

// Which file a path names now: its device and inode. A file renamed over the path is
// another file, even with the same name, size and time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The file the path leads to now, as the link rule lets it be reached: no identity when
// nothing is there (error ENOENT), a link on the way is refused (refusal) or what stands
// there is no regular file (a FIFO is not waited on).
struct FoundFile {
    std::optional<FileIdentity> identity;
    std::optional<QString> refusal;
    int error = 0;
};

FoundFile fileAt(const QString &path)
{
    const platform::GuardedOpen opened = platform::openGuarded(path, O_RDONLY);
    if (opened.fd < 0)
        return {std::nullopt, opened.refusal, opened.error};
    struct stat info {};
    const bool known = ::fstat(opened.fd, &info) == 0;
    const int error = errno;
    ::close(opened.fd);
    if (!known)
        return {std::nullopt, std::nullopt, error};
    return {FileIdentity{info.st_dev, info.st_ino}, std::nullopt, 0};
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
    const std::optional<FileIdentity> atPath = fileAt(path).identity;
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
    // Through the guarded VFS: the database's journal, WAL and shared-memory file, which
    // SQLite opens, rolls back and removes by name at every transaction, are judged under
    // the link rule each time as well.
    // outside the guarded layer (guarded-vfs): the station database, through the guarded VFS
    db.setDatabaseName(platform::guardedSqliteUri(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(kStationBusyWaitMs));
    // The file the connection opened is the one at the path before and after the open,
    // both times reached under the link rule (SQLite itself follows every link); one
    // replaced in between is opened again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const FoundFile before = fileAt(path);
        if (before.refusal) {
            m_error = *before.refusal;
            return;
        }
        if (!before.identity) {
            if (before.error != ENOENT) {
                m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(::strerror(before.error)));
                return;
            }
            if (!createIfMissing) {
                m_error = QStringLiteral("file not found: %1").arg(path);
                return;
            }
            // A missing file is made here, never through a link at its name, and SQLite
            // opens it as an empty database.
            const platform::GuardedOpen made = platform::openGuarded(path, O_RDWR | O_CREAT | O_EXCL, 0644);
            if (made.fd >= 0) {
                ::close(made.fd);
            } else if (made.error != EEXIST) {
                m_error = made.refusal ? *made.refusal
                                       : QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(::strerror(made.error)));
                return;
            }
            continue;
        }
        if (!db.open()) {
            m_error = db.lastError().text();
            return;
        }
        const FoundFile after = fileAt(path);
        if (after.identity && *after.identity == *before.identity) {
            openedFiles().insert(m_name, *after.identity);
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
