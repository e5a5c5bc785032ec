/*
 * Reads and writes whole files for tests, through QFile or through raw POSIX calls where the mode
 * and ownership must be exact.
 */
#include "tests/support/FileBytes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool makeFile(const QByteArray &path, const QByteArray &bytes, mode_t mode)
{
    // O_EXCL makes open fail when anything already has the name, a symbolic link included. fchmod
    // then sets the full mode that the umask may have cut.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size()
        && ::fchmod(fd, mode) == 0;
    ::close(fd);
    return ok;
}

bool makeOwnedFolder(const QString &path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray p = QFile::encodeName(path);
    // Made 0700 first, so only its owner can enter it until the final chmod. A failed step leaves
    // the folder in place.
    return ::mkdir(p.constData(), 0700) == 0 && ::chown(p.constData(), owner, group) == 0
        && ::chmod(p.constData(), mode) == 0;
}

}  // namespace lumaro::test
