#include "tests/logger/ReadOnlyFolder.h"

#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {
namespace {

bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

bool refusesNewFiles(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.constData());
    return false;
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(QString folder) : m_folder(std::move(folder))
{
    ::chmod(QFile::encodeName(m_folder).constData(), 0555);
    if (refusesNewFiles(m_folder)) {
        m_ok = true;
        return;
    }
    m_immutable = setImmutable(m_folder, true);
    m_ok = m_immutable && refusesNewFiles(m_folder);
}

void ReadOnlyFolder::release()
{
    if (m_immutable)
        setImmutable(m_folder, false);
    m_immutable = false;
    ::chmod(QFile::encodeName(m_folder).constData(), 0755);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    release();
}

}  // namespace lumaro::test
