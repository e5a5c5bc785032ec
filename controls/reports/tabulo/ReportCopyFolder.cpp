#include "controls/reports/tabulo/ReportCopyFolder.h"

#include "platform/base/LinkGuard.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::tabulo {
namespace {

constexpr mode_t kOwnerOnly = 0700;

// Judges the opened folder. One of the user's own that others may enter (an earlier
// build made it with the umask's mode) is closed to them first, as Qt does with its
// runtime folder: from then on no one else can add, swap or remove a name in it, and
// the copies are always new names.
std::optional<QString> refusalOf(const QString &path, int fd, const struct stat &st)
{
    const QString rule = QStringLiteral("copies go only to a folder of your own that no one else may enter (mode 0700)");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("the folder for report copies %1 belongs to another user (user ID %2); %3")
            .arg(path)
            .arg(st.st_uid)
            .arg(rule);
    if ((st.st_mode & 07777) != kOwnerOnly && ::fchmod(fd, kOwnerOnly) != 0)
        return QStringLiteral("the folder for report copies %1 has mode %2 and cannot be made 0700; %3")
            .arg(path, QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'), rule);
    return std::nullopt;
}

QString kindOf(const struct stat &st)
{
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a file");
    return QStringLiteral("no folder");
}

// Why what stands at the path could not be opened as the folder: what it is, looked at
// without opening it. Nothing for a missing folder.
std::optional<QString> unopenedReason(const QString &path, int error)
{
    if (error == ENOENT)
        return std::nullopt;
    const QString folder = QStringLiteral("the folder for report copies %1").arg(path);
    const QByteArray native = QFile::encodeName(path);
    struct stat name {};
    struct stat target {};
    const bool link = ::lstat(native.constData(), &name) == 0 && S_ISLNK(name.st_mode);
    if (error == ELOOP)
        return QStringLiteral("%1 is a link that leads round in a loop").arg(folder);
    if (::stat(native.constData(), &target) == 0 && !S_ISDIR(target.st_mode))
        return QStringLiteral("%1 is %2%3, not a folder").arg(folder, link ? QStringLiteral("a link to ") : QString(), kindOf(target));
    if (link && error == ENOTDIR)
        return QStringLiteral("%1 is a link that leads to no folder").arg(folder);
    return QStringLiteral("%1 cannot be opened (%2)").arg(folder, QString::fromLocal8Bit(::strerror(error)));
}

}  // namespace

ReportCopyFolder::ReportCopyFolder(const QString &path) : m_path(path)
{
    // O_NONBLOCK: whatever stands at the name is judged, never waited on.
    const platform::GuardedOpen open = platform::openGuarded(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (open.refusal) {
        m_refusal = open.refusal;
        return;
    }
    if (open.fd < 0) {
        m_refusal = unopenedReason(path, open.error);
        return;
    }
    struct stat st {};
    if (::fstat(open.fd, &st) != 0)
        m_refusal = QStringLiteral("the folder for report copies %1 cannot be examined").arg(path);
    else
        m_refusal = refusalOf(path, open.fd, st);
    if (m_refusal)
        ::close(open.fd);
    else
        m_fd = open.fd;
}

ReportCopyFolder::~ReportCopyFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int ReportCopyFolder::createFile(const QString &name) const
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    // A copy is data, as the report made from it: 0666 less the umask. The folder, the
    // user's alone, keeps it from other users.
    const int fd = platform::createInFolder(m_fd, QFile::encodeName(name), 0666);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        m_made.insert(name, platform::identityOf(st));
    return fd;
}

void ReportCopyFolder::removeFile(const QString &name) const
{
    if (const auto it = m_made.constFind(name); it != m_made.cend())
        platform::removeFromFolder(m_fd, QFile::encodeName(name), *it);
}

}  // namespace lumaro::tabulo
