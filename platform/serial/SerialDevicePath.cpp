#include "platform/serial/SerialDevicePath.h"

#include <QDir>
#include <QFileInfo>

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
    const QFileInfo link(QDir(dosDevicesFolder()).filePath(QStringLiteral("com%1").arg(portNumber)));
    // The link is resolved here so that the device's own name, not "com<n>", names
    // the lock file that keeps other processes off the port.
    if (link.isSymLink())
        return link.symLinkTarget();
    if (link.exists())
        return link.absoluteFilePath();
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

}  // namespace lumaro::platform
