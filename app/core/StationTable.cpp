#include "app/core/StationTable.h"

#include "app/core/StationDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace lumaro::core {
namespace {

// Column order of the insert, which is also the order of StationRecord's members.
constexpr const char *kColumns[] = {"ArraysType", "BatteryType", "Capacity", "DeviceID", "LoadType",
                                    "PeakPower",  "Port",        "Power",    "Remarks",  "StationName",
                                    "Vmp",        "Voc",         "Voltage"};

QString StationRecord::*const kFields[] = {
    &StationRecord::ArraysType, &StationRecord::BatteryType, &StationRecord::Capacity,
    &StationRecord::DeviceID,   &StationRecord::LoadType,    &StationRecord::PeakPower,
    &StationRecord::Port,       &StationRecord::Power,       &StationRecord::Remarks,
    &StationRecord::StationName, &StationRecord::Vmp,        &StationRecord::Voc,
    &StationRecord::Voltage};

static_assert(std::size(kColumns) == std::size(kFields));

QString columnList()
{
    QStringList names;
    for (const char *c : kColumns)
        names << QLatin1String(c);
    return names.join(u',');
}

StationRecord recordFrom(const QSqlQuery &query)
{
    StationRecord record;
    const QSqlRecord row = query.record();
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        record.*kFields[i] = row.value(QLatin1String(kColumns[i])).toString();
    return record;
}

QString firstValue(const QString &column, const QString &stationName)
{
    StationConnection connection;
    if (!connection.isOpen())
        return {};
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("select %1 from Station where StationName = ? order by rowid").arg(column));
    query.addBindValue(stationName);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toString();
}

bool insertOn(const StationConnection &connection, const StationRecord &record)
{
    QSqlQuery query(connection.database());
    QStringList marks;
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        marks << QStringLiteral("?");
    query.prepare(QStringLiteral("insert into Station (%1) Values (%2)").arg(columnList(), marks.join(u',')));
    for (auto field : kFields)
        query.addBindValue(record.*field);
    return query.exec();
}

bool deleteOn(const StationConnection &connection, const QString &stationName)
{
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("delete from Station where StationName = ?"));
    query.addBindValue(stationName);
    return query.exec();
}

}  // namespace

QString GetPortByStation(const QString &stationName)
{
    return firstValue(QStringLiteral("Port"), stationName);
}

QString GetDeviceIdByStation(const QString &stationName)
{
    return firstValue(QStringLiteral("DeviceID"), stationName);
}

std::optional<std::vector<StationRecord>> StationsOnPort(const QString &portEntry)
{
    StationConnection connection;
    if (!connection.isOpen())
        return std::nullopt;
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from Station where Port = ? order by rowid"));
    query.addBindValue(portEntry);
    if (!query.exec())
        return std::nullopt;
    std::vector<StationRecord> stations;
    while (query.next())
        stations.push_back(recordFrom(query));
    return stations;
}

std::optional<std::vector<StationRecord>> AllStations()
{
    StationConnection connection;
    if (!connection.isOpen())
        return std::nullopt;
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from Station order by rowid")))
        return std::nullopt;
    std::vector<StationRecord> stations;
    while (query.next())
        stations.push_back(recordFrom(query));
    return stations;
}

StationLookup LoadStation(const QString &stationName)
{
    StationConnection connection;
    if (!connection.isOpen())
        return {};
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("select * from Station where StationName = ? order by rowid"));
    query.addBindValue(stationName);
    if (!query.exec())
        return {};
    StationLookup lookup{true, std::nullopt};
    if (query.next())
        lookup.record = recordFrom(query);
    return lookup;
}

bool InsertStation(const StationRecord &record)
{
    StationConnection connection;
    return connection.isOpen() && insertOn(connection, record);
}

bool DeleteStation(const QString &stationName)
{
    StationConnection connection;
    return connection.isOpen() && deleteOn(connection, stationName);
}

bool UpdateStation(const QString &originalName, const StationRecord &record)
{
    StationConnection connection;
    if (!connection.isOpen())
        return false;
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        return false;
    if (deleteOn(connection, originalName) && insertOn(connection, record))
        return db.commit();
    db.rollback();
    return false;
}

}  // namespace lumaro::core
