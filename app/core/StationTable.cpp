#include "app/core/StationTable.h"

#include "app/core/StationDatabase.h"
#include "app/core/StationLockRetry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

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

// Why a statement failed: another program's lock, or anything else.
StationOutcome failure(const QSqlError &error)
{
    return IsLockError(error) ? StationOutcome::Locked : StationOutcome::Failed;
}

QString columnList()
{
    QStringList names;
    for (const char *c : kColumns)
        names << QLatin1String(c);
    return names.join(u',');
}

// Where each column of the record lies in a query's rows (-1: the table lacks it), found
// once per query: finding the columns by name for every row took most of the time of
// reading a large table.
struct ColumnPositions {
    explicit ColumnPositions(const QSqlQuery &query)
    {
        const QSqlRecord row = query.record();
        for (std::size_t i = 0; i < std::size(kColumns); ++i)
            at[i] = row.indexOf(QLatin1String(kColumns[i]));
    }
    int at[std::size(kColumns)];
};

StationRecord recordFrom(const QSqlQuery &query, const ColumnPositions &columns)
{
    StationRecord record;
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        if (columns.at[i] >= 0)
            record.*kFields[i] = query.value(columns.at[i]).toString();
    return record;
}

// A statement prepared once on the connection it was made for. The connection closes
// its statements when it goes away (the database file vanished), so a statement that
// no longer runs is prepared again once.
class PreparedStatement {
public:
    explicit PreparedStatement(QString sql) : m_sql(std::move(sql))
    {
        // Statements must go before the database driver does at the end of the program.
        qAddPostRoutine(&PreparedStatement::releaseAll);
        registry().push_back(this);
    }

    // The statement, run; or why it did not run.
    StationResult<QSqlQuery *> run(const StationConnection &connection,
                                   const std::function<void(QSqlQuery &)> &bind)
    {
        const QSqlDatabase db = connection.database();
        StationOutcome outcome = StationOutcome::Done;
        if (!m_query || m_connection != db.connectionName())
            outcome = prepare(db);
        for (int attempt = 0; attempt < 2 && m_query; ++attempt) {
            bind(*m_query);
            if (m_query->exec())
                return m_query.get();
            outcome = failure(m_query->lastError());
            // A lock is no lost connection: preparing again would only wait for it once more.
            if (outcome == StationOutcome::Locked)
                return outcome;
            outcome = prepare(db);
        }
        return outcome;
    }

private:
    StationOutcome prepare(const QSqlDatabase &db)
    {
        m_query = std::make_unique<QSqlQuery>(db);
        m_query->setForwardOnly(true);
        m_connection = db.connectionName();
        if (m_query->prepare(m_sql))
            return StationOutcome::Done;
        const StationOutcome outcome = failure(m_query->lastError());
        m_query.reset();
        return outcome;
    }

    static std::vector<PreparedStatement *> &registry()
    {
        static std::vector<PreparedStatement *> statements;
        return statements;
    }

    static void releaseAll()
    {
        for (PreparedStatement *statement : registry())
            statement->m_query.reset();
    }

    QString m_sql;
    QString m_connection;
    std::unique_ptr<QSqlQuery> m_query;
};

// The Port and DeviceID of each station name, as the first row of that name holds
// them: the copy the single-station look-ups answer from, so that a poll request
// costs no database access and builds no file name. It is the copy of the database in
// the program folder of the moment it was read (at the first look-up, a reload or a
// change through this table); the folder moves only with LUMARO_HOME, whose setting a
// look-up compares as it is.
struct LookupIndex {
    bool read = false;  // false while there is no copy
    QByteArray homeSetting;
    QHash<QString, std::pair<QString, QString>> byName;
};

LookupIndex &lookupIndex()
{
    static LookupIndex index;
    return index;
}

// A copy being read a page of rows per event (RefreshStationLookups); the look-ups go
// on answering from the copy before until it is complete.
struct LookupRefresh {
    qint64 lastRowid = 0;
    QByteArray homeSetting;
    QHash<QString, std::pair<QString, QString>> byName;
};

std::optional<LookupRefresh> &lookupRefresh()
{
    static std::optional<LookupRefresh> refresh;
    return refresh;
}

