#include "platform/base/LinkGuard.h"
#include "platform/base/PathWalk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace lumaro::platform {
namespace pathwalk {

// Why another user could swap what lies in the folder, by the rule for a path handed to a
// library; nothing when no one but the user, root or the user's team can. A folder other
// users may write to (every user, a group the user is not in, or whom its access list
// gives write) needs the sticky bit (then they can rename only their own names); a folder
// another user made below such a one is his to fill; and a folder's owner may rename
// anything in it, sticky or not, so it must be the user's or root's, unless it is a team
// folder: writable by its group, and the user is in that group.
std::optional<QString> folderRisk(const struct stat &st, const Frame &frame)
{
    const QString folder = folderName(frame);
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("the folder %1 may be written by every user and has no sticky bit: anyone may swap "
                              "what lies in it")
            .arg(folder);
    if (frame.taken)
        return QStringLiteral("the folder %1 belongs to %2 and lies below a folder other users may write to: he "
                              "may swap what lies in it")
            .arg(folder, ownerName(st.st_uid));
    if (!oursOrRoot(st.st_uid) && !((st.st_mode & S_IWGRP) && userInGroup(st.st_gid)))
        return QStringLiteral("the folder %1 belongs to %2, who may rename what lies in it").arg(folder, ownerName(st.st_uid));
    if (frame.shared && !frame.sticky)
        return QStringLiteral("the folder %1 has no sticky bit and may be written by %2: they may swap what lies in it")
            .arg(folder, *frame.writers);
    return std::nullopt;
}

}  // namespace pathwalk

using namespace pathwalk;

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
        // Every folder reached so far is out of other users' reach. What is missing in one
        // of them only the user (or root, or his team) can make, and the library fails as
        // this did; in a shared sticky one anyone can make it first, a folder of his that
        // the library would then write into, so a path written there is refused as a
        // missing file there is.
        if (access == LibraryAccess::Writes && walk.error() == ENOENT && !walk.missing().isEmpty()
            && walk.exposedHere())
            return refused(QStringLiteral("the folder %1 is missing in the folder %2, which other users may write "
                                          "to: another user may make it first")
                               .arg(QFile::decodeName(walk.missing()), QFile::decodeName(walk.folderPath())));
        return std::nullopt;
    case PathWalk::Outcome::Reached:
        break;
    }
    struct stat st {};
    Fd last(::openat(walk.folder(), walk.leaf().constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const bool there = last.isOpen() && ::fstat(last.get(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        if (const std::optional<QString> risk = walk.judgeLastFolder(last.get(), st))
            return refused(*risk);
        return std::nullopt;
    }
    if (access == LibraryAccess::Reads || !walk.exposedHere())
        return std::nullopt;
    // In a shared sticky folder the file must be one the user may write there; a missing
    // one would be made by name, where another user may put a link first.
    const QString folder = QFile::decodeName(walk.folderPath());
    if (!there)
        return refused(QStringLiteral("the file would be made by name in the folder %1, which other users may write "
                                      "to: another user may put a link at its name first")
                           .arg(folder));
    if (!S_ISREG(st.st_mode) || !walk.mayWriteHere(st))
        return refused(QStringLiteral("in the folder %1, which other users may write to, it is not a file of this "
                                      "user's own with one name")
                           .arg(folder));
    return std::nullopt;
}

}  // namespace lumaro::platform
