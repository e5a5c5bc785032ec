#include "platform/base/LinkGuard.h"
#include "platform/base/PathWalk.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <sys/stat.h>

namespace lumaro::platform {
namespace pathwalk {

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

}  // namespace lumaro::platform
