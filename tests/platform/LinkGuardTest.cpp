/*
 * Tests the guard that refuses to write through a symbolic link another user planted in a folder
 * others may write to. Each test builds temporary folders, files and links with chosen owners and
 * modes, then checks plantedLinkRefusal, openGuarded, replaceGuarded and makeFolderGuarded against
 * a table of named cases, each traced with SCOPED_TRACE. Setting another user as owner needs root,
 * so those tests skip otherwise. The race test installs a hook that plants a link between the
 * check and the open, and clears it before it ends. The last test checks, without root, that a
 * replacement keeps file modes and follows an allowed link.
 */
#include "platform/base/LinkGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

using platform::openGuarded;
using platform::plantedLinkRefusal;
using platform::replaceGuarded;

bool makeFolder(const QString &path, mode_t mode, uid_t owner)
{
    const QByteArray local = QFile::encodeName(path);
    // chmod runs after mkdir because mkdir's mode is trimmed by the umask, which could drop bits
    // such as the sticky bit in 01777; gid_t(-1) leaves the group unchanged, and any failing step
    // returns false.
    return QDir().mkdir(path) && ::chmod(local.constData(), mode) == 0
        && ::chown(local.constData(), owner, static_cast<gid_t>(-1)) == 0;
}

// Makes the link and gives the link itself, not its target, to the owner; lchown is needed because
// the guard judges who owns the link.
bool makeLink(const QString &link, const QString &target, uid_t owner)
{
    const QByteArray local = QFile::encodeName(link);
    return ::symlink(QFile::encodeName(target).constData(), local.constData()) == 0
        && ::lchown(local.constData(), owner, static_cast<gid_t>(-1)) == 0;
}

// Opens the path to append a record the way the logger does, and says where it landed.
struct Appended {
    bool opened = false;
    std::optional<QString> refusal;
};

// Opens for appending and creates a missing file as 0644 before the umask; on success writes the
// 8-byte "record\r\n" and closes, so a test can later find exactly that text wherever the write
// landed.
Appended appendRecord(const QString &path)
{
    const platform::GuardedOpen open = openGuarded(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    Appended out{open.fd >= 0, open.refusal};
    if (open.fd >= 0) {
        EXPECT_EQ(::write(open.fd, "record\r\n", 8), 8);
        ::close(open.fd);
    }
    return out;
}

// What stands at the file's name before the guard looks at it.
enum class Entry { Link, PlainFile, Missing };

struct GuardCase {
    const char *name;
    mode_t folderMode;
    Entry entry;
    uid_t entryOwner;                  // the link's or the file's owner
    std::optional<uid_t> folderOwner;  // the folder's, when not the user's
    bool throughFolderLink;            // named through a link to the folder
    // True when plantedLinkRefusal must return a message for the case's path.
    bool refused;
};

// Only a link owned by another user in a folder others may write is refused, sticky bit or not,
// even when that user owns the folder; the user's own link, a folder only its owner writes
// (01755), a plain file and a missing name pass.
TEST(LinkGuardTest, RefusesOnlyALinkPlantedByAnotherUserInASharedFolder)
{
    // Checked before any setup; without root, chown to another user fails.
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    const uid_t me = ::geteuid();
    const uid_t other = SharedFolder::kOtherUser;
    // A third user ID, different from other, used as the folder's owner in two cases.
    const uid_t folderOwner = other - 1;
    const GuardCase cases[] = {
        {"another user's link in a shared sticky folder", 01777, Entry::Link, other, {}, false, true},
        {"the same, named through a link to the folder", 01777, Entry::Link, other, {}, true, true},
        {"another user's link, the folder being a third user's", 01777, Entry::Link, other, folderOwner, false, true},
        {"the user's own link", 01777, Entry::Link, me, {}, false, false},
        {"the link of the folder's owner, another user", 01777, Entry::Link, folderOwner, folderOwner, false, true},
        {"another user's link in a shared folder that is not sticky", 0777, Entry::Link, other, {}, false, true},
        {"the user's own link in a shared folder that is not sticky", 0777, Entry::Link, me, {}, false, false},
        {"another user's link in a sticky folder only its owner writes", 01755, Entry::Link, other, {}, false, false},
        {"another user's plain file in a shared sticky folder", 01777, Entry::PlainFile, other, {}, false, false},
        {"a missing file in a shared sticky folder", 01777, Entry::Missing, other, {}, false, false},
    };
    // The link target lies outside the shared folder and is made once by root for every case; the
    // guard is only asked, so it is never written here.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("owned-by-root"));
    QFile targetFile(target);
    ASSERT_TRUE(targetFile.open(QIODevice::WriteOnly));
    targetFile.close();

    for (const GuardCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder is made for each case, so links planted by earlier cases are not in it.
        SharedFolder folder(c.folderMode);
        ASSERT_TRUE(folder.isValid());
        if (c.folderOwner) {
            ASSERT_TRUE(folder.setOwner(*c.folderOwner));
        }
        const QString name = QStringLiteral("days.csv");
        switch (c.entry) {
        case Entry::Link:
            ASSERT_TRUE(folder.plantLink(name, target, c.entryOwner));
            break;
        case Entry::PlainFile: {
            QFile plain(folder.file(name));
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
            // fchown on the open handle gives the empty plain file to the case's owner without
            // following any link.
            ASSERT_EQ(::fchown(plain.handle(), c.entryOwner, static_cast<gid_t>(-1)), 0);
            break;
        }
        case Entry::Missing:
            break;
        }
        QString path = folder.file(name);
        // The path then reaches the folder through a link, so the guard has to judge the real
        // folder rather than the alias.
        if (c.throughFolderLink) {
            const QString alias = elsewhere.filePath(QStringLiteral("alias"));
            // The same alias name in elsewhere is reused by each case that needs it, so an earlier
            // alias is removed first or QFile::link would fail.
            QFile::remove(alias);
            ASSERT_TRUE(QFile::link(folder.path(), alias));
            path = alias + QStringLiteral("/") + name;
        }

        const std::optional<QString> refusal = plantedLinkRefusal(path);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            // The refusal is exactly this one-line text with the path as the caller gave it, alias
            // included, and holds no newline.
            EXPECT_EQ(*refusal, QStringLiteral("文件 %1 是其他用户在共享目录中放置的链接，已拒绝写入。").arg(path));
            EXPECT_FALSE(refusal->contains(u'\n'));
        }
    }
}

