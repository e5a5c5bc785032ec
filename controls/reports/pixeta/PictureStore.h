#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The files of a record's pictures in the picture folder: which belong to a key, and
// storing a strip's slots there so that every file of the key is held by a slot.
namespace lumaro::reports {

// The full paths of the files stored under a key, in the order the folder lists them:
// names of the form cleaned key, "'", digits, "'", rest, the key compared exactly (letter
// case counts, as in the file system's names). A key's prefix never takes another key's
// files: "A" takes neither "A'B'0'x.jpg" nor "A'1'B'0'x.jpg", whose rest holds an index
// of its own and may be a picture of the key "A'1'B".
QStringList storedKeyFiles(const QString &folder, const QString &key);

// Whether a file lies directly in the folder, compared as files (a trailing separator,
// a link or a differently written path to the same folder counts the same).
bool liesInFolder(const QString &path, const QString &folder);

struct SaveOutcome {
    QStringList paths;            // the slots' paths after the save
    std::optional<QString> error; // what stopped the save, if anything did
};

// Stores the filled slots' files under the key: every file from outside the folder is
// copied in under its stored name (a name another slot holds, or one written by this
// call, takes the next free index), then every picture or workbook of the key that no
// slot holds is deleted. A failed copy stops before anything is deleted; slots stored before keep
// their new paths. Nothing the slots hold is ever deleted.
SaveOutcome storePictures(const QString &folder, const QString &key, const QStringList &slotPaths);

}  // namespace lumaro::reports
