#include "platform/base/ObeyedFile.h"

#include "platform/base/LinkGuard.h"
#include "platform/base/OtherWriters.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::platform {
namespace {

QString refused(const QString &path, const QString &why)
{
    return QStringLiteral("The file %1 is not used: %2.").arg(QDir::toNativeSeparators(path), why);
}

bool oursOrRoot(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

// Who besides the user may write to the open file: every user, a group the user is not
// in, or another user or group through its access list. Nothing when no one else may.
std::optional<QString> fileWriters(int fd, const struct stat &st)
{
    const std::optional<QString> who = otherWriters(fd, st);
    if (!who)
        return std::nullopt;
    return QStringLiteral("it may be written by %1 (mode %2)")
        .arg(*who, QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'));
}

// Why a file that the guarded open refused as one the user may not write there is not
// his to obey: looked at again only to name whose it is.
std::optional<QString> whyNotTheUsers(const QString &path)
{
    const GuardedOpen again = openGuarded(path, O_RDONLY | O_NONBLOCK);
    if (again.fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool seen = ::fstat(again.fd, &st) == 0;
    ::close(again.fd);
    if (!seen)
        return std::nullopt;
    if (st.st_nlink > 1)
        return QStringLiteral("it lies in a folder other users may write to and has a second name (a hard link), "
                              "which may be another user's file");
    if (st.st_uid == 0)
        return QStringLiteral("it belongs to root but lies in a folder that another user made below a folder other "
                              "users may write to, where he may have put it");
    return QStringLiteral("it belongs to %1 and lies in a folder other users may write to").arg(ownerName(st.st_uid));
}

// The folder that holds the open file, as the kernel names the handle's path.
std::optional<struct stat> holdingFolder(int fd)
{
    char target[PATH_MAX];
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(proc.constData(), target, sizeof target);
    if (n <= 0 || std::size_t(n) >= sizeof target || target[0] != '/')
        return std::nullopt;
    QByteArray folder(target, n);
    folder.truncate(std::max<qsizetype>(1, folder.lastIndexOf('/')));
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return st;
}

}  // namespace

std::optional<QString> codeLoadRefusal(const QString &path)
{
    const auto refusedLoad = [&path](const QString &why) {
        return QStringLiteral("The library %1 is not loaded: %2").arg(QDir::toNativeSeparators(path), why);
    };
    // The judge's message names the path first; said once here.
    const auto judged = [&](LibraryAccess access) -> std::optional<QString> {
        const std::optional<QString> refusal = libraryPathRefusal(path, access);
        if (!refusal)
            return std::nullopt;
        const QString named = QDir::toNativeSeparators(path) + QStringLiteral(" is not handed to the library: ");
        return refusedLoad(refusal->startsWith(named) ? refusal->mid(named.size()) : *refusal);
    };
    if (const std::optional<QString> refusal = judged(LibraryAccess::Reads))
        return refusal;
    // Opened only to look at the file the loader will map: every folder on the way is out
    // of other users' reach, so that file stays the one looked at.
    const GuardedOpen open = openGuarded(path, O_RDONLY | O_NONBLOCK);
    if (open.refusal)
        return refusedLoad(*open.refusal);
    if (open.fd < 0) {
        // Missing where other users may write (the file, or a folder on its way, in a shared
        // folder), it could be put there by one of them before the loader looks for it:
        // refused as such a path is refused for writing. Missing elsewhere, the loader fails.
        if (open.error == ENOENT)
            return judged(LibraryAccess::Writes);
        return std::nullopt;
    }
    struct stat st {};
    const bool seen = ::fstat(open.fd, &st) == 0;
    if (!seen) {
        ::close(open.fd);
        return std::nullopt;
    }
    if (const std::optional<QString> writers = fileWriters(open.fd, st)) {
        ::close(open.fd);
        return refusedLoad(*writers);
    }
    const std::optional<struct stat> folder = holdingFolder(open.fd);
    ::close(open.fd);
    // A team folder: its group may write to it, the user in that group, and no one else.
    const bool teamFolder = folder && (folder->st_mode & S_IWGRP) && !(folder->st_mode & S_IWOTH)
        && userInGroup(folder->st_gid);
    if (!oursOrRoot(st.st_uid) && !teamFolder)
        return refusedLoad(QStringLiteral("it belongs to %1, who may change it").arg(ownerName(st.st_uid)));
    return std::nullopt;
}

ObeyedOpen openObeyed(const QString &path)
{
    // Judged as a file the user writes: in a shared or taken folder only one of his own
    // (or root's) with one name is opened at all.
    const GuardedOpen open = openGuarded(path, O_RDONLY | O_NONBLOCK, 0, GuardedUse::AsWritten);
    if (open.refusal)
        return {-1,
                refused(path, QStringLiteral("it is reached through a link that another user put in a folder other "
                                             "users may write to")),
                EACCES};
    if (open.fd < 0) {
        // EACCES is the rule's refusal, or the file's own permissions: only in the first
        // case can the file be opened for reading alone.
        if (open.error == EACCES)
            if (const std::optional<QString> why = whyNotTheUsers(path))
                return {-1, refused(path, *why), EACCES};
        return {-1, std::nullopt, open.error};
    }
    struct stat st {};
    if (::fstat(open.fd, &st) != 0) {
        const int error = errno;
        ::close(open.fd);
        return {-1, std::nullopt, error};
    }
    if (const std::optional<QString> writers = fileWriters(open.fd, st); writers && open.exposed) {
        ::close(open.fd);
        return {-1, refused(path, *writers + QStringLiteral(" and it lies in a folder other users may write to")),
                EACCES};
    }
    return {open.fd, std::nullopt, 0};
}

ObeyedRead readObeyed(const QString &path)
{
    const ObeyedOpen open = openObeyed(path);
    if (open.fd < 0)
        return {{}, open.refusal, open.error};
    QFile file;
    if (!file.open(open.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(open.fd);
        return {{}, std::nullopt, EIO};
    }
    ObeyedRead read;
    read.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        read.error = EIO;
    return read;
}

}  // namespace lumaro::platform
