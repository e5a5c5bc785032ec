#include "platform/base/LinkGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat st {};
    return ::lstat(local(path).constData(), &st) == 0;
}

bool makeFolder(const QString &path, mode_t mode)
{
    return ::mkdir(local(path).constData(), 0700) == 0 && ::chmod(local(path).constData(), mode) == 0;
}

// Every name below the folder, and the folder itself, with its mode, owner and content
// (a link by its target): what must not change.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    const auto describe = [&](const QString &path) {
        struct stat st {};
        if (::lstat(local(path).constData(), &st) != 0)
            return;
        QString entry = QDir(folder).relativeFilePath(path) + QStringLiteral(" %1 %2").arg(st.st_mode, 0, 8).arg(st.st_uid);
        if (S_ISLNK(st.st_mode))
            entry += QStringLiteral(" -> ") + QFile::symLinkTarget(path);
        else if (S_ISREG(st.st_mode))
            entry += QStringLiteral(": ") + QString::fromLatin1(contentOf(path).toHex());
        entries << entry;
    };
    describe(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        describe(it.next());
    entries.sort();
    return entries;
}

// A folder of a victim's that a swapped name leads to: the user's own (the program's
// user, root here) or another user's.
bool fillVictim(const QString &folder)
{
    return makeFile(local(folder + "/notes.txt"), "notes\n", 0640) && makeFolder(folder + "/deep", 0750)
        && makeFile(local(folder + "/deep/key"), "secret\n", 0600);
}

// A tree of the user's is removed through folder handles. With the tree in a folder
// every user may rename names in (a shared one without the sticky bit), another user
// swaps the tree, or a folder in it, for a link to a victim's folder, before it is
// opened or once it has been emptied: nothing of the victim's goes or changes, modes
// included, whether the victim is the user himself or another user. Unswapped, the whole
// tree goes, a read-only folder of the user's and his own link in it included (the link
// by its name, never its target); a file another user put in it stays, named with its owner.
TEST(GuardedTreeTest, ATreeIsRemovedThroughHandlesAndNoSwapReachesAVictim)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    const OtherUser attacker(0);
    const OtherUser victimUser(1);
    enum class Act { None, Swap, TheirFile };
    struct Case {
        const char *name;
        Act act;
        const char *where;  // the folder swapped, below the tree ("" for the tree itself)
        int atCall;         // 1: before it is opened, 2: once it has been emptied
    };
    const Case cases[] = {
        {"nothing swapped", Act::None, "", 0},
        {"the tree swapped before it is opened", Act::Swap, "", 1},
        {"the tree swapped once emptied", Act::Swap, "", 2},
        {"a folder in it swapped before it is opened", Act::Swap, "/sub/inner", 1},
        {"a folder in it swapped once emptied", Act::Swap, "/sub/inner", 2},
        {"another user's file in it", Act::TheirFile, "/sub", 0},
    };
    for (const bool victimIsUser : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (victimIsUser ? ", the user's own folder" : ", another user's folder"));
            SharedFolder plain(0777);
            QTemporaryDir elsewhere;
            ASSERT_TRUE(plain.isValid() && elsewhere.isValid());
            ASSERT_EQ(::chmod(local(elsewhere.path()).constData(), 0755), 0);
            const QString victim = elsewhere.filePath("victim");
            if (victimIsUser) {
                ASSERT_TRUE(makeFolder(victim, 0750) && fillVictim(victim));
            } else {
                ASSERT_TRUE(makeFolder(victim, 0755)
                            && ::chown(local(victim).constData(), victimUser.uid(), victimUser.uid()) == 0);
                ASSERT_TRUE(victimUser.run([&] { return fillVictim(victim); }));
            }
            const QString tree = plain.file("tree");
            ASSERT_TRUE(makeFolder(tree, 0755) && makeFile(local(tree + "/a.txt"), "a\n")
                        && ::symlink(local(victim).constData(), local(tree + "/shortcut").constData()) == 0
                        && makeFolder(tree + "/sub", 0777) && makeFolder(tree + "/sub/inner", 0700)
                        && makeFile(local(tree + "/sub/inner/b.txt"), "b\n") && makeFolder(tree + "/ro", 0700)
                        && makeFile(local(tree + "/ro/c.txt"), "c\n") && ::chmod(local(tree + "/ro").constData(), 0555) == 0);
            if (c.act == Act::TheirFile) {
                const QByteArray theirs = local(tree + c.where + "/theirs.txt");
                ASSERT_TRUE(attacker.run([&] { return makeFile(theirs, "theirs\n"); }));
            }
            const QStringList before = snapshot(victim);

            const QString swapped = tree + c.where;
            QHash<QString, int> calls;
            bool swappedDone = false;
            platform::setLinkGuardRaceHook([&](const QString &path) {
                if (c.act != Act::Swap || ++calls[path] != c.atCall || path != swapped)
                    return;
                const QByteArray name = local(path);
                const QByteArray aside = local(path + ".old");
                const QByteArray target = local(victim);
                swappedDone = attacker.run([&] {
                    return ::rename(name.constData(), aside.constData()) == 0
                        && ::symlink(target.constData(), name.constData()) == 0;
                });
            });
            const platform::GuardedRemove removed = platform::removeTreeGuarded(tree);
            platform::setLinkGuardRaceHook({});

            EXPECT_EQ(snapshot(victim), before);
            switch (c.act) {
            case Act::None:
                EXPECT_TRUE(removed.removed) << removed.error;
                EXPECT_FALSE(exists(tree));
                break;
            case Act::Swap:
                EXPECT_TRUE(swappedDone);
                EXPECT_FALSE(removed.removed);
                EXPECT_TRUE(removed.refusal && removed.refusal->contains(swapped));
                EXPECT_TRUE(removed.refusal && removed.refusal->contains(platform::ownerName(attacker.uid())));
                break;
            case Act::TheirFile:
                EXPECT_FALSE(removed.removed);
                EXPECT_TRUE(removed.refusal && removed.refusal->contains(tree + "/sub/theirs.txt"));
                EXPECT_TRUE(removed.refusal && removed.refusal->contains(platform::ownerName(attacker.uid())));
                EXPECT_EQ(contentOf(tree + "/sub/theirs.txt"), "theirs\n");
                EXPECT_FALSE(exists(tree + "/a.txt"));
                EXPECT_FALSE(exists(tree + "/ro"));
                break;
            }
        }
    }
}

