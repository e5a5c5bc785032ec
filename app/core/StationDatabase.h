#pragma once

#include <QSqlDatabase>
#include <QString>

namespace lumaro::core {

// The station database "MSCONS.DLL" in the program folder.
QString StationDatabasePath();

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
