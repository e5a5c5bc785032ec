/*
 * Runs BrowseForFolder three times against a temporary folder with a non-ASCII subfolder. Each
 * time onNextModal catches the file dialog it opens, records the title and whether it is limited
 * to folders, then accepts it in the subfolder or rejects it.
 */
#include "platform/base/FolderDialog.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using lumaro::platform::BrowseForFolder;
using lumaro::test::onNextModal;

TEST(FolderDialogTest, ChoosesFoldersOnlyAndGivesEmptyTextOnCancel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("数据")));
    const QString chosen = dir.filePath(QStringLiteral("数据"));

    struct Case {
        const char *name;
        QString title;
        QString shownTitle;
        bool accept;
        QString result;
    };
    const Case cases[] = {
        {"no title", {}, QStringLiteral("Select a folder."), true, chosen},
        {"own title", QStringLiteral("选择文件夹"), QStringLiteral("选择文件夹"), true, chosen},
        {"cancelled", {}, QStringLiteral("Select a folder."), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString seenTitle;
        bool foldersOnly = false;
        // Registered before the call that opens the modal. Captures by reference so the outer
        // variables get filled in.
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            // ASSERT here returns only from the handler, not from the test.
            ASSERT_NE(dialog, nullptr);
            seenTitle = dialog->windowTitle();
            foldersOnly = dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
            if (!c.accept) {
                dialog->reject();
                return;
            }
            // Opened in the folder with nothing typed or marked, the chooser gives that folder.
            dialog->setDirectory(chosen);
            static_cast<QDialog *>(dialog)->accept();  // runs the file dialog's own accept
        });
        // An empty title shows "Select a folder.", and cancelling yields an empty string.
        EXPECT_EQ(BrowseForFolder(c.title), c.result);
        EXPECT_EQ(seenTitle, c.shownTitle);
        EXPECT_TRUE(foldersOnly);
    }
}
