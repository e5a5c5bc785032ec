#include "platform/serial/SerialDevicePath.h"

#include "platform/base/LinkGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::platform {

QString dosDevicesFolder()
{
    const QString home = qEnvironmentVariable("LUMARO_HOME");
    const QDir base(home.isEmpty() ? QDir::home().filePath(QStringLiteral(".lumaro")) : home);
    return base.absoluteFilePath(QStringLiteral("dosdevices"));
}

SerialDeviceLookup lookUpSerialDevice(int portNumber)
{
    if (portNumber < kFirstPortNumber || portNumber > kLastPortNumber)
        return {};
    const QDir folder(dosDevicesFolder());
    const QString link = folder.filePath(QStringLiteral("com%1").arg(portNumber));
    const QByteArray native = QFile::encodeName(link);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return {QStringLiteral("/dev/ttyS%1").arg(portNumber - 1), {}};
    // Qt's serial port opens the device by name: a link counts only when the user or root
    // made it, and only where no other user can swap anything on the way to the device.
    const QString notSetUp = QStringLiteral("COM%1 is not set up: ").arg(portNumber);
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return {std::nullopt,
                notSetUp + QStringLiteral("the link %1 belongs to %2, not to this user or root").arg(link, ownerName(st.st_uid))};
    if (const std::optional<QString> refusal = libraryPathRefusal(link))
        return {std::nullopt, notSetUp + *refusal};
    // The link is resolved here so that the device's own name, not "com<n>", names
    // the lock file that keeps other processes off the port: one readlink call rather
    // than a round of stat calls.
    char target[PATH_MAX];
    const ssize_t length = ::readlink(native.constData(), target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target))
        return {QDir::cleanPath(folder.absoluteFilePath(QFile::decodeName(QByteArray(target, int(length))))), {}};
    if (length >= ssize_t(sizeof target))
        return {QFileInfo(link).symLinkTarget(), {}};
    if (length < 0 && errno == EINVAL)  // there, but no link
        return {QFileInfo(link).absoluteFilePath(), {}};
    return {QStringLiteral("/dev/ttyS%1").arg(portNumber - 1), {}};
}

std::optional<QString> serialDevicePath(int portNumber)
{
    return lookUpSerialDevice(portNumber).path;
}

}  // namespace lumaro::platform
