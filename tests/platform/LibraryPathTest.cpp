#include "platform/base/LinkGuard.h"
#include "tests/support/AccessList.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/UnsharedFolder.h"

#include <QFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

bool file(const QString &path, uid_t owner)
{
    return makeFile(local(path), "x") && ::chown(local(path).constData(), owner, owner) == 0;
}

bool link(const QString &path, const QString &target, uid_t owner)
{
    const QByteArray p = local(path);
    return ::symlink(local(target).constData(), p.constData()) == 0 && ::lchown(p.constData(), owner, owner) == 0;
}

// A path handed to a library is judged for the user (played here, not root) from the
// root on. Every folder on the way must be out of other users' reach: a folder of his
// own, root's (its sticky 1777 one too), a team folder (2775) of his group, one whose
// access list gives write only to him, his team or read to others (or write its mask
// takes away), and links of his own between them are taken; a shared folder without the sticky bit, a folder (root's too)
// that a group he is not in may write to, one whose access list gives write to another
// user or a group he is not in, another user's folder (also a team folder of a group he
// is not in), another user's folder below a shared one (his team's too) and another
// user's link in a shared folder are refused, with the folder (or link) named. Written, a
// file in a shared sticky folder must be his own regular file there; a missing one is
// refused, and so is a path on which a folder is missing there.
TEST(LibraryPathTest, EveryFolderOnTheWayMustBeOutOfOtherUsersReach)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser attacker(0);
    const OtherUser colleague(2);
    const gid_t team = OtherUser(4).uid();
    struct Scene {
        QString base;
        uid_t me, other, colleague;
        gid_t team;
        QString at(const char *name) const { return base + u'/' + QString::fromUtf8(name); }
    };
    struct Case {
        const char *name;
        std::function<bool(const Scene &)> setUp;
        const char *path;  // below the base folder
        platform::LibraryAccess access;
        const char *refusal;  // words of the message, or nullptr when accepted
        const char *named;    // the folder or link the message names, below the base folder
        bool inTeam = false;
    };
    using platform::LibraryAccess;
    const auto home = [](const Scene &s) { return makeOwnedFolder(s.at("home"), s.me, s.me, 0700) && file(s.at("home/f"), s.me); };
    const auto tmp = [](const Scene &s) { return makeOwnedFolder(s.at("tmp"), 0, 0, 01777); };
    const auto ww = [](const Scene &s) {
        return makeOwnedFolder(s.at("ww"), 0, 0, 0777) && makeOwnedFolder(s.at("ww/mine"), s.me, s.me, 0700) && file(s.at("ww/mine/f"), s.me);
    };
    const Case cases[] = {
        {"a folder of the user's own", home, "home/f", LibraryAccess::Writes, nullptr, nullptr},
        {"the user's folder in root's sticky folder",
         [&](const Scene &s) { return tmp(s) && makeOwnedFolder(s.at("tmp/mine"), s.me, s.me, 0700); }, "tmp/mine/f",
         LibraryAccess::Writes, nullptr, nullptr},
        {"the user's own file in root's sticky folder, written",
         [&](const Scene &s) { return tmp(s) && file(s.at("tmp/f"), s.me); }, "tmp/f", LibraryAccess::Writes, nullptr,
         nullptr},
        {"a missing file in root's sticky folder, read", tmp, "tmp/f", LibraryAccess::Reads, nullptr, nullptr},
        {"a missing file in root's sticky folder, written", tmp, "tmp/f", LibraryAccess::Writes, "made by name", "tmp"},
        {"another user's file in root's sticky folder, written",
         [&](const Scene &s) { return tmp(s) && file(s.at("tmp/f"), s.other); }, "tmp/f", LibraryAccess::Writes,
         "not a file of this user's own", "tmp"},
        {"a colleague's team folder (2775) of the user's group",
         [](const Scene &s) { return makeOwnedFolder(s.at("team"), s.colleague, s.team, 02775); }, "team/f",
         LibraryAccess::Writes, nullptr, nullptr, true},
        {"a colleague's team folder (2775) of a group the user is not in",
         [](const Scene &s) { return makeOwnedFolder(s.at("team"), s.colleague, s.team, 02775); }, "team/f",
         LibraryAccess::Writes, "belongs to", "team"},
        {"root's folder writable by a group the user is not in",
         [](const Scene &s) { return makeOwnedFolder(s.at("grp"), 0, s.team, 02775); }, "grp/f", LibraryAccess::Reads,
         "no sticky bit and may be written by the group ID", "grp"},
        {"root's folder writable by the user's group",
         [](const Scene &s) { return makeOwnedFolder(s.at("grp"), 0, s.team, 02775); }, "grp/f", LibraryAccess::Writes, nullptr,
         nullptr, true},
        {"root's sticky folder writable by a group the user is not in",
         [](const Scene &s) { return makeOwnedFolder(s.at("grp"), 0, s.team, 03775) && makeOwnedFolder(s.at("grp/mine"), s.me, s.me, 0700); },
         "grp/mine/f", LibraryAccess::Reads, nullptr, nullptr},
        {"the user's folder whose access list gives another user write",
         [&](const Scene &s) { return home(s) && addAccessEntry(s.at("home"), QStringLiteral("u:%1:rwx").arg(s.other)); },
         "home/f", LibraryAccess::Reads, "through its access list", "home"},
        {"root's folder whose access list gives a group the user is not in write",
         [&](const Scene &s) {
             return makeOwnedFolder(s.at("acl"), 0, 0, 0755) && addAccessEntry(s.at("acl"), QStringLiteral("g:%1:rwx").arg(s.team));
         },
         "acl/f", LibraryAccess::Reads, "which this user is not in, through its access list", "acl"},
        {"root's folder whose access list gives the user's group write",
         [&](const Scene &s) {
             return makeOwnedFolder(s.at("acl"), 0, 0, 0755) && addAccessEntry(s.at("acl"), QStringLiteral("g:%1:rwx").arg(s.team));
         },
         "acl/f", LibraryAccess::Writes, nullptr, nullptr, true},
        {"the user's folder whose access list gives the user and root write, and another user read",
         [&](const Scene &s) {
             return home(s) && addAccessEntry(s.at("home"), QStringLiteral("u:%1:rwx,u:0:rwx,u:%2:r-x").arg(s.me).arg(s.other));
         },
         "home/f", LibraryAccess::Writes, nullptr, nullptr},
        {"the user's folder whose access list gives another user write that its mask takes away",
         [&](const Scene &s) {
             return home(s) && addAccessEntry(s.at("home"), QStringLiteral("u:%1:rwx,m::r-x").arg(s.other));
         },
         "home/f", LibraryAccess::Writes, nullptr, nullptr},
        {"a missing folder in root's sticky folder, written", tmp, "tmp/sub/f", LibraryAccess::Writes,
         "is missing in the folder", "tmp"},
        {"a missing folder in root's sticky folder, read", tmp, "tmp/sub/f", LibraryAccess::Reads, nullptr, nullptr},
        {"a missing folder in a folder of the user's own, written", home, "home/sub/f", LibraryAccess::Writes, nullptr,
         nullptr},
        {"another user's folder",
         [](const Scene &s) {
             return makeOwnedFolder(s.at("alice"), s.other, s.other, 0755) && makeOwnedFolder(s.at("alice/mine"), s.me, s.me, 0700);
         },
         "alice/mine/f", LibraryAccess::Reads, "who may rename what lies in it", "alice"},
        {"a shared folder without the sticky bit", ww, "ww/mine/f", LibraryAccess::Reads, "no sticky bit", "ww"},
        {"a shared folder without the sticky bit, named itself", ww, "ww", LibraryAccess::Reads, "no sticky bit", "ww"},
        {"root's sticky folder, named itself", tmp, "tmp", LibraryAccess::Reads, nullptr, nullptr},
        {"another user's sticky folder in a shared one",
         [&](const Scene &s) {
             return tmp(s) && makeOwnedFolder(s.at("tmp/x"), s.other, s.other, 01777) && makeOwnedFolder(s.at("tmp/x/mine"), s.me, s.me, 0700);
         },
         "tmp/x/mine/f", LibraryAccess::Reads, "lies below a folder other users may write to", "tmp/x"},
        {"a colleague's team folder in a shared one",
         [&](const Scene &s) { return tmp(s) && makeOwnedFolder(s.at("tmp/team"), s.colleague, s.team, 02775); }, "tmp/team/f",
         LibraryAccess::Reads, "lies below a folder other users may write to", "tmp/team", true},
        {"another user's link in root's sticky folder",
         [&](const Scene &s) { return home(s) && tmp(s) && link(s.at("tmp/l"), s.at("home"), s.other); }, "tmp/l/f",
         LibraryAccess::Reads, "the link", "tmp/l"},
        {"the user's own link in his folder to a folder of his",
         [&](const Scene &s) {
             return home(s) && makeOwnedFolder(s.at("home/real"), s.me, s.me, 0700) && link(s.at("home/l"), s.at("home/real"), s.me);
         },
         "home/l/f", LibraryAccess::Writes, nullptr, nullptr},
        {"the user's own link into a shared folder without the sticky bit",
         [&](const Scene &s) { return home(s) && ww(s) && link(s.at("home/l"), s.at("ww/mine"), s.me); }, "home/l/f",
         LibraryAccess::Writes, "no sticky bit", "ww"},
    };
    const OtherUser me(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnsharedFolder base(me);
        if (!base.isValid())
            GTEST_SKIP() << kUnsharedFolderMissing;
        const Scene scene{base.path(), me.uid(), attacker.uid(), colleague.uid(), team};
        ASSERT_TRUE(c.setUp(scene));
        const QString path = scene.at(c.path);
        const QString named = c.named ? scene.at(c.named) : QString();
        const OtherUser user = c.inTeam ? me.inGroup(team) : me;
        EXPECT_TRUE(user.run([&] {
            const std::optional<QString> refusal = platform::libraryPathRefusal(path, c.access);
            const bool right = c.refusal ? refusal && refusal->contains(QString::fromUtf8(c.refusal))
                    && (refusal->contains(named + u' ') || refusal->contains(named + u',')) && refusal->startsWith(path)
                                         : !refusal;
            if (!right)
                std::fprintf(stderr, "%s\n", refusal ? qPrintable(*refusal) : "accepted");
            return right;
        }));
    }
}

}  // namespace
}  // namespace lumaro::test
