#pragma once

#include "platform/base/GuardedPlace.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace lumaro::platform {

// The rule for links and files below a shared folder, one that other users may write to,
// sticky (the shared temporary folder) or not: every user, a group the user is not in, or
// another user or group the folder's access list gives write (OtherWriters.h). The kernel's protected_symlinks rule is
// applied here whatever that setting is, and more strictly: it trusts a sticky folder's
// owner, and a user who makes a 1777 folder in /tmp would make his own links trusted
// there. Here a link that stands in a shared folder is followed only when the link
// belongs to the user or root and so does every folder between it and the shared folder
// (a shared folder's owner's link counts only when that owner is the user or root). A
// folder below a shared one that belongs to another user is taken: that user may have
// put anything in it, so no link in it or below it is followed. Links in the user's or
// root's own folders below a shared one that no other user may write to (a team folder of
// the user's group among them), and in folders that lie below no shared one, are followed as anywhere.
//
// The rule holds for every link on the way, not only the last part of the path: the
// path is walked one part at a time, each part opened without following it, and a link
// is judged on the link that was opened before its target is read from it. The file is
// then opened, or replaced, in the folder that was reached, through that folder's
// handle: what is written is what was checked, whatever is renamed or planted along
// the path meanwhile.
//
// In a shared folder, or in a taken one, a file opened for writing must also be the
// user's own, or root's where no folder between is another user's, and have no second
// name: another user's file, or a hard link to a file elsewhere, would take what was
// meant for the user's own file. Another user's file there is not replaced either, also
// when the program runs as root. Anywhere, only a regular file is opened: nothing waits
// on a FIFO or touches a device that stands at the name.

// Who a file's owner is, for messages: "alice (user ID 1000)", or "user ID 60000" for a
// user no account has.
QString ownerName(uid_t owner);

// The message that names a file refused under the rule.
QString plantedLinkMessage(const QString &path);

// Judges the path without opening it: nothing when it may be written (a plain file, a
// missing file, links the rule allows), else the message. Writers do not ask here
// first; they open through openGuarded or replaceGuarded, which decide on what they
// opened.
std::optional<QString> plantedLinkRefusal(const QString &path);

struct GuardedOpen {
    int fd = -1;                     // the open file, the caller's to close
    std::optional<QString> refusal;  // the rule refused a link on the way
    int error = 0;                   // errno when the open failed otherwise
    GuardedPlace place;              // where the file was opened; empty when it was not
    // The file was opened in a shared folder or in a taken one, where the rule asks more of
    // a file than elsewhere: as the walk that reached it found the folders, not looked up
    // again by name.
    bool exposed = false;
};

// open(2) of the path with `flags` (O_NOFOLLOW and O_CLOEXEC are added) and `mode`,
// every link on the way judged under the rule. A link at the last part is followed
// when the rule allows it, as open(2) would; with O_CREAT | O_EXCL it is not followed.
// What is not a regular file (a folder, with O_DIRECTORY) is refused without waiting on
// it (error EISDIR for a folder, ENXIO for a FIFO, socket or device), and so is a file
// opened for writing in a shared or taken folder that the rule does not let the user
// write (EACCES); O_TRUNC cuts a file only once it was found to be one that may be
// written.
//
// With GuardedUse::AsWritten the file is judged as one opened for writing whatever the
// flags: for a file whose content is written elsewhere, as a database's journal is read
// back into the database.
enum class GuardedUse { AsOpened, AsWritten };
GuardedOpen openGuarded(const QString &path, int flags, mode_t mode = 0666,
                        GuardedUse use = GuardedUse::AsOpened);

// mkdir(2) of the path's last part in the folder the walk reaches, every link on the way
// judged under the rule; a link at the last part is not followed (mkdir fails on it).
// Returns 0 or the errno of the failure; a refusal is EACCES.
int makeFolderGuarded(const QString &path, mode_t mode = 0777);

// mkdir -p: every folder missing on the path is made (with `mode`, less the umask) in the
// folder the walk holds open as it reaches it, every link on the way judged under the
// rule. A path that names a folder already, or a link the rule allows to one, is done.
// Returns 0 or the errno of the failure: a refusal is EACCES, a file or a link to no
// folder at the last part EEXIST.
int makePathGuarded(const QString &path, mode_t mode = 0777);

