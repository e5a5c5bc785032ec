/*
 * Takes write access away from a path for the object's lifetime and gives it back afterwards. The
 * constructor saves the permission bits, clears the write bits and probes with a real write. Only
 * if that write still succeeds does it set the immutable flag and probe again. release undoes
 * both, and the destructor calls it.
 */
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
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

// A regular file is tried by opening it for appending. Any other path is treated as a folder and
// tried by creating, then removing, a probe file inside it.
bool refusesWrites(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        if (fd < 0)
            return true;
        ::close(fd);
        return false;
    }
    const QByteArray probe = QFile::encodeName(path + QStringLiteral("/.probe"));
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
    struct stat st {};
    // Only the permission bits are kept, with 0755 used when stat fails; masking with 05555 clears
    // every write bit, so 0755 becomes 0555.
    m_mode = ::stat(QFile::encodeName(m_folder).constData(), &st) == 0 ? st.st_mode & 07777 : 0755;
    ::chmod(QFile::encodeName(m_folder).constData(), m_mode & 05555);
    if (refusesWrites(m_folder)) {
        m_ok = true;
        return;
    }
    m_immutable = setImmutable(m_folder, true);
    m_ok = m_immutable && refusesWrites(m_folder);
}

void ReadOnlyFolder::release()
{
    if (m_immutable)
        setImmutable(m_folder, false);
    m_immutable = false;
    ::chmod(QFile::encodeName(m_folder).constData(), m_mode);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    release();
}

}  // namespace lumaro::test
