#pragma once

// The path walk shared by the guarded layer's files: the walk itself, the folder frames it
// holds and the small helpers its users share. Not for use outside platform/base.

#include "platform/base/GuardedPlace.h"
#include "platform/base/LinkGuard.h"
#include "platform/base/OtherWriters.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumaro::platform::pathwalk {

// As many links as the kernel follows in one path before it gives up with ELOOP.
inline constexpr int kMaxLinks = 40;
// As many folders as one path can name: each takes a character and a slash at least.
inline constexpr int kMaxMade = PATH_MAX / 2;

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

// The user running the program, or root: the only owners whose links and files are
// taken at their word below a shared folder.
inline bool oursOrRoot(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

// Runs the hook that tests set with setLinkGuardRaceHook, if any.
void runRaceHook(const QString &path);

// One folder of the walk, held open (O_PATH) so the next part is looked up in it and
// nowhere else.
struct Frame {
    Fd fd;
    QByteArray path;        // the folder's path as the walk reached it
    // A shared folder: one that other users may write to (otherWriters), every user or
    // another group or user the access list names, sticky (/tmp) or not. They may add a
    // name there, and without the sticky bit rename or remove any name too.
    bool shared = false;
    std::optional<QString> writers;  // who they are, for messages
    bool sticky = false;
    bool inShared = false;  // this folder is a shared one or lies below one
    // Below a shared folder, this folder or one between it and the shared folder belongs
    // to another user (neither the user nor root): that user may have put anything here.
    bool taken = false;
};

inline QString folderName(const Frame &frame)
{
    return QFile::decodeName(frame.path);
}

// Why another user could swap what lies in the folder, by the rule for a path handed to a
// library (LibraryPathJudge.cpp); nothing when no one but the user, root or the user's team
// can.
std::optional<QString> folderRisk(const struct stat &st, const Frame &frame);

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
    Outcome walk(bool followLast = true);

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
    std::optional<QString> judgeLastFolder(int fd, const struct stat &st) const
    {
        return folderRisk(st, describe(fd, st, m_leaf));
    }

    // The name the walk found missing when it failed with ENOENT on the way, in the folder
    // reached (folderPath()); empty otherwise.
    const QByteArray &missing() const { return m_missing; }

private:
    bool start();

    bool restartAtRoot();

    // Puts the parts of `path` in front of the parts still to walk.
    void pushParts(const QByteArray &path)
    {
        const QList<QByteArray> parts = path.split('/');
        for (auto it = parts.crbegin(); it != parts.crend(); ++it)
            m_rest.push_back(*it);
    }

    void push(Fd fd, const struct stat &st, const QByteArray &name)
    {
        Frame frame = describe(fd.get(), st, name);
        frame.fd = std::move(fd);
        if (m_judge && !m_judgement)
            m_judgement = folderRisk(st, frame);
        m_frames.push_back(std::move(frame));
    }

    // The frame of a folder (a handle on it and its stat) named `name` in the folder the
    // walk holds.
    Frame describe(int fd, const struct stat &st, const QByteArray &name) const
    {
        Frame frame;
        frame.path = "/";
        if (S_ISDIR(st.st_mode))
            frame.writers = otherWriters(fd, st);
        frame.shared = frame.writers.has_value();
        frame.sticky = st.st_mode & S_ISVTX;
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

    Outcome follow(const Fd &link, const struct stat &st, const QByteArray &name);

    Outcome fail(int error)
    {
        m_error = error;
        return Outcome::Failed;
    }

    QString m_path;
    std::vector<Frame> m_frames;
    std::vector<QByteArray> m_rest;  // the parts still to walk, the next one last
    QByteArray m_leaf;
    QByteArray m_missing;
    int m_links = 0;
    int m_error = 0;
    std::optional<mode_t> m_makeMode;
    int m_made = 0;
    bool m_judge = false;
    std::optional<QString> m_judgement;
};

// Walks to the folder that holds the path's last part for a removal, a link at the last
// part not followed: nothing once there, else what the removal returns.
std::optional<GuardedRemove> walkToRemove(PathWalk &walk, const QString &path);

}  // namespace lumaro::platform::pathwalk
