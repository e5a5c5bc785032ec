#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {

SharedFolder::SharedFolder(mode_t mode)
{
    m_path = m_base.filePath(QStringLiteral("shared"));
    // chmod, not mkdir's mode, which the umask would cut. The folder above lets other
    // users through to the shared folder, as the folders above /tmp do.
    m_valid = m_base.isValid() && ::chmod(QFile::encodeName(m_base.path()).constData(), 0755) == 0
        && QDir().mkdir(m_path) && ::chmod(QFile::encodeName(m_path).constData(), mode) == 0;
}

bool SharedFolder::plantLink(const QString &name, const QString &target, uid_t owner) const
{
    const QByteArray link = QFile::encodeName(file(name));
    return ::symlink(QFile::encodeName(target).constData(), link.constData()) == 0
        && ::lchown(link.constData(), owner, static_cast<gid_t>(-1)) == 0;
}

bool SharedFolder::setOwner(uid_t owner) const
{
    return ::chown(QFile::encodeName(m_path).constData(), owner, static_cast<gid_t>(-1)) == 0;
}

}  // namespace lumaro::test
