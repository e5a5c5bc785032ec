#include "platform/base/IniProfile.h"
#include "platform/base/LinkGuard.h"
#include "tests/support/AccessList.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/UnsharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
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

bool makeFolder(const QByteArray &path, mode_t mode)
{
    return ::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), mode) == 0;
}

// A team folder (2775) that root makes for the owner and gives the group.
bool makeTeamFolder(const QByteArray &path, uid_t owner, gid_t group)
{
    return ::mkdir(path.constData(), 0700) == 0 && ::chown(path.constData(), owner, group) == 0
        && ::chmod(path.constData(), 02775) == 0;
}

// The victim, another user (the attacker), a teammate of the victim's, and root, around
// a shared folder like /tmp. The victim keeps a file of notes in a folder of their own
// outside it. Users' groups are their user ids; the victim is in the teammate's too.
struct Scene {
    const SharedFolder &shared;
    QString home;
    OtherUser victim = OtherUser(1).inGroup(OtherUser(2).uid());
    OtherUser attacker{0};
    OtherUser teammate{2};

    QString notes() const { return home + "/notes.txt"; }
    QByteArray in(const char *name) const { return local(shared.file(QString::fromUtf8(name))); }
    bool folderOf(const OtherUser &user, const char *name, mode_t mode) const
    {
        const QByteArray path = in(name);
        return user.run([&] { return makeFolder(path, mode); });
    }
    bool linkOf(const OtherUser &user, const char *name, const QString &target) const
    {
        const QByteArray link = in(name);
        const QByteArray to = local(target);
        return user.run([&] { return ::symlink(to.constData(), link.constData()) == 0; });
    }
    bool fileOf(const OtherUser &user, const char *name) const
    {
        const QByteArray path = in(name);
        return user.run([&] { return makeFile(path, "theirs\n", 0666); });
    }
};

enum class Write { Append, Replace };

