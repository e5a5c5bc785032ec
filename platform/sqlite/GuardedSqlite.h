#pragma once

#include <QString>
#include <optional>

namespace lumaro::platform {

// SQLite opens, checks and removes a database's companion files (its `-journal`, `-wal`
// and `-shm`) by name, for every transaction, and rolls a journal it finds back into the
// database. A database opened through guardedSqliteUri goes through a VFS of the
// program's that puts the database and those files under the rule for files in shared
// folders (LinkGuard.h), at every open, look-up and removal, each judged as a file that
// is written: one that is a link, a FIFO, another user's file in a shared folder or a
// file with a second name there makes the open or statement fail; nothing is read from
// it, rolled back from it or written through it, it is not removed, and the refusal names
// it (takeSqliteFileRefusal). SQLite opens and removes the `-shm` file without asking the
// VFS: the open and unlink system calls of SQLite's own VFS are replaced by the guarded
// ones for the files of a database opened through the VFS, on every connection of the
// process. Other databases are opened as SQLite opens them.

// The database name that opens the file at `path` through the guarded VFS, for Qt's
// QSQLITE driver with the connect option QSQLITE_OPEN_URI. Registers the VFS at the
// first call; where SQLite has no VFS of the kind it wraps, the name opens nothing.
QString guardedSqliteUri(const QString &path);

// The message naming the last file the guarded VFS refused, cleared as it is taken.
std::optional<QString> takeSqliteFileRefusal();

// The message naming a database file that the guarded VFS refused.
QString refusedSqliteFileMessage(const QString &path);

}  // namespace lumaro::platform