TEST(LinkGuardTest, ARelativeNameIsJudgedInTheCurrentFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    SharedFolder folder;
    ASSERT_TRUE(folder.isValid());
    // No owner is given here; the case expects the planted link to be refused.
    ASSERT_TRUE(folder.plantLink(QStringLiteral("planted"), QStringLiteral("/etc/hostname")));
    const QByteArray before = QFile::encodeName(QDir::currentPath());
    ASSERT_EQ(::chdir(QFile::encodeName(folder.path()).constData()), 0);
    // The result is saved and the folder left before asserting, so a failed expectation does not
    // leave the test run in the shared folder.
    const bool refused = plantedLinkRefusal(QStringLiteral("planted")).has_value();
    ASSERT_EQ(::chdir(before.constData()), 0);
    EXPECT_TRUE(refused);
}

// The rule holds for every link on the way, not only the last part. The scene: a shared
// folder where the logger keeps station folders, another user's folder "theirs" whose
// 1.csv is their link to a file of ours ("secret"), and a folder of ours, "mine".
TEST(LinkGuardTest, EveryLinkOnTheWayIsJudgedNotOnlyTheLast)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    const uid_t me = ::geteuid();
    const uid_t other = SharedFolder::kOtherUser;
    // Paths for one case: theirs is the other user's 0755 folder holding a link to secret, mine
    // the user's own 0755 folder, elsewhere the temporary folder holding both.
    struct Scene {
        const SharedFolder &shared;
        QString theirs;
        QString mine;
        QString elsewhere;
    };
    struct PathCase {
        const char *name;
        // Plants what the case needs and gives the path the program writes.
        std::function<QString(const Scene &)> plant;
        // Where the record lands when it is written; empty when it is refused.
        std::function<QString(const Scene &)> landsIn;
    };
    // An empty landing place means the path must be refused and nothing written.
    const auto refused = [](const Scene &) { return QString(); };
    const PathCase cases[] = {
        {"a station folder planted as a link to another user's folder",
         [&](const Scene &s) {
             // Each plant returns an empty path when setup fails, which the ASSERT_FALSE on the
             // path catches before the guard is asked.
             return makeLink(s.shared.file("StationA"), s.theirs, other) ? s.shared.file("StationA/1.csv") : QString();
         },
         refused},
        {"another user's own folder in the shared folder, holding their link",
         [&](const Scene &s) {
             const QString station = s.shared.file("StationA");
             // The folder is the other user's and not shared, yet it sits in the shared folder, so
             // that user's link in it is still refused.
             return makeFolder(station, 0755, other) && makeLink(station + "/1.csv", s.elsewhere + "/secret", other)
                 ? station + "/1.csv"
                 : QString();
         },
         refused},
        {"a planted station link in a shared folder further down, inside a folder of ours",
         [&](const Scene &s) {
             // A 01777 drop folder of ours below a 0755 folder of ours: the rule applies to any
             // folder others may write, at any depth.
             const QString drop = s.shared.file("ours/drop");
             return makeFolder(s.shared.file("ours"), 0755, me) && makeFolder(drop, 01777, me)
                     && makeLink(drop + "/StationA", s.theirs, other)
                 ? drop + "/StationA/1.csv"
                 : QString();
         },
         refused},
        {"a planted station link reached through our own link to the shared folder",
         [&](const Scene &s) {
             return makeLink(s.shared.file("StationA"), s.theirs, other)
                     && makeLink(s.elsewhere + "/alias", s.shared.path(), me)
                 ? s.elsewhere + "/alias/StationA/1.csv"
                 : QString();
         },
         refused},
        {"a planted station link reached back through ..",
         [&](const Scene &s) {
             // The path climbs back out of ours with ".." to reach the planted StationA; the walk
             // still meets that link and refuses it.
             return makeFolder(s.shared.file("ours"), 0755, me) && makeLink(s.shared.file("StationA"), s.theirs, other)
                 ? s.shared.file("ours/../StationA/1.csv")
                 : QString();
         },
         refused},
        {"our own link as the station folder, to a folder of ours",
         [&](const Scene &s) {
             return makeLink(s.shared.file("StationA"), s.mine, me) ? s.shared.file("StationA/1.csv") : QString();
         },
         [](const Scene &s) { return s.mine + "/1.csv"; }},
        {"our own relative link as the station folder, out of the shared folder",
         [&](const Scene &s) {
             // A relative target resolves from the folder that holds the link, here the shared
             // one, and is expected to reach mine, so the record lands in mine.
             return makeLink(s.shared.file("StationA"), "../../" + QFileInfo(s.elsewhere).fileName() + "/mine", me)
                 ? s.shared.file("StationA/1.csv")
                 : QString();
         },
         [](const Scene &s) { return s.mine + "/1.csv"; }},
        {"a station folder of ours in the shared folder",
         [&](const Scene &s) {
             return makeFolder(s.shared.file("StationA"), 0755, me) ? s.shared.file("StationA/1.csv") : QString();
         },
         [](const Scene &s) { return s.shared.file("StationA/1.csv"); }},
        {"another user's station link in a folder of ours that is not shared",
         [&](const Scene &s) {
             // mine is 0755 and the user's own, so no other user could have planted there; the
             // other user's link is followed and the record lands in theirs.
             return makeLink(s.mine + "/StationA", s.theirs, other) ? s.mine + "/StationA/2.csv" : QString();
         },
         [](const Scene &s) { return s.theirs + "/2.csv"; }},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        const SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        const Scene scene{shared, elsewhere.filePath("theirs"), elsewhere.filePath("mine"), elsewhere.path()};
        // Only root reads the secret; every case ends by checking it is unchanged.
        ASSERT_TRUE(writeFile(scene.elsewhere + "/secret", "root only\n"));
        ASSERT_TRUE(makeFolder(scene.theirs, 0755, other));
        ASSERT_TRUE(makeLink(scene.theirs + "/1.csv", scene.elsewhere + "/secret", other));
        ASSERT_TRUE(makeFolder(scene.mine, 0755, me));
        const QString path = c.plant(scene);
        ASSERT_FALSE(path.isEmpty());
        const QString landsIn = c.landsIn(scene);

        // The guard's answer and the append must agree, and a refused append carries the same text
        // as plantedLinkMessage for that path.
        EXPECT_EQ(plantedLinkRefusal(path).has_value(), landsIn.isEmpty());
        const Appended appended = appendRecord(path);
        EXPECT_EQ(appended.opened, !landsIn.isEmpty());
        EXPECT_EQ(appended.refusal.has_value(), landsIn.isEmpty());
        if (appended.refusal) {
            EXPECT_EQ(*appended.refusal, platform::plantedLinkMessage(path));
        }
        if (!landsIn.isEmpty()) {
            // The landing file held nothing before, so it must hold exactly the one record.
            EXPECT_EQ(contentOf(landsIn), "record\r\n");
        }
        EXPECT_EQ(contentOf(scene.elsewhere + "/secret"), "root only\n");
    }
}

