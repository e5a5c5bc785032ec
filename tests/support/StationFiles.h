#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumaro::test {

// A station database made and read beside the program, on connections of its own, as
// another tool or a copy from another machine would be.

// A new database file at the path with table Station and one station per name (port
// COM1,9600, device IDs 1, 2, ... in order); false when it could not be made.
bool WriteStationDatabase(const QString &path, const QStringList &names);

// The station names in the file at the path, in stored order; nullopt when it cannot
// be read.
std::optional<QStringList> StationNamesIn(const QString &path);

// Which companion file SQLite keeps beside a database while a change is under way.
enum class Companion { Journal, WriteAheadLog };

// The station database file and its companion file as a process leaves them that changed
// the Port of a station and ended before that was through, made from a copy of the
// database at the path (which is not touched):
// - Journal: the database as it is, and a rollback journal ("-journal") that sets the
//   port when SQLite rolls it back into the database, as it does with a journal a crash
//   left behind;
// - WriteAheadLog: the database in WAL mode, and a write-ahead log ("-wal") holding the
//   committed change, not yet copied into the database.
struct UnfinishedChange {
    QByteArray database;
    QByteArray companion;
};
std::optional<UnfinishedChange> UnfinishedPortChange(const QString &path, const QString &station, const QString &port,
                                                     Companion companion);

// Whether this process has a descriptor open on a file that was at the path and has
// been deleted or replaced since ("path (deleted)").
bool HoldsDeletedFile(const QString &path);

}  // namespace lumaro::test