// Below a shared folder, played by a victim who is not root: another user's own sticky
// 1777 folder there, a shared folder without the sticky bit, or a folder of the victim's
// that a group he is not in or the attacker through its access list may write to, holds
// links and files of that user's (a link to the victim's notes, a station folder that
// leads to the victim's folder, a file of theirs at the name) and nothing of them is used,
// nor the victim's own link or root's in that user's folder. The victim's own 1777 folder,
// a team folder (2775) of his group, a folder of the victim's own (one whose access list
// gives others only read too), and root's links and files in the shared folder are used
// as before.
TEST(SharedFolderOwnersTest, BelowASharedFolderOnlyLinksAndFilesOfTheUserOrRootAreUsed)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    struct Case {
        const char *name;
        Write write;
        // Plants what the case needs and gives the name, in the shared folder, that the
        // victim writes.
        std::function<const char *(const Scene &)> plant;
        // Where the record lands; empty when it is refused.
        std::function<QString(const Scene &)> landsIn;
        const char *theirs = nullptr;  // another user's file that must stay as it was
    };
    const auto refused = [](const Scene &) { return QString(); };
    const auto inNotes = [](const Scene &s) { return s.notes(); };
    const auto inHome = [](const char *name) { return [name](const Scene &s) { return s.home + "/" + name; }; };
    const auto inShared = [](const char *name) {
        return [name](const Scene &s) { return s.shared.file(QString::fromUtf8(name)); };
    };
    const auto orNull = [](bool planted, const char *name) { return planted ? name : nullptr; };
    const Case cases[] = {
        {"the attacker's own 1777 folder: his link to the victim's notes", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.attacker, "x", 01777) && s.linkOf(s.attacker, "x/msg.jsonl", s.notes()),
                           "x/msg.jsonl");
         },
         refused},
        {"the attacker's own 1777 folder: his station folder link to the victim's folder", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.attacker, "x", 01777) && s.linkOf(s.attacker, "x/St", s.home), "x/St/1.csv");
         },
         refused},
        {"the attacker's own 1777 folder: the settings file replaced through his link", Write::Replace,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.attacker, "x", 01777) && s.linkOf(s.attacker, "x/MSCON.DLL", s.notes()),
                           "x/MSCON.DLL");
         },
         refused},
        {"the attacker's own 1777 folder: the victim's own link in it", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.attacker, "x", 01777) && s.linkOf(s.victim, "x/msg.jsonl", s.notes()),
                           "x/msg.jsonl");
         },
         refused},
        {"the attacker's own 1777 folder: root's link in it", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.attacker, "x", 01777)
                               && ::symlink(local(s.notes()).constData(), s.in("x/msg.jsonl").constData()) == 0,
                           "x/msg.jsonl");
         },
         refused},
        {"a shared folder without the sticky bit: another user's link to the victim's notes", Write::Append,
         [&](const Scene &s) {
             return orNull(makeFolder(s.in("ww"), 0777) && s.linkOf(s.attacker, "ww/msg.jsonl", s.notes()),
                           "ww/msg.jsonl");
         },
         refused},
        {"a shared folder without the sticky bit: another user's station folder link", Write::Append,
         [&](const Scene &s) {
             return orNull(makeFolder(s.in("ww"), 0777) && s.linkOf(s.attacker, "ww/St", s.home), "ww/St/1.csv");
         },
         refused},
        {"a shared folder without the sticky bit: another user's file appended to", Write::Append,
         [&](const Scene &s) { return orNull(makeFolder(s.in("ww"), 0777) && s.fileOf(s.attacker, "ww/1.csv"), "ww/1.csv"); },
         refused, "ww/1.csv"},
        {"a shared folder without the sticky bit: another user's file replaced", Write::Replace,
         [&](const Scene &s) {
             return orNull(makeFolder(s.in("ww"), 0777) && s.fileOf(s.attacker, "ww/MSCON.DLL"), "ww/MSCON.DLL");
         },
         refused, "ww/MSCON.DLL"},
        {"the victim's own 1777 folder: his link to his notes", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.victim, "mine", 01777) && s.linkOf(s.victim, "mine/msg.jsonl", s.notes()),
                           "mine/msg.jsonl");
         },
         inNotes},
        {"the victim's own 1777 folder: his station folder link to his folder", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.victim, "mine", 01777) && s.linkOf(s.victim, "mine/St", s.home), "mine/St/1.csv");
         },
         inHome("1.csv")},
        {"the victim's own 1777 folder: the settings file replaced through his link", Write::Replace,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.victim, "mine", 01777) && s.linkOf(s.victim, "mine/MSCON.DLL", s.notes()),
                           "mine/MSCON.DLL");
         },
         inNotes},
        {"the victim's own 1777 folder: a new file", Write::Append,
         [&](const Scene &s) { return orNull(s.folderOf(s.victim, "mine", 01777), "mine/1.csv"); }, inShared("mine/1.csv")},
        {"the victim's team folder (2775): a teammate's link", Write::Append,
         [&](const Scene &s) {
             return orNull(makeTeamFolder(s.in("team"), s.victim.uid(), s.teammate.uid())
                               && s.linkOf(s.teammate, "team/msg.jsonl", s.notes()),
                           "team/msg.jsonl");
         },
         inNotes},
        {"the victim's team folder (2775): his own file replaced", Write::Replace,
         [&](const Scene &s) {
             const QByteArray file = s.in("team/MSCON.DLL");
             return orNull(makeTeamFolder(s.in("team"), s.victim.uid(), s.teammate.uid())
                               && s.victim.run([&] { return makeFile(file, "old\n", 0644); }),
                           "team/MSCON.DLL");
         },
         inShared("team/MSCON.DLL")},
        {"the victim's folder that a group he is not in may write (2775): that group's link", Write::Append,
         [&](const Scene &s) {
             return orNull(makeTeamFolder(s.in("grp"), s.victim.uid(), s.attacker.uid())
                               && s.linkOf(s.attacker, "grp/msg.jsonl", s.notes()),
                           "grp/msg.jsonl");
         },
         refused},
        {"the victim's folder whose access list gives the attacker write: his link", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.victim, "acl", 0755)
                               && addAccessEntry(s.shared.file("acl"), QStringLiteral("u:%1:rwx").arg(s.attacker.uid()))
                               && s.linkOf(s.attacker, "acl/msg.jsonl", s.notes()),
                           "acl/msg.jsonl");
         },
         refused},
        {"the victim's folder whose access list gives the attacker write: his file replaced", Write::Replace,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.victim, "acl", 0755)
                               && addAccessEntry(s.shared.file("acl"), QStringLiteral("u:%1:rwx").arg(s.attacker.uid()))
                               && s.fileOf(s.attacker, "acl/MSCON.DLL"),
                           "acl/MSCON.DLL");
         },
         refused, "acl/MSCON.DLL"},
        {"the victim's folder whose access list gives the attacker read: the victim's own link", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.victim, "acl", 0755)
                               && addAccessEntry(s.shared.file("acl"), QStringLiteral("u:%1:r-x").arg(s.attacker.uid()))
                               && s.linkOf(s.victim, "acl/St", s.home),
                           "acl/St/3.csv");
         },
         inHome("3.csv")},
        {"a folder of the victim's own: his station folder link", Write::Append,
         [&](const Scene &s) {
             return orNull(s.folderOf(s.victim, "own", 0755) && s.linkOf(s.victim, "own/St", s.home), "own/St/2.csv");
         },
         inHome("2.csv")},
        {"root's link in the shared folder", Write::Append,
         [&](const Scene &s) {
             return orNull(::symlink(local(s.notes()).constData(), s.in("root.jsonl").constData()) == 0, "root.jsonl");
         },
         inNotes},
        {"root's file in the shared folder, open to all", Write::Append,
         [&](const Scene &s) { return orNull(makeFile(s.in("root.csv"), "root\n", 0666), "root.csv"); },
         inShared("root.csv")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        ASSERT_EQ(::chmod(local(base.path()).constData(), 0755), 0);
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        Scene scene{shared, base.filePath("home")};
        const QByteArray notes = local(scene.notes());
        const QByteArray home = local(scene.home);
        ASSERT_TRUE(makeFolder(home, 0755) && ::chown(home.constData(), scene.victim.uid(), scene.victim.uid()) == 0);
        ASSERT_TRUE(scene.victim.run([&] { return makeFile(notes, "notes\n", 0644); }));
        const char *name = c.plant(scene);
        ASSERT_NE(name, nullptr);
        const QString path = shared.file(QString::fromUtf8(name));
        const QString landsIn = c.landsIn(scene);
        const QByteArray before = contentOf(landsIn);

        const bool written = scene.victim.run([&] {
            if (c.write == Write::Replace)
                return platform::replaceGuarded(path, "record\n").written;
            const platform::GuardedOpen open = platform::openGuarded(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
            const bool appended = open.fd >= 0 && ::write(open.fd, "record\n", 7) == 7;
            if (open.fd >= 0)
                ::close(open.fd);
            return appended;
        });
        EXPECT_EQ(written, !landsIn.isEmpty());
        if (!landsIn.isEmpty()) {
            EXPECT_EQ(contentOf(landsIn), c.write == Write::Replace ? QByteArray("record\n") : before + "record\n");
        }
        if (landsIn != scene.notes()) {
            EXPECT_EQ(contentOf(scene.notes()), "notes\n");
        }
        if (!landsIn.startsWith(scene.home)) {
            EXPECT_EQ(QDir(scene.home).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});
        }
        if (c.theirs) {
            EXPECT_EQ(contentOf(shared.file(QString::fromUtf8(c.theirs))), "theirs\n");
        }
    }
}

