#include "platform/base/IniProfile.h"
#include "platform/base/LinkGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

using platform::replaceGuarded;

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(local(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// A save replaces the file with a new one; the new file keeps the old one's group (and,
// where root saves another user's file, its owner), whoever saves it: a team's data file
// or a settings file chgrp'd to a team stays the team's. A user who has left the file's
// group still saves it, with his own group then.
TEST(GuardedReplaceTest, ASavedFileKeepsItsOwnerAndGroup)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    const gid_t team = OtherUser(2).uid();  // a group no account has
    const OtherUser member = OtherUser().inGroup(team);
    const OtherUser leaver = OtherUser();
    enum class Saver { Root, Member, Leaver };
    enum class How { Data, Settings };  // replaceGuarded keeping the mode, or the settings file's writer (0600)
    struct Case {
        const char *name;
        Saver saver;
        uid_t owner;  // the file's, before and after
        How how;
        mode_t modeBefore;
        mode_t modeAfter;
        gid_t groupAfter;
    };
    const Case cases[] = {
        {"root's own data file of the team's group", Saver::Root, 0, How::Data, 0664, 0664, team},
        {"root's own settings file of the team's group", Saver::Root, 0, How::Settings, 0640, 0600, team},
        {"a member's own data file of the team's group", Saver::Member, member.uid(), How::Data, 0664, 0664, team},
        {"a member's own settings file of the team's group", Saver::Member, member.uid(), How::Settings, 0640, 0600,
         team},
        {"another user's settings file, saved by root", Saver::Root, member.uid(), How::Settings, 0600, 0600, team},
        {"a file of a group its owner has left: saved with his own group", Saver::Leaver, leaver.uid(), How::Data,
         0664, 0664, gid_t(leaver.uid())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        ASSERT_EQ(::chmod(local(base.path()).constData(), 0755), 0);
        const QString folder = base.filePath("station");
        const QString path = folder + "/MSCON.DLL";
        const uid_t saverId = c.saver == Saver::Root ? 0 : c.owner;
        ASSERT_EQ(::mkdir(local(folder).constData(), 0755), 0);
        ASSERT_EQ(::chown(local(folder).constData(), saverId, gid_t(saverId)), 0);
        ASSERT_TRUE(makeFile(local(path), "[Main]\r\nconfig=old\r\n", c.modeBefore));
        ASSERT_EQ(::chown(local(path).constData(), c.owner, team), 0);
        ASSERT_EQ(::chmod(local(path).constData(), c.modeBefore), 0);

        const auto save = [&] {
            return c.how == How::Data
                ? replaceGuarded(path, "[Main]\r\nconfig=new\r\n").written
                : platform::writeProfileString(path, "Main", "config", "new", platform::ProfileAccess::OwnerOnly);
        };
        const bool saved = c.saver == Saver::Root ? save() : (c.saver == Saver::Member ? member : leaver).run(save);

        EXPECT_TRUE(saved);
        EXPECT_TRUE(contentOf(path).contains("config=new"));
        const struct stat st = statOf(path);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.groupAfter);
        EXPECT_EQ(st.st_mode & 07777, c.modeAfter);
    }
}

// In a shared folder, or in another user's folder below one, a file with a second name
// is not replaced, by root either: the other name may be anyone's, and the replacement
// would part the two. Where the user's own folders keep others out (a team folder among
// them), a file with a second name is replaced as before; so is root's file with one
// name in the shared folder.
TEST(GuardedReplaceTest, AFileWithASecondNameInASharedFolderIsNotReplacedByRootEither)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    struct Case {
        const char *name;
        // below the shared folder: "" itself, "plain" (0777), "theirs" (another user's 0755), "team" (root's 2775)
        const char *folder;
        bool secondName;
        bool replaced;
    };
    const Case cases[] = {
        {"a second name, in a shared sticky folder", "", true, false},
        {"a second name, in a shared folder that is not sticky", "plain", true, false},
        {"a second name, in another user's folder below the shared one", "theirs", true, false},
        {"a second name, in root's team folder below the shared one", "team", true, true},
        {"one name, in a shared sticky folder", "", false, true},
        {"root's own file with one name, in another user's folder below the shared one", "theirs", false, true},
    };
    const OtherUser other;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder shared;
        QTemporaryDir elsewhere;
        ASSERT_TRUE(shared.isValid());
        const QLatin1String kind(c.folder);
        QString folder = shared.path();
        if (!kind.isEmpty()) {
            folder = shared.file(kind);
            const QByteArray made = local(folder);
            ASSERT_EQ(::mkdir(made.constData(), 0700), 0);
            ASSERT_EQ(::chown(made.constData(), kind == QLatin1String("theirs") ? other.uid() : 0, 0), 0);
            ASSERT_EQ(::chmod(made.constData(), kind == QLatin1String("team")     ? 02775
                                                   : kind == QLatin1String("plain") ? 0777
                                                                                    : 0755),
                      0);
        }
        const QString path = folder + "/registry.json";
        const QString second = elsewhere.filePath("system.json");
        ASSERT_TRUE(makeFile(local(second), "old", 0644));
        if (c.secondName) {
            ASSERT_EQ(::link(local(second).constData(), local(path).constData()), 0);
        } else {
            ASSERT_TRUE(makeFile(local(path), "old", 0644));
        }

        const platform::GuardedReplace written = replaceGuarded(path, "new");

        EXPECT_EQ(written.written, c.replaced);
        EXPECT_EQ(contentOf(path), c.replaced ? "new" : "old");
        EXPECT_EQ(contentOf(second), "old");
        if (!c.replaced) {
            EXPECT_TRUE(written.error.contains(QStringLiteral("registry.json"))) << written.error.toStdString();
        }
        if (c.secondName) {
            EXPECT_EQ(statOf(second).st_nlink, c.replaced ? 1u : 2u);
        }
    }
}

}  // namespace
}  // namespace lumaro::test
