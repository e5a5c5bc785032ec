#pragma once

#include <QString>
#include <optional>

namespace lumaro::platform {

// The rule the kernel applies to symbolic links when protected_symlinks is on, for
// files this program writes over itself: a link that is the last part of `path`, lies
// in a world-writable sticky folder (the shared temporary folder) and belongs neither
// to the user running the program nor to the folder's owner was planted there by
// another user, and is not followed. Writers that replace a file through a temporary
// copy (QSaveFile) resolve the link themselves, so the kernel's own check never runs
// for them; they ask here first.
//
// Returns nothing when the path may be written (a plain file, a missing file, any
// other link), else a one-line message for the operator that names the file.
std::optional<QString> plantedLinkRefusal(const QString &path);

}  // namespace lumaro::platform