// Root saving a file of another user's: in a shared folder (sticky or not), or in that
// user's folder there, it is that user's, and root, which the sticky bit does not stop,
// leaves it as it is. Outside shared folders root saves that user's settings file, and
// the file stays theirs, with their group and mode, so their next save works. Root's own
// file in a shared folder is saved as before.
TEST(SharedFolderOwnersTest, RootLeavesAnotherUsersFileInASharedFolderAndKeepsItTheirsElsewhere)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser user;
    if (!UnsharedFolder(user).isValid())
        GTEST_SKIP() << kUnsharedFolderMissing;
    enum class Where { SharedSticky, SharedNotSticky, TheirsInShared, TheirsOutside };
    struct Case {
        const char *name;
        Where where;
        bool theirs;  // the file is the user's, else root's
        bool saved;
    };
    const Case cases[] = {
        {"the user's file in a shared sticky folder", Where::SharedSticky, true, false},
        {"the user's file in a shared folder without the sticky bit", Where::SharedNotSticky, true, false},
        {"the user's file in their own folder in a shared one", Where::TheirsInShared, true, false},
        {"the user's settings file in their own folder outside shared ones", Where::TheirsOutside, true, true},
        {"root's own file in a shared sticky folder", Where::SharedSticky, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder shared(c.where == Where::SharedNotSticky ? 0777 : 01777);
        ASSERT_TRUE(shared.isValid());
        const UnsharedFolder outside(user);
        ASSERT_TRUE(outside.isValid());
        QString folder = shared.path();
        if (c.where == Where::TheirsInShared || c.where == Where::TheirsOutside) {
            folder = (c.where == Where::TheirsInShared ? shared.path() : outside.path()) + "/user";
            const QByteArray made = local(folder);
            ASSERT_TRUE(makeFolder(made, 0755) && ::chown(made.constData(), user.uid(), user.uid()) == 0);
        }
        const QString path = folder + "/MSCON.DLL";
        const QByteArray file = local(path);
        const QByteArray old("[Main]\r\nconfig=old\r\n");
        if (c.theirs) {
            ASSERT_TRUE(user.run([&] { return makeFile(file, old, 0640); }));
        } else {
            ASSERT_TRUE(makeFile(file, old, 0640));
        }
        struct stat before {};
        ASSERT_EQ(::stat(file.constData(), &before), 0);

        EXPECT_EQ(platform::writeProfileString(path, "Main", "config", "root"), c.saved);
        struct stat after {};
        ASSERT_EQ(::stat(file.constData(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(platform::readProfileString(path, "Main", "config"), c.saved ? "root" : "old");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"MSCON.DLL"});
        if (c.theirs && c.saved) {
            EXPECT_TRUE(user.run([&] { return platform::writeProfileString(path, "Main", "config", "user"); }));
            EXPECT_EQ(platform::readProfileString(path, "Main", "config"), "user");
        }
    }
}

}  // namespace
}  // namespace lumaro::test
