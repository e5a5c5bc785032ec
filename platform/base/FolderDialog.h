#pragma once

#include <QString>

namespace lumaro::platform {

// Lets the user choose a folder of the file system (folders only, no files) with the
// given title, "Select a folder." when it is empty. Returns the chosen folder's full
// path, or "" when the user cancelled. The chooser has no owner window.
QString BrowseForFolder(const QString &title = {});

}  // namespace lumaro::platform
