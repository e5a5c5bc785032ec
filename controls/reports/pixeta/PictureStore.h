#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The files of a record's pictures in the picture folder: which belong to a key, and
// storing a strip's slots there so that every file of the key is held by a slot.
namespace lumaro::reports {

// The full paths of the files listed for a key, in the order the folder lists them: every
// name that begins with the cleaned key and "'", letter case ignored (keys that differ only
// in case address the same files). A longer key that begins with the key and "'" has its
// files listed too: "A" lists "A'B'0'x.jpg", and "k" lists "k'0'scan'2'.jpg".
QStringList storedKeyFiles(const QString &folder, const QString &key);

// Whether a file lies directly in the folder, compared as files (a trailing separator,
// a link or a differently written path to the same folder counts the same).
bool liesInFolder(const QString &path, const QString &folder);

struct SaveOutcome {
    QStringList paths;            // the slots' paths after the save
    std::optional<QString> error; // what stopped the save, if anything did
};

// Stores the filled slots' files under the key: every file from outside the folder is
// copied in under its stored name, built with the slot's present index. The copy replaces
// a file of the key that no slot holds and whose name is that name in any letter case (one
// name where the stored names come from); where a slot holds such a file, or something
// other than a file of the key bears the name, the copy takes the next free index instead.
// Then every picture or workbook listed for the key that no slot holds (by name, letter
// case ignored) is deleted, except a file that can also be read as a picture of a longer
// key. A failed copy stops before that delete pass; slots stored before keep their new
// paths. Nothing the slots hold is ever deleted or replaced. Files are removed and
// replaced through the guarded layer: in a shared folder another user's file stays, also
// for root; the save goes on with the user's own files and its error names each file it
// left. A copy made anew is readable as the umask lets any file the user makes be.
SaveOutcome storePictures(const QString &folder, const QString &key, const QStringList &slotPaths);

// For tests: called with the copy's path right after a picture was copied into the
// folder, before its letter-case twins are removed, where a test stands in for a folder
// that ignores letter case. Empty to clear.
void setPictureCopyHook(std::function<void(const QString &copy)> hook);

}  // namespace lumaro::reports