// A station folder is made where the walk reached: not in another user's folder that a
// link planted in the shared folder leads to, but through the user's own link as before.
TEST(LinkGuardTest, AFolderIsMadeOnlyThroughLinksTheRuleAllows)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    struct FolderCase {
        const char *name;
        uid_t linkOwner;
        bool made;
    };
    const FolderCase cases[] = {
        {"the base folder planted as another user's link", SharedFolder::kOtherUser, false},
        {"the base folder as the user's own link", ::geteuid(), true},
    };
    for (const FolderCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("target");
        ASSERT_TRUE(makeFolder(target, 0755, c.linkOwner));
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        ASSERT_TRUE(shared.plantLink("base", target, c.linkOwner));
        // makeFolderGuarded returns 0 on success and an errno value otherwise: EACCES when the
        // base link is another user's, and nothing is made in its target.
        EXPECT_EQ(platform::makeFolderGuarded(shared.file("base/StationB")), c.made ? 0 : EACCES);
        EXPECT_EQ(QFileInfo(target + "/StationB").isDir(), c.made);
        // Naming the existing base gives EEXIST in both cases, even when base is another user's
        // link.
        EXPECT_EQ(platform::makeFolderGuarded(shared.file("base")), EEXIST);
    }
}

// Another user plants a link at the file's name after the walk checked it and before
// the program opens or replaces it: the hook plays that user at exactly that moment.
// Appending judges the link it then meets; replacing puts the file in the folder that
// was checked, in place of the link. A link of the user's own is followed as before.
TEST(LinkGuardTest, ALinkPlantedBetweenTheCheckAndTheOpenIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    struct RaceCase {
        const char *name;
        // True runs replaceGuarded, false an append through openGuarded.
        bool replace;  // replaceGuarded, else an append through openGuarded
        uid_t linkOwner;
        bool followed;
    };
    const RaceCase cases[] = {
        {"append, another user's link", false, SharedFolder::kOtherUser, false},
        {"append, the user's own link", false, ::geteuid(), true},
        {"replace, another user's link", true, SharedFolder::kOtherUser, false},
    };
    for (const RaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("target");
        ASSERT_TRUE(writeFile(target, "kept\n"));
        SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        const QString path = shared.file("1.csv");
        // The name is clean when checked first, so any refusal below can only come from the link
        // the hook plants.
        ASSERT_FALSE(plantedLinkRefusal(path));
        int raced = 0;
        // The hook gets the path at the moment between the check and the open or replace; it
        // plants only on its first call, and the count must end at exactly one.
        platform::setLinkGuardRaceHook([&](const QString &at) {
            EXPECT_EQ(at, path);
            if (raced++ == 0) {
                EXPECT_TRUE(shared.plantLink("1.csv", target, c.linkOwner));
            }
        });
        if (c.replace) {
            const platform::GuardedReplace written = replaceGuarded(path, "new\n");
            EXPECT_TRUE(written.written);
            QFileInfo leaf(path);
            EXPECT_FALSE(leaf.isSymLink());
            EXPECT_EQ(contentOf(path), "new\n");
        } else {
            const Appended appended = appendRecord(path);
            EXPECT_EQ(appended.opened, c.followed);
            EXPECT_EQ(appended.refusal.has_value(), !c.followed);
        }
        // Cleared before the checks so the hook never fires in later cases or tests.
        platform::setLinkGuardRaceHook({});
        EXPECT_EQ(raced, 1);
        // The target gains the record only when the user's own link is followed; a refused append
        // and a replace leave it at "kept\n".
        EXPECT_EQ(contentOf(target), c.followed ? QByteArray("kept\nrecord\r\n") : QByteArray("kept\n"));
        // Only 1.csv remains in the shared folder, so a replace leaves no temporary file behind.
        EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{"1.csv"});
    }
}

