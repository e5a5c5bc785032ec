#pragma once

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

// Whether this process has a descriptor open on a file that was at the path and has
// been deleted or replaced since ("path (deleted)").
bool HoldsDeletedFile(const QString &path);

}  // namespace lumaro::test
