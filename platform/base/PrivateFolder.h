#pragma once

#include <QString>

namespace lumaro::platform {

struct MadePrivateFolder {
    QString path;   // the folder made; empty when none was
    int error = 0;  // errno of the failure; EACCES when the link rule refused the way
};

// A new folder for the program alone (mode 0700) in `parent`, named `prefix` and random
// characters, made through the guarded layer: never through a link another user planted
// on the way, never over a name that exists. What the program then puts in it by path
// is out of other users' reach, as the folder is neither theirs nor open to them.
MadePrivateFolder makePrivateFolder(const QString &parent, const QString &prefix);

}  // namespace lumaro::platform