// Reads the rows after the copy's last one into it, at most `limit` of them (0: all):
// true when the table's end was reached.
StationResult<bool> readLookupRows(LookupRefresh &copy, int limit)
{
    static PreparedStatement select(QStringLiteral(
        "select rowid, StationName, Port, DeviceID from Station where rowid > ? order by rowid limit ?"));
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    const auto run = select.run(connection, [&](QSqlQuery &q) {
        q.bindValue(0, copy.lastRowid);
        q.bindValue(1, limit > 0 ? limit : -1);
    });
    if (!run)
        return run.outcome();
    QSqlQuery *query = *run;
    int rows = 0;
    while (query->next()) {
        ++rows;
        copy.lastRowid = query->value(0).toLongLong();
        const QString name = query->value(1).toString();
        // The first row of a name is the one a look-up answers with.
        if (!copy.byName.contains(name))
            copy.byName.insert(name, {query->value(2).toString(), query->value(3).toString()});
    }
    query->finish();
    return limit <= 0 || rows < limit;
}

void takeLookupCopy(LookupRefresh &copy)
{
    LookupIndex &index = lookupIndex();
    index.byName = std::move(copy.byName);
    index.homeSetting = copy.homeSetting;
    index.read = true;
}

bool rebuildLookupIndex()
{
    lookupRefresh().reset();  // a refresh still reading is overtaken by this read
    LookupIndex &index = lookupIndex();
    index.read = false;
    index.byName.clear();
    LookupRefresh copy;
    copy.homeSetting = qgetenv("LUMARO_HOME");
    const auto complete = readLookupRows(copy, 0);
    if (!complete || !*complete)
        return false;
    takeLookupCopy(copy);
    return true;
}

// The turns of the refresh under way; a new refresh ends those of the one before.
StationLockRetry &lookupRefreshTurns()
{
    static StationLockRetry turns;
    return turns;
}

// Reads the next page of the refresh under way, if there still is one (a read of the
// whole table overtakes it).
StationStep continueLookupRefresh()
{
    constexpr int kRowsPerPage = 1000;
    std::optional<LookupRefresh> &refresh = lookupRefresh();
    if (!refresh)
        return StationStep::Done;
    // Without an event loop to come back from, the whole table is read now.
    const int limit = QCoreApplication::instance() ? kRowsPerPage : 0;
    const auto complete = readLookupRows(*refresh, limit);
    // Another program holds the database locked: the look-ups go on answering from the
    // copy before, and the same page is read again shortly.
    if (complete.locked() && limit > 0)
        return StationStep::Locked;
    if (!complete) {
        // As a read that fails at once: no copy, and the next look-up tries again.
        refresh.reset();
        lookupIndex().read = false;
        lookupIndex().byName.clear();
        return StationStep::Done;
    }
    if (*complete) {
        takeLookupCopy(*refresh);
        refresh.reset();
        return StationStep::Done;
    }
    return StationStep::More;
}

const std::pair<QString, QString> *findStation(const QString &stationName)
{
    LookupIndex &index = lookupIndex();
    // A copy of another folder's database is read anew; a database that cannot be read
    // leaves no copy and is tried again at the next look-up.
    if ((!index.read || index.homeSetting != qgetenv("LUMARO_HOME")) && !rebuildLookupIndex())
        return nullptr;
    const auto it = index.byName.constFind(stationName);
    return it == index.byName.cend() ? nullptr : &it.value();
}

StationOutcome insertOn(const StationConnection &connection, const StationRecord &record)
{
    QSqlQuery query(connection.database());
    QStringList marks;
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        marks << QStringLiteral("?");
    // Preparing reads the table's definition, which another program's lock can hold up.
    if (!query.prepare(QStringLiteral("insert into Station (%1) Values (%2)").arg(columnList(), marks.join(u','))))
        return failure(query.lastError());
    for (auto field : kFields)
        query.addBindValue(record.*field);
    return query.exec() ? StationOutcome::Done : failure(query.lastError());
}

StationOutcome deleteOn(const StationConnection &connection, const QString &stationName)
{
    QSqlQuery query(connection.database());
    if (!query.prepare(QStringLiteral("delete from Station where StationName = ?")))
        return failure(query.lastError());
    query.addBindValue(stationName);
    return query.exec() ? StationOutcome::Done : failure(query.lastError());
}

// Prepares and runs a read.
StationOutcome runRead(QSqlQuery &query, const QString &sql, const QStringList &values = {})
{
    if (!query.prepare(sql))
        return failure(query.lastError());
    for (const QString &value : values)
        query.addBindValue(value);
    return query.exec() ? StationOutcome::Done : failure(query.lastError());
}

// Every row a read gave, in its order.
std::vector<StationRecord> allRows(QSqlQuery &query)
{
    std::vector<StationRecord> stations;
    const ColumnPositions columns(query);
    while (query.next())
        stations.push_back(recordFrom(query, columns));
    query.finish();
    return stations;
}

}  // namespace

StationStatus StationTableReadable()
{
    static PreparedStatement select(QStringLiteral("select 1 from Station limit 1"));
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    const auto run = select.run(connection, [](QSqlQuery &) {});
    if (run)
        (*run)->finish();
    return run.outcome();
}

