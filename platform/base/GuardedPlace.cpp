#include "platform/base/GuardedPlace.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace lumaro::platform {

FileIdentity identityOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

bool namesFile(int folder, const QByteArray &name, const FileIdentity &file)
{
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)
        && identityOf(st) == file;
}

int createInFolder(int folder, const QByteArray &name, mode_t mode)
{
    int fd;
    do
        fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool removeFromFolder(int folder, const QByteArray &name, const FileIdentity &file)
{
    // In a shared sticky folder only the file's owner (this program), the folder's owner
    // or root can rename or remove the name between the look and the removal; in a shared
    // folder without the sticky bit anyone may remove any name there anyway.
    return folder >= 0 && namesFile(folder, name, file) && ::unlinkat(folder, name.constData(), 0) == 0;
}

GuardedPlace::GuardedPlace(int folder, QByteArray name, FileIdentity file)
    : m_folder(folder), m_name(std::move(name)), m_file(file)
{
}

GuardedPlace::GuardedPlace(GuardedPlace &&other) noexcept
    : m_folder(std::exchange(other.m_folder, -1)), m_name(std::move(other.m_name)), m_file(other.m_file)
{
}

GuardedPlace &GuardedPlace::operator=(GuardedPlace &&other) noexcept
{
    if (this != &other) {
        close();
        m_folder = std::exchange(other.m_folder, -1);
        m_name = std::move(other.m_name);
        m_file = other.m_file;
    }
    return *this;
}

GuardedPlace::~GuardedPlace()
{
    close();
}

void GuardedPlace::close()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

bool GuardedPlace::removeIfSame() const
{
    return removeFromFolder(m_folder, m_name, m_file);
}

}  // namespace lumaro::platform