// Replacing keeps what QSaveFile kept: the mode of the file replaced, a new file's mode
// from the umask, 0600 for a private file, the file behind a link the rule allows.
TEST(LinkGuardTest, AReplacementKeepsTheModeAndFollowsAnAllowedLink)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.ini");
    ASSERT_TRUE(writeFile(plain, "old"));
    // A mode the umask could not produce, so keeping it shows the old file's mode was copied.
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0);
    ASSERT_TRUE(replaceGuarded(plain, "new").written);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(plain).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(contentOf(plain), "new");

    // umask can only be read by setting it, so it is set and at once restored.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const QString fresh = dir.filePath("fresh.ini");
    ASSERT_TRUE(replaceGuarded(fresh, "x").written);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    // A new file gets 0666 minus the umask; with 022 that is 0644.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);

    // OwnerOnly gives 0600 even over the 0640 of the file being replaced.
    ASSERT_TRUE(replaceGuarded(plain, "secret", platform::ReplaceAccess::OwnerOnly).written);
    ASSERT_EQ(::stat(QFile::encodeName(plain).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const QString link = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(plain, link));
    // The user's own link is followed: the link stays and plain receives the text.
    ASSERT_TRUE(replaceGuarded(link, "through").written);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(plain), "through");

    // A missing folder is a plain failure, not a refusal: nothing written, no refusal, and an
    // error text.
    const platform::GuardedReplace intoMissing = replaceGuarded(dir.filePath("missing/x.ini"), "x");
    EXPECT_FALSE(intoMissing.written);
    EXPECT_FALSE(intoMissing.refusal);
    EXPECT_FALSE(intoMissing.error.isEmpty());
    // Hidden and System are listed too, so a leftover temporary file of any replacement would show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{"fresh.ini", "link.ini", "plain.ini"}));
}

}  // namespace
}  // namespace lumaro::test
