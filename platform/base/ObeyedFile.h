#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lumaro::platform {

// A file whose content the programs act on: a settings file, Report.ini (which names the
// driver library to load), a report template (whose statements run with the user's
// database login). Whoever can write such a file decides what the program does as the
// user, so it is used only where the user could write it under the shared-folder rule
// of LinkGuard.h: in a shared folder, or in another user's folder below one, only a
// regular file of the user's own (or root's, where no folder between is another user's)
// with one name, that no one else may write (not every user, nor a group the user is
// not in), reached through no link another user put there. Elsewhere it is used as any
// file is. The file is judged on the handle it is read through, so what is judged is
// what is read.
struct ObeyedOpen {
    int fd = -1;                     // the open file (read-only), the caller's to close
    std::optional<QString> refusal;  // why the file is not used, naming it and whose it is
    int error = 0;                   // errno when it could not be opened otherwise (ENOENT: missing)
};
ObeyedOpen openObeyed(const QString &path);

struct ObeyedRead {
    QByteArray bytes;
    std::optional<QString> refusal;
    int error = 0;
    bool ok() const { return !refusal && error == 0; }
};
// The whole content of the file, read through openObeyed's handle.
ObeyedRead readObeyed(const QString &path);

// Judges a library before it is loaded by its path (dlopen, a driver named by path): its
// code runs as the user, so nothing on the way may be swappable by another user, as
// libraryPathRefusal judges a path, and the file itself must be one no other user may
// change: not writable by every user or by a group the user is not in, and the user's
// own or root's, unless it lies in a team folder of the user's (writable by a group he
// is in), whose members may replace it anyway. A missing file is refused where another
// user could put it there first (in a shared folder, or below a missing folder in one);
// missing elsewhere it is no refusal (the loader fails on it). Nothing when it may be
// loaded, else the message naming the file and why.
std::optional<QString> codeLoadRefusal(const QString &path);

}  // namespace lumaro::platform
