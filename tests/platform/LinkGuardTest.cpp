#include "platform/base/LinkGuard.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

using platform::plantedLinkRefusal;

enum class Entry { Link, PlainFile, Missing };

struct GuardCase {
    const char *name;
    mode_t folderMode;
    Entry entry;
    uid_t entryOwner;                  // the link's or the file's owner
    std::optional<uid_t> folderOwner;  // the folder's, when not the user's
    bool throughFolderLink;            // named through a link to the folder
    bool refused;
};

TEST(LinkGuardTest, RefusesOnlyALinkPlantedByAnotherUserInASharedStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    const uid_t me = ::geteuid();
    const uid_t other = SharedFolder::kOtherUser;
    const uid_t folderOwner = other - 1;
    const GuardCase cases[] = {
        {"another user's link in a shared sticky folder", 01777, Entry::Link, other, {}, false, true},
        {"the same, named through a link to the folder", 01777, Entry::Link, other, {}, true, true},
        {"another user's link, the folder being a third user's", 01777, Entry::Link, other, folderOwner, false, true},
        {"the user's own link", 01777, Entry::Link, me, {}, false, false},
        {"the folder owner's link", 01777, Entry::Link, folderOwner, folderOwner, false, false},
        {"another user's link in a folder that is not sticky", 0777, Entry::Link, other, {}, false, false},
        {"another user's link in a sticky folder only its owner writes", 01755, Entry::Link, other, {}, false, false},
        {"another user's plain file in a shared sticky folder", 01777, Entry::PlainFile, other, {}, false, false},
        {"a missing file in a shared sticky folder", 01777, Entry::Missing, other, {}, false, false},
    };
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("owned-by-root"));
    QFile targetFile(target);
    ASSERT_TRUE(targetFile.open(QIODevice::WriteOnly));
    targetFile.close();

    for (const GuardCase &c : cases) {
        SCOPED_TRACE(c.name);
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
            ASSERT_EQ(::fchown(plain.handle(), c.entryOwner, static_cast<gid_t>(-1)), 0);
            break;
        }
        case Entry::Missing:
            break;
        }
        QString path = folder.file(name);
        if (c.throughFolderLink) {
            const QString alias = elsewhere.filePath(QStringLiteral("alias"));
            QFile::remove(alias);
            ASSERT_TRUE(QFile::link(folder.path(), alias));
            path = alias + QStringLiteral("/") + name;
        }

        const std::optional<QString> refusal = plantedLinkRefusal(path);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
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
    ASSERT_TRUE(folder.plantLink(QStringLiteral("planted"), QStringLiteral("/etc/hostname")));
    const QByteArray before = QFile::encodeName(QDir::currentPath());
    ASSERT_EQ(::chdir(QFile::encodeName(folder.path()).constData()), 0);
    const bool refused = plantedLinkRefusal(QStringLiteral("planted")).has_value();
    ASSERT_EQ(::chdir(before.constData()), 0);
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace lumaro::test