// The message that names a file in a shared folder that the rule leaves where it is.
QString keptFileMessage(const QString &path);

struct GuardedRemove {
    bool removed = false;
    std::optional<QString> refusal;  // the rule refused: the message names the file
    int error = 0;                   // errno when nothing was removed (EACCES with a refusal)
};

// unlink(2) of the path's last part in the folder the walk reaches, every link on the way
// judged under the rule. A link at the last part is never followed: its name is what
// goes, never the file it leads to. Anywhere but in a shared or taken folder the name is
// removed as unlink(2) removes it. In a shared or taken folder only a file the user may
// write there is removed: a regular file of his own, or root's where no folder between is
// another user's, with one name; another user's file, a name of a file that has another,
// a link, FIFO or socket stay, refused with keptFileMessage. The name is removed only
// while it still names the file judged. A missing file is ENOENT, a folder EISDIR.
GuardedRemove removeGuarded(const QString &path);

// Removes the folder at the path's last part with everything in it, through folder
// handles: the walk to it judges every link on the way under the rule, and below it no
// link is ever followed, at any level. Each folder is opened without following a link and
// emptied through its handle; a name goes only while it still names what was looked at.
// Only what is the user's own goes: anything of another user's (for root too) stays, and
// so do the folders around it, with a message naming the first one. A link at the last
// part is neither followed nor removed (ENOTDIR). removed is true when nothing is left.
GuardedRemove removeTreeGuarded(const QString &path);

// Judges a path before it is handed to a library that opens it by name (the office's
// load and save, the folders it is given, a serial device reached through a port link):
// nothing when no other user can swap anything on the way, else the message naming the
// folder and why. The path is walked as openGuarded walks it, every link on the way (the
// last part's too) judged under the rule, and every folder the walk enters from the root
// on, and the last part when it is a folder, must be out of other users' reach: none that
// other users may write to (every user, a group the user is not in, whom its access list
// gives write) without the sticky bit, none that another user made below a shared one,
// none that another user (not root) owns, as an owner may rename what lies in his folder,
// sticky or not; a team folder (writable by its group, the user in that group) counts as
// the user's, as it does for the rule above. With Writes the file itself, when it lies in
// a shared sticky folder, must be a regular file the user may write there (openGuarded's
// rule); a missing one there is refused, as it would be made by name, and so is a path on
// which a folder is missing there, as another user may make it first. Elsewhere a path
// whose walk fails on the way (a missing folder) is not refused here: nothing on it is
// another user's to swap, and the library fails as well.
enum class LibraryAccess { Reads, Writes };
std::optional<QString> libraryPathRefusal(const QString &path, LibraryAccess access = LibraryAccess::Reads);

enum class ReplaceAccess {
    KeepMode,   // the mode of the file replaced; a new file gets 0666 less the umask
    OwnerOnly,  // 0600 from the copy's creation on
};

struct GuardedReplace {
    bool written = false;
    std::optional<QString> refusal;  // the rule refused a link on the way
    QString error;                   // why it failed otherwise (keptFileMessage for a file the rule leaves)
};

// Writes `bytes` to a new file in the folder that holds the path's last part and puts
// it in the place of that part with renameat(2) on the same folder handle, so the
// replacement lands in the folder that was checked. A last part that is a link the
// rule allows is followed: the file it points to is replaced, as QSaveFile does. The
// old file stays as it was when anything fails, when in a shared or taken folder it is
// another user's or has a second name (root too replaces neither), and when it is
// read-only: one that the user could not write to (for root, which may write anything,
// one that has no write permission for anyone, as chmod 444 leaves it). The new file
// keeps the old one's mode (with KeepMode) and group; when root replaces another user's
// file, it keeps that user as owner too.
GuardedReplace replaceGuarded(const QString &path, const QByteArray &bytes,
                              ReplaceAccess access = ReplaceAccess::KeepMode);

// For tests: called with the path after the folder was reached and the last part
// checked, right before that part is opened or replaced, where another user racing
// the program would plant a link; in a tree removal before each folder is opened and
// again before its name is removed; and before a path handed to a library is judged.
// Empty to clear.
void setLinkGuardRaceHook(std::function<void(const QString &path)> hook);

}  // namespace lumaro::platform
