#include "app/core/StationDatabase.h"

#include "platform/base/ProgramFolder.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace lumaro::core {

QString StationDatabasePath()
{
    return platform::programFile(QStringLiteral("MSCONS.DLL"));
}

StationConnection::StationConnection(bool createIfMissing)
{
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("lumaro-station-%1").arg(counter++);
    const QString path = StationDatabasePath();
    if (!createIfMissing && !QFileInfo::exists(path)) {
        m_error = QStringLiteral("file not found: %1").arg(path);
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!createIfMissing)
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    m_open = db.open();
    if (!m_open)
        m_error = db.lastError().text();
}

StationConnection::~StationConnection()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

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
