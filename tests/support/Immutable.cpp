/*
 * Sets or clears the Linux immutable inode flag through the GETFLAGS/SETFLAGS ioctls. LockedFolder
 * uses that flag for root and mode 0555 for others, and keeps the folder unchanged for its
 * lifetime.
 */
#include "tests/support/Immutable.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::test {

bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; the other flags read back are written as they were.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

LockedFolder::LockedFolder(QString folder) : m_folder(std::move(folder))
{
    if (::geteuid() == 0) {
        m_immutable = setImmutable(m_folder, true);
        m_ok = m_immutable;
    } else {
        m_ok = ::chmod(QFile::encodeName(m_folder).constData(), 0555) == 0;
    }
}

LockedFolder::~LockedFolder()
{
    // Undoes only what the constructor managed: it clears the flag, or sets mode 0755.
    if (m_immutable)
        setImmutable(m_folder, false);
    else if (m_ok)
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
}

}  // namespace lumaro::test
