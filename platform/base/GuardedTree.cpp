#include "platform/base/GuardedPlace.h"
#include "platform/base/LinkGuard.h"
#include "platform/base/PathWalk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumaro::platform {
namespace {

using namespace pathwalk;

// A tree deeper than this is left below that depth: each level holds a folder handle.
constexpr int kMaxTreeDepth = 256;

// What a tree removal left, and why.
struct TreeRemoval {
    std::optional<QString> kept;  // names the first thing left that is not the user's
    int error = 0;                // the first failure otherwise

    // Names the entry `name` in the folder (a handle) and whose it is: what stands at the
    // name now (a link put in place of a folder is its maker's), else what was seen there.
    void keep(const QString &path, int folder, const QByteArray &name, uid_t seenOwner)
    {
        if (kept)
            return;
        struct stat now {};
        const uid_t owner =
            ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 ? now.st_uid : seenOwner;
        kept = QStringLiteral("%1, which belongs to %2, is left in place: it is not this user's, or it changed "
                              "while the folder around it was removed")
                   .arg(QDir::toNativeSeparators(path), ownerName(owner));
    }
    void fail(int e)
    {
        if (!error)
            error = e;
    }
};

void removeFolderIn(int parent, const QByteArray &name, const struct stat &seen, const QString &path, int depth,
                    TreeRemoval &r);

// Removes what lies in the folder (a handle): the user's own files and links by their
// names, never following a link, and the user's own folders through their handles, one
// level at a time. Anything of another user's stays, and so does the folder around it.
void emptyFolder(int folder, const QString &path, int depth, TreeRemoval &r)
{
    // The names are read through a second handle: reading moves the handle's position.
    Fd second(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    DIR *dir = second.isOpen() ? ::fdopendir(second.get()) : nullptr;
    if (!dir) {
        r.fail(errno);
        return;
    }
    second.release();
    std::vector<QByteArray> names;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        const QString entryPath = path + QLatin1Char('/') + QFile::decodeName(name);
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                r.fail(errno);
            continue;
        }
        if (st.st_uid != ::geteuid()) {
            r.keep(entryPath, folder, name, st.st_uid);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            runRaceHook(entryPath);
            removeFolderIn(folder, name, st, entryPath, depth + 1, r);
            continue;
        }
        // A file or link goes by its name, only while the name still names what was
        // looked at: a link is never followed, and what was put in its place stays.
        struct stat now {};
        if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || identityOf(now) != identityOf(st)
            || (now.st_mode & S_IFMT) != (st.st_mode & S_IFMT)) {
            r.keep(entryPath, folder, name, st.st_uid);
            continue;
        }
        if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT)
            r.fail(errno);
    }
}

// Removes the folder `name` in the parent (a handle) that was seen as `seen`, with what
// lies in it, through its own handle: opened without following a link, and only while it
// is that very folder and the user's own. The name goes last, only while it still names
// the folder emptied.
void removeFolderIn(int parent, const QByteArray &name, const struct stat &seen, const QString &path, int depth,
                    TreeRemoval &r)
{
    if (depth > kMaxTreeDepth) {
        r.fail(ELOOP);
        return;
    }
    Fd folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!folder.isOpen() || ::fstat(folder.get(), &st) != 0 || identityOf(st) != identityOf(seen)
        || st.st_uid != ::geteuid()) {
        r.keep(path, parent, name, seen.st_uid);
        return;
    }
    // A folder of the user's own that he may not change (0555) is opened to him through
    // its handle, which is that folder whatever is renamed meanwhile.
    if ((st.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(folder.get(), (st.st_mode & 07777) | S_IRWXU) != 0) {
        r.fail(errno);
        return;
    }
    emptyFolder(folder.get(), path, depth, r);
    runRaceHook(path);
    if (!namesFile(parent, name, identityOf(st))) {
        r.keep(path, parent, name, seen.st_uid);
        return;
    }
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        r.fail(errno);
}

}  // namespace

using namespace pathwalk;

GuardedRemove removeTreeGuarded(const QString &path)
{
    PathWalk walk(path);
    if (std::optional<GuardedRemove> failed = walkToRemove(walk, path))
        return *failed;
    struct stat st {};
    if (::fstatat(walk.folder(), walk.leaf().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {false, std::nullopt, errno};
    if (!S_ISDIR(st.st_mode))
        return {false, std::nullopt, ENOTDIR};
    TreeRemoval r;
    if (st.st_uid != ::geteuid()) {
        r.keep(path, walk.folder(), walk.leaf(), st.st_uid);
        return {false, r.kept, EACCES};
    }
    runRaceHook(path);
    removeFolderIn(walk.folder(), walk.leaf(), st, path, 0, r);
    if (r.kept)
        return {false, r.kept, EACCES};
    if (r.error)
        return {false, std::nullopt, r.error};
    return {true, std::nullopt, 0};
}

}  // namespace lumaro::platform
