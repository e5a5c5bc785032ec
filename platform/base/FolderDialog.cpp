/*
 * Runs a modal, folders-only chooser that opens at the file-system root, and returns the chosen
 * path cleaned and with native separators, or an empty string on cancel.
 */
#include "platform/base/FolderDialog.h"

#include <QDir>
#include <QFileDialog>

namespace lumaro::platform {

QString BrowseForFolder(const QString &title)
{
    QFileDialog dialog(nullptr, title.isEmpty() ? QStringLiteral("Select a folder.") : title, QDir::rootPath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with no selection also gives an empty string.
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::cleanPath(chosen.first()));
}

}  // namespace lumaro::platform