QString GetPortByStation(const QString &stationName)
{
    const auto *station = findStation(stationName);
    return station ? station->first : QString();
}

QString GetDeviceIdByStation(const QString &stationName)
{
    const auto *station = findStation(stationName);
    return station ? station->second : QString();
}

bool RefreshStationLookups()
{
    std::optional<LookupRefresh> &refresh = lookupRefresh();
    refresh.emplace();
    refresh->homeSetting = qgetenv("LUMARO_HOME");
    lookupRefreshTurns().run(continueLookupRefresh);
    // A read that failed for good left neither a refresh under way nor a copy.
    return lookupRefresh() || lookupIndex().read;
}

bool StationLookupsRefreshing()
{
    return lookupRefresh().has_value();
}

StationResult<std::vector<StationRecord>> StationsOnPort(const QString &portEntry)
{
    static PreparedStatement select(QStringLiteral("select * from Station where Port = ? order by rowid"));
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    const auto run = select.run(connection, [&](QSqlQuery &q) { q.bindValue(0, portEntry); });
    if (!run)
        return run.outcome();
    return allRows(**run);
}

StationResult<StationPage> StationsOnPortPage(const QString &portEntry, qint64 afterRow, int limit)
{
    static PreparedStatement select(
        QStringLiteral("select rowid, * from Station where Port = ? and rowid > ? order by rowid limit ?"));
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    const auto run = select.run(connection, [&](QSqlQuery &q) {
        q.bindValue(0, portEntry);
        q.bindValue(1, afterRow);
        q.bindValue(2, limit + 1);  // one more than asked tells whether another page follows
    });
    if (!run)
        return run.outcome();
    QSqlQuery *query = *run;
    StationPage page;
    const ColumnPositions columns(*query);
    while (query->next()) {
        if (int(page.stations.size()) == limit) {
            query->finish();
            return page;
        }
        page.lastRow = query->value(0).toLongLong();
        page.stations.push_back(recordFrom(*query, columns));
    }
    query->finish();
    page.complete = true;
    return page;
}

StationResult<std::vector<StationRecord>> AllStations()
{
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    const StationOutcome read = runRead(query, QStringLiteral("select * from Station order by rowid"));
    if (read != StationOutcome::Done)
        return read;
    return allRows(query);
}

StationResult<std::vector<StationRecord>> StationsNotOnPorts(const QStringList &portEntries)
{
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    QStringList marks;
    marks.fill(QStringLiteral("?"), portEntries.size());
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    const StationOutcome read =
        runRead(query,
                QStringLiteral("select * from Station where coalesce(Port, '') not in (%1) order by rowid")
                    .arg(marks.join(u',')),
                portEntries);
    if (read != StationOutcome::Done)
        return read;
    return allRows(query);
}

StationLookup LoadStation(const QString &stationName)
{
    static PreparedStatement select(QStringLiteral("select * from Station where StationName = ? order by rowid"));
    StationConnection connection;
    if (!connection.isOpen())
        return {StationOutcome::Failed, std::nullopt};
    const auto run = select.run(connection, [&](QSqlQuery &q) { q.bindValue(0, stationName); });
    if (!run)
        return {run.outcome(), std::nullopt};
    QSqlQuery *query = *run;
    StationLookup lookup;
    if (query->next())
        lookup.record = recordFrom(*query, ColumnPositions(*query));
    // The statement stays prepared; finishing it ends its read of the file.
    query->finish();
    return lookup;
}

StationStatus InsertStation(const StationRecord &record)
{
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    const StationOutcome inserted = insertOn(connection, record);
    if (inserted == StationOutcome::Done)
        rebuildLookupIndex();
    return inserted;
}

StationStatus DeleteStation(const QString &stationName)
{
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    const StationOutcome deleted = deleteOn(connection, stationName);
    if (deleted == StationOutcome::Done)
        rebuildLookupIndex();
    return deleted;
}

StationStatus UpdateStation(const QString &originalName, const StationRecord &record)
{
    StationConnection connection;
    if (!connection.isOpen())
        return StationOutcome::Failed;
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        return failure(db.lastError());
    StationOutcome outcome = deleteOn(connection, originalName);
    if (outcome == StationOutcome::Done)
        outcome = insertOn(connection, record);
    if (outcome == StationOutcome::Done && !db.commit())
        outcome = failure(db.lastError());
    if (outcome == StationOutcome::Done) {
        rebuildLookupIndex();
        return outcome;
    }
    db.rollback();
    return outcome;
}

}  // namespace lumaro::core
