#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace lumaro::test {

// The whole content of a file, or empty when it cannot be read.
QByteArray contentOf(const QString &path);

// Writes the bytes as the file's whole content; false when any of them did not land.
bool writeFile(const QString &path, const QByteArray &bytes);

// Makes a new file (never one that is there) with the bytes and the mode, whatever the
// umask; false when it existed or any byte did not land. Made by the calling user, so a
// test's other-user child makes that user's file.
bool makeFile(const QByteArray &path, const QByteArray &bytes, mode_t mode = 0666);

// A new folder that root makes and gives to the owner and group, with the mode whatever
// the umask; false when any step failed.
bool makeOwnedFolder(const QString &path, uid_t owner, gid_t group, mode_t mode);

}  // namespace lumaro::test
