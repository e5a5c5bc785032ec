#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace lumaro::core {

// The station database "MSCONS.DLL" in the program folder.
QString StationDatabasePath();

// How long a statement waits for the station database while another program holds it
// locked, before it fails: the window never stalls longer than this on one statement.
// A read that failed on a lock is tried again from a timer instead (every
// kStationLockRetryMs); only when the lock outlasts kStationLockPatienceMs is the
// operator told.
constexpr int kStationBusyWaitMs = 50;
constexpr int kStationLockRetryMs = 250;
constexpr int kStationLockPatienceMs = 2000;

// Whether the error is another connection's lock on the database (the database is sound
// and can be tried again), not a fault of the file or the statement.
bool IsLockError(const QSqlError &error);

// The connection an operation runs its statements on. Every operation takes one; the
// underlying connection to a database file is kept from one operation to the next for
// as long as the file it has open is the one at the path, and opened anew on the file
// found there otherwise.
class StationConnection {
public:
    // createIfMissing: when false, a missing file is not created and the connection fails.
    explicit StationConnection(bool createIfMissing = false);
    ~StationConnection();
    StationConnection(const StationConnection &) = delete;
    StationConnection &operator=(const StationConnection &) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase database() const;
    QString errorText() const { return m_error; }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

// The table of stations: 13 text columns.
bool CreateStationTable(const StationConnection &connection);

}  // namespace lumaro::core
