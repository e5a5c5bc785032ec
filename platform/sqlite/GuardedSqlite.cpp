#include "platform/sqlite/GuardedSqlite.h"

#include "platform/base/LinkGuard.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumaro::platform {
namespace {

constexpr char kVfsName[] = "lumaro-guarded";
constexpr const char *kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

using OpenCall = int (*)(const char *, int, int);
using UnlinkCall = int (*)(const char *);

// The VFS and what it keeps: the default VFS it wraps, the system calls of that VFS it
// stands in for, and the databases opened through it.
struct GuardedVfs {
    std::mutex mutex;
    QSet<QByteArray> databases;  // full paths, as SQLite names them
    std::optional<QString> refusal;
    sqlite3_vfs *base = nullptr;
    OpenCall realOpen = nullptr;
    UnlinkCall realUnlink = nullptr;
    sqlite3_vfs vfs {};
};

GuardedVfs &state()
{
    static GuardedVfs guarded;
    return guarded;
}

// Whether the path is a database opened through the VFS or one of its companion files.
bool isGuardedName(const char *path)
{
    if (!path)
        return false;
    const QByteArray name(path);
    GuardedVfs &s = state();
    std::lock_guard lock(s.mutex);
    if (s.databases.contains(name))
        return true;
    for (const char *suffix : kCompanionSuffixes) {
        if (name.endsWith(suffix) && s.databases.contains(name.chopped(qsizetype(std::strlen(suffix)))))
            return true;
    }
    return false;
}

void noteRefusal(const char *path)
{
    const QString message = refusedSqliteFileMessage(QString::fromUtf8(path));
    GuardedVfs &s = state();
    std::lock_guard lock(s.mutex);
    s.refusal = message;
}

// A database file opened under the rule as a file that is written to, whatever the
// flags: what SQLite reads from a journal or WAL it writes into the database. The
// descriptor; or the error, and whether the rule refused what stands at the name.
struct Judged {
    int fd = -1;
    int error = 0;
    bool refused = false;
};

Judged openJudged(const char *path, int flags, mode_t mode)
{
    // SQLite never follows a link at a database file's name (it opens them O_NOFOLLOW);
    // such a link is refused and named here rather than failing unexplained.
    struct stat st {};
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
        return {-1, ELOOP, true};
    const GuardedOpen opened = openGuarded(QString::fromUtf8(path), flags, mode, GuardedUse::AsWritten);
    if (opened.fd >= 0)
        return {opened.fd, 0, false};
    if (opened.refusal)
        return {-1, EACCES, true};
    // A folder, FIFO, socket or device at the name; or, refused with EACCES, another
    // user's file or one with a second name in a shared folder (else only the file's
    // permissions deny the user).
    const bool notAFile = opened.error == EISDIR || opened.error == ENXIO;
    const bool notOurs = opened.error == EACCES && ::lstat(path, &st) == 0
        && ((st.st_uid != ::geteuid() && st.st_uid != 0) || st.st_nlink > 1);
    return {-1, opened.error, notAFile || notOurs};
}

// Stands in for open(2) in SQLite's own VFS: every open of a database file, journal,
// WAL and shared-memory file, also the opens SQLite makes without asking the VFS (the
// `-shm` file), and the read-only open that looks whether a journal is one to roll back.
int guardedOpenCall(const char *path, int flags, int mode)
{
    if (!isGuardedName(path))
        return state().realOpen(path, flags, mode);
    const Judged judged = openJudged(path, flags, mode_t(mode));
    if (judged.fd < 0) {
        if (judged.refused)
            noteRefusal(path);
        errno = judged.error;
    }
    return judged.fd;
}

// Stands in for unlink(2) in SQLite's own VFS: a journal or WAL done with, the `-shm`
// file at the last close.
int guardedUnlinkCall(const char *path)
{
    if (!isGuardedName(path))
        return state().realUnlink(path);
    const GuardedRemove removed = removeGuarded(QString::fromUtf8(path));
    if (removed.removed)
        return 0;
    if (removed.refusal)
        noteRefusal(path);
    errno = removed.error;
    return -1;
}

int guardedOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        GuardedVfs &s = state();
        std::lock_guard lock(s.mutex);
        s.databases.insert(QByteArray(name));
    }
    sqlite3_vfs *base = state().base;
    return base->xOpen(base, name, file, flags, outFlags);
}

// Whether a journal or WAL is there, the look that decides whether one is rolled back or
// read: one the rule refuses fails the statement, so nothing of it is used.
int guardedAccess(sqlite3_vfs *, const char *path, int flags, int *result)
{
    if (isGuardedName(path)) {
        const Judged judged = openJudged(path, O_RDONLY, 0);
        if (judged.fd >= 0)
            ::close(judged.fd);
        if (judged.refused) {
            noteRefusal(path);
            *result = 0;
            return SQLITE_IOERR_ACCESS;
        }
    }
    sqlite3_vfs *base = state().base;
    return base->xAccess(base, path, flags, result);
}

// The VFS: the default one's methods, its open and access wrapped; its removals go
// through the unlink it calls. The default VFS's open and unlink are replaced for the
// guarded names only, so that SQLite's other databases stay as they are.
bool registerVfs()
{
    sqlite3_vfs *base = sqlite3_vfs_find(nullptr);
    if (!base || base->iVersion < 3 || !base->xSetSystemCall || !base->xGetSystemCall)
        return false;
    GuardedVfs &s = state();
    s.base = base;
    s.realOpen = reinterpret_cast<OpenCall>(base->xGetSystemCall(base, "open"));
    s.realUnlink = reinterpret_cast<UnlinkCall>(base->xGetSystemCall(base, "unlink"));
    if (!s.realOpen || !s.realUnlink)
        return false;
    if (base->xSetSystemCall(base, "open", reinterpret_cast<sqlite3_syscall_ptr>(&guardedOpenCall)) != SQLITE_OK
        || base->xSetSystemCall(base, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&guardedUnlinkCall)) != SQLITE_OK)
        return false;
    s.vfs = *base;
    s.vfs.zName = kVfsName;
    s.vfs.pNext = nullptr;
    s.vfs.xOpen = &guardedOpen;
    s.vfs.xAccess = &guardedAccess;
    return sqlite3_vfs_register(&s.vfs, 0) == SQLITE_OK;
}

}  // namespace

QString guardedSqliteUri(const QString &path)
{
    static std::once_flag once;
    std::call_once(once, registerVfs);
    // A URI's path is percent-encoded: '?', '#' and '%' in a file name stay the name's.
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(path), "/"))
        + QStringLiteral("?vfs=") + QLatin1String(kVfsName);
}

std::optional<QString> takeSqliteFileRefusal()
{
    GuardedVfs &s = state();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.refusal, std::nullopt);
}

QString refusedSqliteFileMessage(const QString &path)
{
    return QStringLiteral("数据库文件 %1 是链接、非普通文件、其他用户的文件或另有名称，已拒绝使用，未读取也未删除。")
        .arg(QDir::toNativeSeparators(path));
}

}  // namespace lumaro::platform
