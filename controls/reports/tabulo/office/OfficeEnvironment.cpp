/*
 * Builds the environment an office process runs in: the caller's environment, with the cache,
 * configuration, runtime and temporary folders moved into the office's profile. officeFoldersIn
 * names the three subfolders. officeEnvironment first turns the names the office reaches through
 * the caller's runtime folder into full paths, then points the folder variables into the profile.
 */
#include "controls/reports/tabulo/office/OfficeEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace lumaro::office {

OfficeFolders officeFoldersIn(const QString &profile)
{
    const QDir dir(profile);
    return {dir.filePath(QStringLiteral("cache")), dir.filePath(QStringLiteral("config")),
            dir.filePath(QStringLiteral("runtime"))};
}

QProcessEnvironment officeEnvironment(const QProcessEnvironment &caller, const QString &profile)
{
    QProcessEnvironment environment = caller;
    const QString callerRuntime = caller.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // An empty or relative runtime folder is skipped, and so are both rewrites.
    if (QDir::isAbsolutePath(callerRuntime)) {
        const QString wayland = caller.value(QStringLiteral("WAYLAND_DISPLAY"));
        // Example: "wayland-0" under "/run/x" becomes "/run/x/wayland-0".
        if (!wayland.isEmpty() && !QDir::isAbsolutePath(wayland))
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QDir(callerRuntime).filePath(wayland));
        const QString bus = QDir(callerRuntime).filePath(QStringLiteral("bus"));
        // A bus address the caller already gives is kept, and the socket file must exist.
        if (!caller.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")) && QFileInfo::exists(bus))
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    }
    const OfficeFolders folders = officeFoldersIn(profile);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folders.cache);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.config);
    // This replaces the caller's runtime folder, so the display and bus names that relied on it
    // are already full paths.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.runtime);
    // Its own temporary files go into the profile too: an office ended by force leaves none
    // of them behind once its profile is removed.
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        environment.insert(QString::fromLatin1(name), profile);
    return environment;
}

}  // namespace lumaro::office
