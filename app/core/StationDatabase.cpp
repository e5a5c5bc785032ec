#include "app/core/StationDatabase.h"

#include "platform/base/ProgramFolder.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace lumaro::core {

QString StationDatabasePath()
{
    return platform::programFile(QStringLiteral("MSCONS.DLL"));
}

StationConnection::StationConnection(bool createIfMissing)
{
    const QString path = StationDatabasePath();
    // One connection per database file for the whole run: opening SQLite anew for
    // every look-up (the poller makes two per request) costs the user-interface
    // thread far more than the query. Each operation still sees the file as it is now.
    m_name = QStringLiteral("lumaro-station:") + path;
    if (!QFileInfo::exists(path)) {
        if (QSqlDatabase::contains(m_name))
            QSqlDatabase::database(m_name, false).close();  // the file went away
        if (!createIfMissing) {
            m_error = QStringLiteral("file not found: %1").arg(path);
            return;
        }
    }
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (db.isOpen()) {
        m_open = true;
        return;
    }
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    m_open = db.open();
    if (!m_open)
        m_error = db.lastError().text();
}

StationConnection::~StationConnection() = default;

QSqlDatabase StationConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool CreateStationTable(const StationConnection &connection)
{
    if (!connection.isOpen())
        return false;
    QSqlQuery query(connection.database());
    return query.exec(QStringLiteral(
        "create table if not exists Station ("
        "ArraysType text, BatteryType text, Capacity text, DeviceID text, LoadType text, "
        "PeakPower text, Port text, Power text, Remarks text, StationName text, "
        "Vmp text, Voc text, Voltage text)"));
}

}  // namespace lumaro::core
