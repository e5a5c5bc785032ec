#include "app/device/ParameterSettingsFile.h"
#include "platform/base/LinkGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

// An export to a link: one planted by another user in a shared folder is refused and
// the file it points to keeps its content; any other link is followed and its file
// edited, as before.
TEST(ParameterSettingsFileTest, AnExportThroughALinkPlantedInASharedFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    struct LinkCase {
        const char *name;
        mode_t folderMode;
        uid_t linkOwner;
        bool written;
    };
    const LinkCase cases[] = {
        {"another user's link in a shared sticky folder", 01777, SharedFolder::kOtherUser, false},
        {"the user's own link there", 01777, ::geteuid(), true},
        {"another user's link in a shared folder that is not sticky", 0777, SharedFolder::kOtherUser, false},
        {"the user's own link there", 0777, ::geteuid(), true},
        {"another user's link in a folder only its owner writes", 0755, SharedFolder::kOtherUser, true},
    };
    device::ParameterTexts texts;
    device::textOf(texts, device::ParameterField::BatteryType) = QStringLiteral("Sealed");
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("root-owned.txt"));
        const QByteArray before = "[other]\r\nkey=kept\r\n";
        ASSERT_TRUE(writeFile(target, before));
        SharedFolder folder(c.folderMode);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(folder.plantLink(QStringLiteral("abc.txt"), target, c.linkOwner));

        EXPECT_EQ(device::WriteParameterSettings(folder.file(QStringLiteral("abc.txt")), texts, QDateTime::currentDateTime()),
                  c.written);
        const QByteArray after = contentOf(target);
        if (c.written) {
            EXPECT_TRUE(after.startsWith(before));
            EXPECT_TRUE(after.contains("Sealed"));
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// Another user plants a link at the export's name after the name was checked and right
// before the file is put in place (the guard's race hook plays that user there): the
// export lands in the shared folder that was checked, in place of the link, and the
// file the link points to keeps its content.
TEST(ParameterSettingsFileTest, ALinkPlantedBetweenTheCheckAndTheReplacementIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("root-owned.txt"));
    const QByteArray before = "[other]\r\nkey=kept\r\n";
    ASSERT_TRUE(writeFile(target, before));
    SharedFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.file(QStringLiteral("abc.txt"));
    int raced = 0;
    platform::setLinkGuardRaceHook([&](const QString &) {
        if (raced++ == 0) {
            EXPECT_TRUE(folder.plantLink(QStringLiteral("abc.txt"), target));
        }
    });
    device::ParameterTexts texts;
    device::textOf(texts, device::ParameterField::BatteryType) = QStringLiteral("Sealed");
    const bool written = device::WriteParameterSettings(file, texts, QDateTime::currentDateTime());
    platform::setLinkGuardRaceHook({});

    EXPECT_EQ(raced, 1);
    EXPECT_TRUE(written);
    EXPECT_EQ(contentOf(target), before);
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_TRUE(contentOf(file).contains("Sealed"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("abc.txt")});
}

}  // namespace
}  // namespace lumaro::test
