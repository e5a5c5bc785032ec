#include "platform/base/LinkGuard.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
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
namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;
// As many folders as one path can name: each takes a character and a slash at least.
constexpr int kMaxMade = PATH_MAX / 2;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }

private:
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
};

// A folder every user may write to, sticky (/tmp) or not: anyone may add a name there,
// and without the sticky bit rename or remove any name too.
bool sharedFolder(const struct stat &st)
{
    return S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH);
}

// The user running the program, or root: the only owners whose links and files are
// taken at their word below a shared folder.
bool oursOrRoot(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

// Whether the user is in the group, as the kernel sees it when it checks access.
bool userInGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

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

// One folder of the walk, held open (O_PATH) so the next part is looked up in it and
// nowhere else.
struct Frame {
    Fd fd;
    QByteArray path;        // the folder's path as the walk reached it
    bool shared = false;    // every user may write to this folder
    bool inShared = false;  // this folder is a shared one or lies below one
    // Below a shared folder, this folder or one between it and the shared folder belongs
    // to another user (neither the user nor root): that user may have put anything here.
    bool taken = false;
};

QString folderName(const Frame &frame)
{
    return QFile::decodeName(frame.path);
}

// Why another user could swap what lies in the folder, by the rule for a path handed to a
// library; nothing when no one but the user, root or the user's team can. A folder every
// user may write to needs the sticky bit (then others can rename only their own names); a
// folder another user made below such a one is his to fill; and a folder's owner may
// rename anything in it, sticky or not, so it must be the user's or root's, unless it is a
// team folder: writable by its group, and the user is in that group.
std::optional<QString> folderRisk(const struct stat &st, const Frame &frame)
{
    const QString folder = folderName(frame);
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("the folder %1 may be written by every user and has no sticky bit: anyone may swap "
                              "what lies in it")
            .arg(folder);
    if (frame.taken)
        return QStringLiteral("the folder %1 belongs to %2 and lies below a folder every user may write to: he "
                              "may swap what lies in it")
            .arg(folder, ownerName(st.st_uid));
    if (!oursOrRoot(st.st_uid) && !((st.st_mode & S_IWGRP) && userInGroup(st.st_gid)))
        return QStringLiteral("the folder %1 belongs to %2, who may rename what lies in it").arg(folder, ownerName(st.st_uid));
    return std::nullopt;
}

// Walks a path the way the kernel does, one part at a time, to the folder that holds
// its last part, judging each link it meets before following it.
class PathWalk {
public:
    enum class Outcome { Reached, Refused, Failed };

    explicit PathWalk(const QString &path) : m_path(path) {}

    // Folders missing on the way to the last part are made (with `mode`, less the umask)
    // as the walk reaches them, each in the folder handle the walk holds; off again with
    // nothing.
    void makeMissingFolders(std::optional<mode_t> mode) { m_makeMode = mode; }

    // Judges every folder the walk enters under the rule for a path handed to a library
    // (libraryPathRefusal): the walk is refused at the first one that fails, and
    // judgement() says which and why.
    void judgeFolders() { m_judge = true; }
    const std::optional<QString> &judgement() const { return m_judgement; }

    // Reaches the folder that holds the last part. A link at the last part is followed
    // too unless `followLast` is false; the last part is then the name of a file that
    // is not a link, or of nothing, at the moment it was looked at.
    Outcome walk(bool followLast = true)
    {
        if (m_frames.empty() && !start())
            return Outcome::Failed;
        while (!m_rest.empty()) {
            if (m_judgement)
                return Outcome::Refused;
            QByteArray part = std::move(m_rest.back());
            m_rest.pop_back();
            const bool last = m_rest.empty();
            if (part.isEmpty() || part == ".") {
                if (last)
                    return fail(EISDIR);
                continue;
            }
            if (part == "..") {
                if (m_frames.size() > 1)
                    m_frames.pop_back();
                if (last)
                    return fail(EISDIR);
                continue;
            }
            Fd entry(::openat(folder(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!entry.isOpen()) {
                if (last && errno == ENOENT) {
                    m_leaf = part;
                    return Outcome::Reached;
                }
                if (errno == ENOENT && m_makeMode && ++m_made <= kMaxMade) {
                    // Made here, or by someone else meanwhile: looked at again either way.
                    if (::mkdirat(folder(), part.constData(), *m_makeMode) != 0 && errno != EEXIST)
                        return fail(errno);
                    m_rest.push_back(std::move(part));
                    continue;
                }
                return fail(errno);
            }
            struct stat st {};
            if (::fstat(entry.get(), &st) != 0)
                return fail(errno);
            if (S_ISLNK(st.st_mode) && (!last || followLast)) {
                if (const Outcome o = follow(entry, st, part); o != Outcome::Reached)
                    return o;
                continue;
            }
            if (last) {
                m_leaf = part;
                return Outcome::Reached;
            }
            if (!S_ISDIR(st.st_mode))
                return fail(ENOTDIR);
            push(std::move(entry), st, part);
            if (m_judgement)
                return Outcome::Refused;
        }
        return fail(EISDIR);
    }

    // The last part, looked at again from the folder reached: for an open that found a
    // link planted there after the walk.
    Outcome again(bool followLast = true)
    {
        m_rest.push_back(std::exchange(m_leaf, {}));
        return walk(followLast);
    }

    int folder() const { return m_frames.back().fd.get(); }
    const QByteArray &leaf() const { return m_leaf; }
    int error() const { return m_error; }

    // The folder reached, handed over to the caller; the walk is done with it.
    int takeFolder() { return m_frames.back().fd.release(); }

    // Whether a link of that owner in the folder reached is followed: anywhere but in a
    // shared folder or a taken one, and there only when the link is the user's or root's
    // and no folder between it and the shared folder is another user's.
    bool linkTrustedHere(uid_t owner) const
    {
        const Frame &in = m_frames.back();
        return !exposed(in) || (!in.taken && oursOrRoot(owner));
    }

    // Whether the file (its stat) in the folder reached may be written to: in a shared or
    // taken folder only one with no second name that is the user's own, or root's where no
    // folder between is another user's.
    bool mayWriteHere(const struct stat &st) const
    {
        const Frame &in = m_frames.back();
        return !exposed(in)
            || (st.st_nlink == 1 && (st.st_uid == ::geteuid() || (st.st_uid == 0 && !in.taken)));
    }

    // Whether the folder reached is a shared one or a taken one.
    bool exposedHere() const { return exposed(m_frames.back()); }
    // The path of the folder reached, as the walk reached it.
    const QByteArray &folderPath() const { return m_frames.back().path; }

    // Judges the folder at the last part, as one the walk would enter: a path that names
    // a folder is handed on with it.
    std::optional<QString> judgeLastFolder(const struct stat &st) const
    {
        return folderRisk(st, describe(st, m_leaf));
    }

private:
    bool start()
    {
        QByteArray path = QFile::encodeName(m_path);
        if (path.isEmpty()) {
            m_error = ENOENT;
            return false;
        }
        if (!path.startsWith('/')) {
            // The physical current folder: the folders above it are walked too.
            char cwd[PATH_MAX];
            if (!::getcwd(cwd, sizeof cwd)) {
                m_error = errno;
                return false;
            }
            path = QByteArray(cwd) + '/' + path;
        }
        if (!restartAtRoot())
            return false;
        pushParts(path);
        return true;
    }

    bool restartAtRoot()
    {
        Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!root.isOpen() || ::fstat(root.get(), &st) != 0) {
            m_error = errno;
            return false;
        }
        m_frames.clear();
        push(std::move(root), st, {});
        return true;
    }

    // Puts the parts of `path` in front of the parts still to walk.
    void pushParts(const QByteArray &path)
    {
        const QList<QByteArray> parts = path.split('/');
        for (auto it = parts.crbegin(); it != parts.crend(); ++it)
            m_rest.push_back(*it);
    }

    void push(Fd fd, const struct stat &st, const QByteArray &name)
    {
        Frame frame = describe(st, name);
        frame.fd = std::move(fd);
        if (m_judge && !m_judgement)
            m_judgement = folderRisk(st, frame);
        m_frames.push_back(std::move(frame));
    }

    // The frame of a folder (its stat) named `name` in the folder the walk holds.
    Frame describe(const struct stat &st, const QByteArray &name) const
    {
        Frame frame;
        frame.path = "/";
        frame.shared = sharedFolder(st);
        frame.inShared = frame.shared;
        if (!m_frames.empty()) {
            const Frame &above = m_frames.back();
            frame.path = (above.path == "/" ? QByteArray() : above.path) + '/' + name;
            frame.inShared = frame.inShared || above.inShared;
            // A folder that another user made below a shared one, their own sticky 1777
            // folder in /tmp included, is theirs to fill: nothing in it or below it is
            // taken at its owner's word, whoever the owner of the shared folder is.
            frame.taken = above.taken || (above.inShared && !oursOrRoot(st.st_uid));
        }
        return frame;
    }

    static bool exposed(const Frame &frame) { return frame.shared || frame.taken; }

    Outcome follow(const Fd &link, const struct stat &st, const QByteArray &name)
    {
        if (!linkTrustedHere(st.st_uid)) {
            if (m_judge)
                m_judgement = QStringLiteral("the link %1 belongs to %2 and lies in a folder other users may write to")
                                  .arg(QDir(folderName(m_frames.back())).filePath(QFile::decodeName(name)),
                                       ownerName(st.st_uid));
            return Outcome::Refused;
        }
        if (++m_links > kMaxLinks)
            return fail(ELOOP);
        // The target is read from the link that was judged, not looked up again by name.
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(link.get(), "", target, sizeof target);
        if (n < 0)
            return fail(errno);
        if (n == 0 || std::size_t(n) >= sizeof target)
            return fail(n == 0 ? ENOENT : ENAMETOOLONG);
        const QByteArray text(target, n);
        if (text.startsWith('/') && !restartAtRoot())
            return Outcome::Failed;
        pushParts(text);
        return Outcome::Reached;
    }

    Outcome fail(int error)
    {
        m_error = error;
        return Outcome::Failed;
    }

    QString m_path;
    std::vector<Frame> m_frames;
    std::vector<QByteArray> m_rest;  // the parts still to walk, the next one last
    QByteArray m_leaf;
    int m_links = 0;
    int m_error = 0;
    std::optional<mode_t> m_makeMode;
    int m_made = 0;
    bool m_judge = false;
    std::optional<QString> m_judgement;
};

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

// Walks to the folder that holds the path's last part for a removal, a link at the last
// part not followed: nothing once there, else what the removal returns.
std::optional<GuardedRemove> walkToRemove(PathWalk &walk, const QString &path)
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

// A tree deeper than this is left below that depth: each level holds a folder handle.
constexpr int kMaxTreeDepth = 256;

// What a tree removal left, and why.
struct TreeRemoval {
    std::optional<QString> kept;  // names the first thing left that is not the user's
    int error = 0;                // the first failure otherwise

    void keep(const QString &path)
    {
        if (!kept)
            kept = QStringLiteral("%1 is left in place: it is not this user's, or it changed while the folder "
                                  "around it was removed")
                       .arg(QDir::toNativeSeparators(path));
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
            r.keep(entryPath);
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
            r.keep(entryPath);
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
        r.keep(path);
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
        r.keep(path);
        return;
    }
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        r.fail(errno);
}

}  // namespace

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
            return {file.release(), std::nullopt, 0, GuardedPlace(walk.takeFolder(), leaf, identityOf(st))};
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

std::optional<QString> libraryPathRefusal(const QString &path, LibraryAccess access)
{
    runRaceHook(path);
    const auto refused = [&path](const QString &why) {
        return QStringLiteral("%1 is not handed to the library: %2").arg(QDir::toNativeSeparators(path), why);
    };
    PathWalk walk(path);
    walk.judgeFolders();
    switch (walk.walk()) {
    case PathWalk::Outcome::Refused:
        return refused(walk.judgement().value_or(plantedLinkMessage(path)));
    case PathWalk::Outcome::Failed:
        // Every folder reached so far is out of other users' reach: what is missing there
        // only the user (or root, or his team) can make, and the library fails as this did.
        return std::nullopt;
    case PathWalk::Outcome::Reached:
        break;
    }
    struct stat st {};
    const bool there = ::fstatat(walk.folder(), walk.leaf().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        if (const std::optional<QString> risk = walk.judgeLastFolder(st))
            return refused(*risk);
        return std::nullopt;
    }
    if (access == LibraryAccess::Reads || !walk.exposedHere())
        return std::nullopt;
    // In a shared sticky folder the file must be one the user may write there; a missing
    // one would be made by name, where another user may put a link first.
    const QString folder = QFile::decodeName(walk.folderPath());
    if (!there)
        return refused(QStringLiteral("the file would be made by name in the folder %1, which every user may write "
                                      "to: another user may put a link at its name first")
                           .arg(folder));
    if (!S_ISREG(st.st_mode) || !walk.mayWriteHere(st))
        return refused(QStringLiteral("in the folder %1, which every user may write to, it is not a file of this "
                                      "user's own with one name")
                           .arg(folder));
    return std::nullopt;
}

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
        r.keep(path);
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
