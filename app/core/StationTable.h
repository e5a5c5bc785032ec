#pragma once

#include "app/core/StationResult.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lumaro::core {

// One row of table Station: every column is text, written as typed.
struct StationRecord {
    QString ArraysType;
    QString BatteryType;
    QString Capacity;
    QString DeviceID;
    QString LoadType;
    QString PeakPower;
    QString Port;
    QString Power;
    QString Remarks;
    QString StationName;
    QString Vmp;
    QString Voc;
    QString Voltage;

    bool operator==(const StationRecord &) const = default;
};

// The Port / DeviceID text of the first station of that name; "" when there is none
// and also when the database cannot be read. They answer from a copy of the table kept
// in memory (no database access and no file name built per request): it is read from
// the program folder's database at the first look-up, anew by RefreshStationLookups
// and after every change made through the functions below.
QString GetPortByStation(const QString &stationName);
QString GetDeviceIdByStation(const QString &stationName);

// Reads the look-ups' copy of the table again, for a station load or reload: changes
// made to the file by other means, and the database of another program folder, are seen
// once it is read. The rows are read a thousand per event, so that a table of many
// thousand stations never holds up the window; meanwhile the look-ups answer from the
// copy read before (a look-up with no copy at all, or a change through the functions
// below, reads the whole table at once instead). A page that another program's lock
// holds up is read again shortly, the look-ups answering from the copy before meanwhile.
// false when the database cannot be read (the look-ups then answer "" and try again).
bool RefreshStationLookups();
// Whether the copy of a RefreshStationLookups is still being read.
bool StationLookupsRefreshing();

// Each of the reads and changes below says in its result whether it went through,
// met another program's lock on the station database, or found the database unusable.

// Whether the station table can be read now (a read of at most one row).
StationStatus StationTableReadable();

// The stations whose Port is the given port entry, in the order they were stored.
StationResult<std::vector<StationRecord>> StationsOnPort(const QString &portEntry);

// A page of the stations on a port: at most `limit` of those stored after the page
// that ended at `afterRow` (0 for the first page), in stored order; `lastRow` is
// where this page ended, `complete` says no station on the port follows it.
struct StationPage {
    std::vector<StationRecord> stations;
    qint64 lastRow = 0;
    bool complete = false;
};
StationResult<StationPage> StationsOnPortPage(const QString &portEntry, qint64 afterRow, int limit);

// Every station, in stored order.
StationResult<std::vector<StationRecord>> AllStations();

// The stations whose Port is none of the given port entries, in stored order.
StationResult<std::vector<StationRecord>> StationsNotOnPorts(const QStringList &portEntries);

// A single-station read: whether the database answered, and the first row of that name
// when there is one.
struct StationLookup : StationStatus {
    std::optional<StationRecord> record;
};
StationLookup LoadStation(const QString &stationName);

// Nothing is changed unless the result is Done.
StationStatus InsertStation(const StationRecord &record);
StationStatus DeleteStation(const QString &stationName);
// Replaces the station(s) named originalName by the record in one transaction: when the
// insert fails, the old rows stay.
StationStatus UpdateStation(const QString &originalName, const StationRecord &record);

}  // namespace lumaro::core
