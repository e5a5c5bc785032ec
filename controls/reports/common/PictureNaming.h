#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The rule by which the picture strip files a record's pictures in the picture folder and
// the workbook control finds one of them again. A stored file is named
//     cleaned key ' slot index ' source name
// e.g. key A/1, slot 2 and the picked file /photos/front.jpg give A%1'2'front.jpg.
namespace lumaro::reports {

// The key with each of \ / : * ? " < > | replaced by %, so it can be part of a file name
// in any folder; the length never changes and nothing else is touched.
QString ReplaceBadFileChars(QStringView key);

// The part of a picked file's path after its last path separator, exactly as it is.
QString sourceName(QStringView path);

// The name a picture gets when it is stored: cleaned key, "'", slot index, "'", source name.
QString storedPictureName(QStringView key, int slot, QStringView sourcePath);

// The caption of a stored picture: the part of its file name after the last "'".
QString pictureCaption(QStringView fileName);

// Every picture of a key: the bare names in the folder that begin with the cleaned key and
// "'", in the order the file system lists them, letter case ignored. A longer key that
// begins with the key and "'" has its pictures listed too (a'b'0'x.jpg for the key a).
// Special files and folders are not listed.
QStringList keyPictures(const QString &folder, QStringView key);

// Picture k of a key: the first name (in listing order) that begins with the cleaned key,
// "'", k in decimal and "'", letter case ignored; nullopt when there is none.
std::optional<QString> findKeyPicture(const QString &folder, QStringView key, qint64 k);

}  // namespace lumaro::reports
