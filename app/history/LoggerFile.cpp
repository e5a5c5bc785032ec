#include "app/history/LoggerFile.h"
#include "platform/base/LinkGuard.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumaro::history {

LoggerFile LoggerFile::open(const QString &path, Mode mode)
{
    // A base folder the operator chose may be a shared one; a link another user planted
    // there, as a station folder or as a file, is not followed.
    // A new file is data: 0666 less the user's umask, so that under umask 002 the
    // colleagues of a team folder append to the file one of them started.
    const int flags = O_WRONLY | O_APPEND | (mode == Mode::Create ? O_CREAT | O_EXCL : 0);
    platform::GuardedOpen opened = platform::openGuarded(path, flags, 0666);
    return LoggerFile(opened.fd, std::move(opened.place));
}

LoggerFile::LoggerFile(LoggerFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_place(std::move(other.m_place))
{
}

LoggerFile &LoggerFile::operator=(LoggerFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_place = std::move(other.m_place);
    }
    return *this;
}

LoggerFile::~LoggerFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LoggerFile::appendWhole(const QByteArray &bytes)
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    ssize_t written;
    do
        written = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
    while (written < 0 && errno == EINTR);
    if (written == bytes.size())
        return true;
    if (written > 0 && ::ftruncate(m_fd, st.st_size) != 0)
        return false;
    return false;
}

bool LoggerFile::takeBack()
{
    return m_fd >= 0 && m_place.removeIfSame();
}

}  // namespace lumaro::history
