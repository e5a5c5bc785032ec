/*
 * Stands in for another program holding a station database. A worker thread opens its own SQLite
 * connection, takes an exclusive transaction and inserts the stations, while the constructor waits
 * for the outcome. The thread then blocks until release, commits only if every step worked, and
 * drops its connection before release joins it.
 */
#include "tests/support/StationLock.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <future>
#include <thread>

namespace lumaro::test {

struct StationLock::Holder {
    std::promise<bool> taken;
    std::promise<void> letGo;
    std::thread thread;
    bool held = false;
    bool released = false;
};

StationLock::StationLock(const QString &path, const QStringList &addedStations, int firstDeviceId)
    : m_holder(std::make_unique<Holder>())
{
    // Numbering keeps connection names apart in Qt's process-wide registry, so several locks can
    // exist at once.
    static std::atomic<int> locks{0};
    const QString name = QStringLiteral("test-station-lock-%1").arg(++locks);
    std::future<bool> taken = m_holder->taken.get_future();
    std::future<void> letGo = m_holder->letGo.get_future();
    m_holder->thread = std::thread([this, path, addedStations, firstDeviceId, name, letGo = std::move(letGo)]() mutable {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            bool ok = db.open();
            QSqlQuery query(db);
            ok = ok && query.exec(QStringLiteral("begin exclusive"));
            for (int i = 0; ok && i < addedStations.size(); ++i) {
                query.prepare(QStringLiteral("insert into Station (StationName, Port, DeviceID) values (?, ?, ?)"));
                query.addBindValue(addedStations[i]);
                query.addBindValue(QStringLiteral("COM1,9600"));
                query.addBindValue(QString::number(firstDeviceId + i));
                ok = query.exec();
            }
            m_holder->taken.set_value(ok);
            letGo.wait();
            // After any failure nothing is committed, so closing the connection rolls the inserts
            // back.
            if (ok)
                query.exec(QStringLiteral("commit"));
            query = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    m_holder->held = taken.get();
}

StationLock::~StationLock()
{
    release();
}

bool StationLock::isHeld() const
{
    return m_holder->held && !m_holder->released;
}

void StationLock::release()
{
    // Fulfilling letGo twice would throw and a second join is an error, so a second call, such as
    // the destructor's, returns here.
    if (m_holder->released)
        return;
    m_holder->released = true;
    m_holder->letGo.set_value();
    m_holder->thread.join();
}

}  // namespace lumaro::test
