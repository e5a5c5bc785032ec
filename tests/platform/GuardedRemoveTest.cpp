#include "platform/base/LinkGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

using platform::makePathGuarded;
using platform::removeGuarded;

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat st {};
    return ::lstat(local(path).constData(), &st) == 0;
}

// What stands at the name before the removal, and who made it.
enum class Maker {
    Me,            // a file of the user's
    MeHardLink,    // a file of the user's with a second name beside it
    MeLink,        // the user's own link to the victim's file
    Other,         // another user's file
    OtherLink,     // another user's link to the victim's file
    Folder,        // a folder of the user's
    Nothing,
};

// A file is removed by name only where the rule lets the user write it: in a shared
// folder (sticky or not) or in another user's folder below one, a regular file of his
// own, or root's where no folder between is another user's, with one name. Another user's
// file there stays, for root too; so does a link, which is never followed to the file it
// leads to. Elsewhere names go as unlink(2) takes them, links included.
TEST(GuardedRemoveTest, AFileIsRemovedOnlyWhereTheRuleLetsTheUserWriteIt)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    struct Case {
        const char *name;
        const char *folder;  // "shared" (1777), "plain" (0777), "theirs" (another user's in the shared one), "own"
        Maker maker;
        bool removed;
        bool refused;  // with the message naming the file
        int error;
    };
    const Case cases[] = {
        {"the user's own file in a shared sticky folder", "shared", Maker::Me, true, false, 0},
        {"the user's own file in a shared folder that is not sticky", "plain", Maker::Me, true, false, 0},
        {"the user's own file in another user's folder below the shared one", "theirs", Maker::Me, true, false, 0},
        {"the user's own file in his own folder", "own", Maker::Me, true, false, 0},
        {"another user's file in a shared sticky folder (root could unlink it)", "shared", Maker::Other, false, true,
         EACCES},
        {"another user's file in a shared folder that is not sticky", "plain", Maker::Other, false, true, EACCES},
        {"another user's file in his folder below the shared one", "theirs", Maker::Other, false, true, EACCES},
        {"another user's file in the user's own folder", "own", Maker::Other, true, false, 0},
        {"the user's own file with a second name in a shared folder", "shared", Maker::MeHardLink, false, true,
         EACCES},
        {"the user's own file with a second name in his own folder", "own", Maker::MeHardLink, true, false, 0},
        {"the user's own link in a shared folder", "shared", Maker::MeLink, false, true, EACCES},
        {"another user's link in a shared folder", "plain", Maker::OtherLink, false, true, EACCES},
        {"the user's own link in his own folder: the link goes, its file stays", "own", Maker::MeLink, true, false, 0},
        {"a folder", "own", Maker::Folder, false, false, EISDIR},
        {"nothing at the name", "shared", Maker::Nothing, false, false, ENOENT},
    };
    const OtherUser other;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        QTemporaryDir plainDir;
        QTemporaryDir ownDir;
        QTemporaryDir victim;
        ASSERT_EQ(::chmod(local(plainDir.path()).constData(), 0777), 0);
        const QByteArray theirs = local(shared.file("theirs"));
        ASSERT_TRUE(other.run([&] { return ::mkdir(theirs.constData(), 0777) == 0; }));
        const QLatin1String kind(c.folder);
        const QString folder = kind == QLatin1String("plain") ? plainDir.path()
            : kind == QLatin1String("theirs")                 ? shared.file("theirs")
            : kind == QLatin1String("own")                    ? ownDir.path()
                                                              : shared.path();
        const QString path = folder + "/K'0'K'1'PIC.jpg";
        const QByteArray file = local(path);
        const QByteArray kept = local(victim.filePath("kept.jpg"));
        ASSERT_TRUE(makeFile(kept, "the victim's picture"));
        ASSERT_EQ(::chmod(local(victim.path()).constData(), 0755), 0);
        switch (c.maker) {
        case Maker::Me:
            ASSERT_TRUE(makeFile(file, "picture"));
            break;
        case Maker::MeHardLink:
            ASSERT_TRUE(makeFile(file, "picture") && ::link(file.constData(), local(folder + "/.second")) == 0);
            break;
        case Maker::MeLink:
            ASSERT_EQ(::symlink(kept.constData(), file.constData()), 0);
            break;
        case Maker::Other:
            ASSERT_TRUE(makeFile(file, "their picture") && ::chown(file.constData(), other.uid(), other.uid()) == 0);
            break;
        case Maker::OtherLink:
            ASSERT_TRUE(other.run([&] { return ::symlink(kept.constData(), file.constData()) == 0; }));
            break;
        case Maker::Folder:
            ASSERT_EQ(::mkdir(file.constData(), 0755), 0);
            break;
        case Maker::Nothing:
            break;
        }

        const platform::GuardedRemove removed = removeGuarded(path);
        EXPECT_EQ(removed.removed, c.removed);
        EXPECT_EQ(removed.error, c.error);
        ASSERT_EQ(removed.refusal.has_value(), c.refused);
        if (c.refused) {
            EXPECT_TRUE(removed.refusal->contains(QStringLiteral("K'0'K'1'PIC.jpg"))) << removed.refusal->toStdString();
        }
        EXPECT_EQ(exists(path), !c.removed && c.maker != Maker::Nothing);
        EXPECT_EQ(contentOf(victim.filePath("kept.jpg")), "the victim's picture");
    }
}

