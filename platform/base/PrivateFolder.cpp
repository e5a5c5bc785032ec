/*
 * Tries up to 100 names, each `prefix` plus six random letters or digits, making each with
 * makeFolderGuarded at mode 0700, and returns the first one made.
 */
#include "platform/base/PrivateFolder.h"

#include "platform/base/LinkGuard.h"

#include <QDir>
#include <QRandomGenerator>
#include <cerrno>

namespace lumaro::platform {

MadePrivateFolder makePrivateFolder(const QString &parent, const QString &prefix)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Starting at EEXIST enters the loop; any other error ends it at once and is returned.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        const QString path = QDir(parent).filePath(name);
        error = makeFolderGuarded(path, 0700);
        if (error == 0)
            return {path, 0};
    }
    return {{}, error};
}

}  // namespace lumaro::platform
