#include "platform/serial/SerialDevicePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace lumaro::platform {

QString dosDevicesFolder()
{
    const QString home = qEnvironmentVariable("LUMARO_HOME");
    const QDir base(home.isEmpty() ? QDir::home().filePath(QStringLiteral(".lumaro")) : home);
    return base.absoluteFilePath(QStringLiteral("dosdevices"));
}

std::optional<QString> serialDevicePath(int portNumber)
{
    if (portNumber < kFirstPortNumber || portNumber > kLastPortNumber)
        return std::nullopt;
    const QDir folder(dosDevicesFolder());
    const QString link = folder.filePath(QStringLiteral("com%1").arg(portNumber));
    // The link is resolved here so that the device's own name, not "com<n>", names
    // the lock file that keeps other processes off the port: one readlink call rather
    // than a round of stat calls.
    char target[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target))
        return QDir::cleanPath(folder.absoluteFilePath(QFile::decodeName(QByteArray(target, int(length)))));
    if (length >= ssize_t(sizeof target))
        return QFileInfo(link).symLinkTarget();
    if (length < 0 && errno == EINVAL)  // there, but no link
        return QFileInfo(link).absoluteFilePath();
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

}  // namespace lumaro::platform
