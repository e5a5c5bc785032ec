#include "platform/base/LinkGuard.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::platform {
namespace {

// The folder that holds the last part of `path`, as the path names it: links among
// the folders above are followed, as the kernel follows them on the way there.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

}  // namespace

std::optional<QString> plantedLinkRefusal(const QString &path)
{
    QByteArray local = QFile::encodeName(path);
    // "name/" names the folder a link points to, not the link: nothing to check here.
    if (local.isEmpty() || local.endsWith('/'))
        return std::nullopt;
    struct stat link {};
    if (::lstat(local.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return std::nullopt;
    struct stat folder {};
    if (::stat(folderOf(local).constData(), &folder) != 0)
        return std::nullopt;
    const bool sharedSticky = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    if (!sharedSticky || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid)
        return std::nullopt;
    return QStringLiteral("文件 %1 是其他用户在共享目录中放置的链接，已拒绝写入。").arg(QDir::toNativeSeparators(path));
}

}  // namespace lumaro::platform
