#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace lumaro::office {

// The folders inside an office's profile that stand in for the user's cache,
// configuration and runtime folders; its temporary files go into the profile itself.
struct OfficeFolders {
    QString cache;
    QString config;
    QString runtime;
};

OfficeFolders officeFoldersIn(const QString &profile);

// The environment the office runs in: the caller's, with its cache, configuration, runtime
// and temporary folders inside its private profile, whether the caller names a runtime
// folder or not. Without a runtime folder the office's libraries (dconf among them) take the
// cache folder for their own files, and that folder may lie where other users plant links.
// What the office reaches through the caller's runtime folder by a relative name (its
// Wayland display, the session bus where no address is given) is named by its full path.
QProcessEnvironment officeEnvironment(const QProcessEnvironment &caller, const QString &profile);

}  // namespace lumaro::office