// A link another user planted on the way (a folder swapped for a link to the victim's
// pictures) leads the removal nowhere; the user's own link on the way is followed as
// anywhere.
TEST(GuardedRemoveTest, ALinkOnTheWayIsJudgedBeforeTheRemovalFollowsIt)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    for (const uid_t owner : {SharedFolder::kOtherUser, ::geteuid()}) {
        const bool mine = owner == ::geteuid();
        SCOPED_TRACE(mine ? "the user's own link" : "another user's link");
        SharedFolder shared;
        QTemporaryDir victim;
        ASSERT_TRUE(shared.isValid());
        ASSERT_TRUE(writeFile(victim.filePath("K'5'old.jpg"), "old picture"));
        ASSERT_TRUE(shared.plantLink("Pictures", victim.path(), owner));

        const platform::GuardedRemove removed = removeGuarded(shared.file("Pictures/K'5'old.jpg"));
        EXPECT_EQ(removed.removed, mine);
        EXPECT_EQ(removed.refusal.has_value(), !mine);
        EXPECT_EQ(QFile::exists(victim.filePath("K'5'old.jpg")), !mine);
    }
}

// The name goes only while it still names the file that was judged: another file put at
// the name between the look and the removal stays. Untouched, the file goes.
TEST(GuardedRemoveTest, AFileSwappedInAfterTheLookStays)
{
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "swapped" : "untouched");
        QTemporaryDir dir;
        const QString path = dir.filePath("1.csv");
        ASSERT_TRUE(writeFile(path, "ours"));
        int raced = 0;
        platform::setLinkGuardRaceHook([&](const QString &) {
            if (raced++ == 0 && swapped) {
                EXPECT_TRUE(writeFile(dir.filePath("other"), "another file"));
                EXPECT_EQ(::rename(local(dir.filePath("other")).constData(), local(path).constData()), 0);
            }
        });
        const platform::GuardedRemove removed = removeGuarded(path);
        platform::setLinkGuardRaceHook({});
        EXPECT_EQ(raced, 1);
        EXPECT_EQ(removed.removed, !swapped);
        EXPECT_EQ(contentOf(path), swapped ? "another file" : "");
    }
}

// mkdir -p under the rule: every missing folder is made, an existing one is fine, and a
// link another user planted on the way makes nothing at its far end; the user's own links
// are followed, and a last part that is a file or a link to no folder is EEXIST.
TEST(GuardedRemoveTest, APathOfFoldersIsMadeOnlyThroughLinksTheRuleAllows)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    enum class Start { Nothing, Folder, File, OwnLinkToFolder, DanglingOwnLink, OthersLinkToFolder };
    struct Case {
        const char *name;
        Start start;           // what stands at shared/base
        const char *below;     // the path made below shared/base ("" for base itself)
        int error;
        const char *madeAt;    // where the deepest folder is then, relative to the victim ("" none)
    };
    const Case cases[] = {
        {"three missing levels", Start::Nothing, "/a/b/c", 0, ""},
        {"three missing levels, a slash at the end", Start::Nothing, "/a/b/c/", 0, ""},
        {"an existing folder", Start::Folder, "", 0, ""},
        {"missing levels below an existing folder", Start::Folder, "/a/b", 0, ""},
        {"a file at the last part", Start::File, "", EEXIST, ""},
        {"a file on the way", Start::File, "/a", ENOTDIR, ""},
        {"the user's own link to a folder, at the last part", Start::OwnLinkToFolder, "", 0, ""},
        {"through the user's own link", Start::OwnLinkToFolder, "/a/b", 0, "a/b"},
        {"the user's own link that leads nowhere", Start::DanglingOwnLink, "", EEXIST, ""},
        {"through another user's link in the shared folder", Start::OthersLinkToFolder, "/a/b", EACCES, ""},
        {"another user's link at the last part", Start::OthersLinkToFolder, "", EACCES, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolder shared;
        QTemporaryDir victim;
        ASSERT_TRUE(shared.isValid());
        const QString base = shared.file("base");
        switch (c.start) {
        case Start::Nothing:
            break;
        case Start::Folder:
            ASSERT_TRUE(QDir().mkdir(base));
            break;
        case Start::File:
            ASSERT_TRUE(writeFile(base, "a file"));
            break;
        case Start::OwnLinkToFolder:
            ASSERT_TRUE(shared.plantLink("base", victim.path(), ::geteuid()));
            break;
        case Start::DanglingOwnLink:
            ASSERT_TRUE(shared.plantLink("base", victim.filePath("missing"), ::geteuid()));
            break;
        case Start::OthersLinkToFolder:
            ASSERT_TRUE(shared.plantLink("base", victim.path()));
            break;
        }
        const QString path = base + QLatin1String(c.below);

        EXPECT_EQ(makePathGuarded(path), c.error);
        if (c.error == 0) {
            EXPECT_TRUE(QFileInfo(path).isDir());
        }
        if (*c.madeAt) {
            EXPECT_TRUE(QFileInfo(victim.filePath(c.madeAt)).isDir());
        } else {
            EXPECT_TRUE(QDir(victim.path()).isEmpty());
        }
    }
}

// The folders made take the mode asked for, less the umask, as mkdir(2) gives them.
TEST(GuardedRemoveTest, FoldersMadeTakeTheModeLessTheUmask)
{
    QTemporaryDir dir;
    const mode_t before = ::umask(002);
    const int made = makePathGuarded(dir.filePath("a/b"));
    const int made700 = makePathGuarded(dir.filePath("c/d"), 0700);
    ::umask(before);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(made700, 0);
    for (const auto &[name, mode] : {std::pair{"a", 0775}, {"a/b", 0775}, {"c", 0700}, {"c/d", 0700}}) {
        struct stat st {};
        ASSERT_EQ(::stat(local(dir.filePath(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(mode)) << name;
    }
}

}  // namespace
}  // namespace lumaro::test