// The last part is a folder of the user's only: a link there is neither followed nor
// removed, and another user's folder is left whole.
TEST(GuardedTreeTest, OnlyAFolderOfTheUsersOwnIsTakenAtTheName)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing other users needs root";
    SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const QString target = shared.file("target");
    ASSERT_TRUE(makeFolder(target, 0700) && makeFile(local(target + "/kept"), "kept\n"));
    ASSERT_EQ(::symlink(local(target).constData(), local(shared.file("link")).constData()), 0);
    const platform::GuardedRemove throughLink = platform::removeTreeGuarded(shared.file("link"));
    EXPECT_FALSE(throughLink.removed);
    EXPECT_EQ(throughLink.error, ENOTDIR);
    EXPECT_TRUE(exists(shared.file("link")));
    EXPECT_EQ(contentOf(target + "/kept"), "kept\n");

    const QByteArray theirs = local(shared.file("theirs"));
    const QByteArray theirFile = local(shared.file("theirs/file"));
    ASSERT_TRUE(OtherUser(0).run([&] { return makeFolder(QFile::decodeName(theirs), 0777) && makeFile(theirFile, "x"); }));
    const platform::GuardedRemove theirFolder = platform::removeTreeGuarded(shared.file("theirs"));
    EXPECT_FALSE(theirFolder.removed);
    EXPECT_TRUE(theirFolder.refusal && theirFolder.refusal->contains(platform::ownerName(OtherUser(0).uid())));
    EXPECT_EQ(contentOf(shared.file("theirs/file")), "x");
    EXPECT_EQ(platform::removeTreeGuarded(shared.file("missing")).error, ENOENT);
}

}  // namespace
}  // namespace lumaro::test
