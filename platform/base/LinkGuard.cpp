#include "platform/base/LinkGuard.h"
#include "platform/base/PathWalk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <algorithm>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumaro::platform {
namespace pathwalk {

std::mutex hookMutex;
std::function<void(const QString &)> raceHook;

void runRaceHook(const QString &path)
{
    std::function<void(const QString &)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = raceHook;
    }
    if (hook)
        hook(path);
}

}  // namespace pathwalk

namespace {

using namespace pathwalk;

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A new file beside `leaf` in the folder, under a name no one else has.
std::pair<Fd, QByteArray> createCopy(int folder, const QByteArray &leaf, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = leaf.left(200) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        Fd fd(::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.isOpen())
            return {std::move(fd), name};
        if (errno != EEXIST)
            break;
    }
    return {};
}

// The error for what stands at a name and is no regular file.
int notAFileError(const struct stat &st)
{
    return S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
}

// Whether what stands at a name is what an open with `flags` may take: a folder when
// O_DIRECTORY asks for one, otherwise only a regular file.
bool isWanted(const struct stat &st, int flags)
{
    return (flags & O_DIRECTORY) ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// Whether the user may write to the file (its stat) that stands at `leaf` in the folder.
// Root may write to anything; for root a file is read-only when no one may write to it.
bool writableByUs(int folder, const QByteArray &leaf, const struct stat &st)
{
    if (::geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(folder, leaf.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(::strerror(error));
}

}  // namespace

using namespace pathwalk;

std::optional<GuardedRemove> pathwalk::walkToRemove(PathWalk &walk, const QString &path)
{
    switch (walk.walk(false)) {
    case PathWalk::Outcome::Refused:
        return GuardedRemove{false, plantedLinkMessage(path), EACCES};
    case PathWalk::Outcome::Failed:
        return GuardedRemove{false, std::nullopt, walk.error()};
    case PathWalk::Outcome::Reached:
        break;
    }
    return std::nullopt;
}

QString ownerName(uid_t owner)
{
    const struct passwd *account = ::getpwuid(owner);
    if (!account)
        return QStringLiteral("user ID %1").arg(owner);
    return QStringLiteral("%1 (user ID %2)").arg(QString::fromLocal8Bit(account->pw_name)).arg(owner);
}

QString plantedLinkMessage(const QString &path)
{
    return QStringLiteral("文件 %1 是其他用户在共享目录中放置的链接，已拒绝写入。").arg(QDir::toNativeSeparators(path));
}

std::optional<QString> plantedLinkRefusal(const QString &path)
{
    PathWalk walk(path);
    if (walk.walk() == PathWalk::Outcome::Refused)
        return plantedLinkMessage(path);
    return std::nullopt;
}

GuardedOpen openGuarded(const QString &path, int flags, mode_t mode, GuardedUse use)
{
    // An exclusive create never follows a link at the last part, as open(2) does not.
    const bool exclusive = (flags & O_CREAT) && (flags & O_EXCL);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) || use == GuardedUse::AsWritten;
    // Opened without waiting (a FIFO with no reader) and without cutting: what was opened
    // is judged first.
    const int openFlags = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    PathWalk walk(path);
    PathWalk::Outcome outcome = walk.walk(!exclusive);
    bool hookRan = false;
    for (int attempt = 0; attempt <= kMaxLinks; ++attempt) {
        if (outcome == PathWalk::Outcome::Refused)
            return {-1, plantedLinkMessage(path), 0, {}};
        if (outcome == PathWalk::Outcome::Failed)
            return {-1, std::nullopt, walk.error(), {}};
        if (!std::exchange(hookRan, true))
            runRaceHook(path);
        // A device, FIFO or socket at the name is not even opened (opening a device can
        // act on it); one put there after this look is refused once opened.
        struct stat there {};
        if (!exclusive && ::fstatat(walk.folder(), walk.leaf().constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
            && !isWanted(there, flags) && !S_ISLNK(there.st_mode))
            return {-1, std::nullopt, notAFileError(there), {}};
        int fd;
        do
            fd = ::openat(walk.folder(), walk.leaf().constData(), openFlags, mode);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            Fd file(fd);
            struct stat st {};
            if (::fstat(file.get(), &st) != 0)
                return {-1, std::nullopt, errno, {}};
            if (!isWanted(st, flags))
                return {-1, std::nullopt, notAFileError(st), {}};
            if (writing && !walk.mayWriteHere(st))
                return {-1, std::nullopt, EACCES, {}};
            const int status = ::fcntl(file.get(), F_GETFL);
            if (status < 0 || ::fcntl(file.get(), F_SETFL, (status & ~O_NONBLOCK) | (flags & O_NONBLOCK)) != 0)
                return {-1, std::nullopt, errno, {}};
            if ((flags & O_TRUNC) && ::ftruncate(file.get(), 0) != 0)
                return {-1, std::nullopt, errno, {}};
            const QByteArray leaf = walk.leaf();
            const bool exposed = walk.exposedHere();
            return {file.release(), std::nullopt, 0, GuardedPlace(walk.takeFolder(), leaf, identityOf(st)), exposed};
        }
        // A link where the walk found none was put there since, and is judged now (the
        // open itself fails on it with ELOOP, or with EACCES where the kernel applies
        // its own link rule).
        const int error = errno;
        struct stat leaf {};
        if (exclusive || ::fstatat(walk.folder(), walk.leaf().constData(), &leaf, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISLNK(leaf.st_mode))
            return {-1, std::nullopt, error, {}};
        outcome = walk.again();
    }
    return {-1, std::nullopt, ELOOP, {}};
}

QString keptFileMessage(const QString &path)
{
    return QStringLiteral("文件 %1 在共享目录中，不是本用户独有的普通文件，已保留。").arg(QDir::toNativeSeparators(path));
}

GuardedRemove removeGuarded(const QString &path)
{
    PathWalk walk(path);
    if (std::optional<GuardedRemove> failed = walkToRemove(walk, path))
        return *failed;
    const int folder = walk.folder();
    const QByteArray &leaf = walk.leaf();
    struct stat st {};
    if (::fstatat(folder, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {false, std::nullopt, errno};
    if (S_ISDIR(st.st_mode))
        return {false, std::nullopt, EISDIR};
    // In a shared or taken folder only a regular file the user may write there goes: not
    // another user's file, not a name of a file that has another, not a link.
    if (!S_ISREG(st.st_mode) ? walk.exposedHere() : !walk.mayWriteHere(st))
        return {false, keptFileMessage(path), EACCES};
    runRaceHook(path);
    // Removed only while the name still names the file judged. In a sticky shared folder
    // only the file's owner (the user or root), the folder's owner or root may change the
    // name meanwhile; in one without the sticky bit anyone may remove any name there, so
    // what a swap could make this removal take its maker could remove himself.
    struct stat now {};
    if (::fstatat(folder, leaf.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return {false, std::nullopt, errno};
    if (identityOf(now) != identityOf(st) || (now.st_mode & S_IFMT) != (st.st_mode & S_IFMT))
        return {false, keptFileMessage(path), EACCES};
    if (::unlinkat(folder, leaf.constData(), 0) != 0)
        return {false, std::nullopt, errno};
    return {true, std::nullopt, 0};
}


int makePathGuarded(const QString &path, mode_t mode)
{
    QString target = path;
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    PathWalk walk(target);
    walk.makeMissingFolders(mode);
    const auto outcome = [&walk](PathWalk::Outcome o) {
        return o == PathWalk::Outcome::Refused ? EACCES : o == PathWalk::Outcome::Failed ? walk.error() : 0;
    };
    // EISDIR: the path ends in a folder the walk reached ("/", "..").
    if (const int error = outcome(walk.walk(false)))
        return error == EISDIR ? 0 : error;
    struct stat st {};
    if (::fstatat(walk.folder(), walk.leaf().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return errno;
        if (::mkdirat(walk.folder(), walk.leaf().constData(), mode) == 0)
            return 0;
        if (errno != EEXIST || ::fstatat(walk.folder(), walk.leaf().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
    }
    if (S_ISDIR(st.st_mode))
        return 0;
    if (!S_ISLNK(st.st_mode))
        return EEXIST;
    // A link at the last part counts when the rule lets it be followed and it leads to a
    // folder; nothing is made at its far end.
    walk.makeMissingFolders(std::nullopt);
    if (const int error = outcome(walk.again(true)))
        return error;
    return ::fstatat(walk.folder(), walk.leaf().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        ? 0
        : EEXIST;
}

int makeFolderGuarded(const QString &path, mode_t mode)
{
    PathWalk walk(path);
    switch (walk.walk(false)) {
    case PathWalk::Outcome::Refused:
        return EACCES;
    case PathWalk::Outcome::Failed:
        return walk.error();
    case PathWalk::Outcome::Reached:
        break;
    }
    return ::mkdirat(walk.folder(), walk.leaf().constData(), mode) == 0 ? 0 : errno;
}

GuardedReplace replaceGuarded(const QString &path, const QByteArray &bytes, ReplaceAccess access)
{
    PathWalk walk(path);
    switch (walk.walk()) {
    case PathWalk::Outcome::Refused:
        return {false, plantedLinkMessage(path), {}};
    case PathWalk::Outcome::Failed:
        return {false, std::nullopt, errorText(walk.error())};
    case PathWalk::Outcome::Reached:
        break;
    }
    const int folder = walk.folder();
    const QByteArray &leaf = walk.leaf();
    struct stat old {};
    const bool replacing = ::fstatat(folder, leaf.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // Another user's file in a shared folder is theirs, also for root, which the sticky
    // bit does not stop, and so is a name there of a file that has another (the other may
    // be anyone's); a file made read-only keeps its content, as a write to it would fail.
    if (replacing && !walk.mayWriteHere(old))
        return {false, std::nullopt, keptFileMessage(path)};
    if (replacing && !writableByUs(folder, leaf, old))
        return {false, std::nullopt, errorText(EACCES)};
    // The new file keeps the old one's group, and where root replaces a file of another
    // user's (that user's settings file) its owner too, so they can write it again. A user
    // may give his file only a group he is in; one he has left leaves the copy his own
    // group, as an editor's save does.
    const bool keepOwner = replacing && ::geteuid() == 0 && old.st_uid != 0;
    const bool ownerOnly = access == ReplaceAccess::OwnerOnly;
    // A copy that takes the old file's mode is private until it has it.
    auto created = createCopy(folder, leaf, ownerOnly || replacing ? 0600 : 0666);
    const Fd &copy = created.first;
    const QByteArray copyName = created.second;
    struct stat copied {};
    if (!copy.isOpen() || ::fstat(copy.get(), &copied) != 0)
        return {false, std::nullopt, errorText(errno)};
    const FileIdentity copyId = identityOf(copied);
    // The copy is removed, and put in place, only while its name is still the copy's:
    // in another user's folder that user may have put a file of theirs at the name.
    const auto discard = [&](int error) {
        if (namesFile(folder, copyName, copyId))
            ::unlinkat(folder, copyName.constData(), 0);
        return GuardedReplace{false, std::nullopt, errorText(error)};
    };
    const mode_t finalMode = ownerOnly ? mode_t(0600) : old.st_mode & 07777;
    // The owner first: a change of owner clears the set-ID bits that the mode then sets.
    if (keepOwner && ::fchown(copy.get(), old.st_uid, old.st_gid) != 0)
        return discard(errno);
    if (replacing && !keepOwner && copied.st_gid != old.st_gid && ::fchown(copy.get(), uid_t(-1), old.st_gid) != 0
        && errno != EPERM)
        return discard(errno);
    if ((ownerOnly || replacing) && ::fchmod(copy.get(), finalMode) != 0)
        return discard(errno);
    if (!writeAll(copy.get(), bytes) || ::fsync(copy.get()) != 0)
        return discard(errno);
    runRaceHook(path);
    if (!namesFile(folder, copyName, copyId))
        return discard(ESTALE);
    // The folder's handle, not its path: the file lands in the folder that was checked,
    // and a link put at the last part since is replaced, not followed.
    if (::renameat(folder, copyName.constData(), folder, leaf.constData()) != 0)
        return discard(errno);
    return {true, std::nullopt, {}};
}

void setLinkGuardRaceHook(std::function<void(const QString &path)> hook)
{
    std::lock_guard lock(hookMutex);
    raceHook = std::move(hook);
}

}  // namespace lumaro::platform
