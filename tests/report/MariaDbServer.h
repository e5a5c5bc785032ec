#pragma once

#include <unistd.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <gtest/gtest.h>

namespace lumaro::test {

// The throwaway MariaDB server the test fixture report_mariadb started
// (scripts/mariadb-throwaway.sh): key=value lines in its state file. Reached through
// MariaDB's ODBC driver under the name "MariaDB Unicode" of the tests' driver list.
struct MariaDbServer {
    QString host, port, user, password, database;

    static MariaDbServer fromState()
    {
        MariaDbServer s;
        QFile f(QStringLiteral(LUMARO_REPORT_MARIADB_STATE));
        if (QStringLiteral(LUMARO_REPORT_MARIADB_STATE).isEmpty() || !f.open(QIODevice::ReadOnly))
            return s;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            const QString key = QString::fromUtf8(line.left(eq)), value = QString::fromUtf8(line.mid(eq + 1));
            if (key == "MARIADB_HOST") s.host = value;
            if (key == "MARIADB_PORT") s.port = value;
            if (key == "MARIADB_USER") s.user = value;
            if (key == "MARIADB_PASSWORD") s.password = value;
            if (key == "MARIADB_DATABASE") s.database = value;
        }
        return s;
    }
    // False where the build found no MariaDB server or driver to test with (the fixture
    // is then not set up) or the fixture's server is not running.
    static bool configured() { return !QStringLiteral(LUMARO_REPORT_MARIADB_STATE).isEmpty(); }
    bool valid() const { return !port.isEmpty(); }
    // No ";" after the last pair: MariaDB's driver reads what Qt's ODBC plugin hands on
    // after it (the terminating NUL, counted in the length) as a key it cannot parse.
    QString odbc(const QString &otherDatabase = {}) const
    {
        return QStringLiteral("Driver={MariaDB Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5")
            .arg(host, port, otherDatabase.isEmpty() ? database : otherDatabase, user, password);
    }

    // A statement in the fixture's own database, as its user, on a connection of its own
    // (such as making or dropping a test's database): empty when it ran, else the error.
    QString runAsOwner(const QString &statement) const
    {
        const QString name = QStringLiteral("mariadb-fixture-owner");
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(odbc());
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                if (!q.exec(statement))
                    error = statement + QStringLiteral(": ") + q.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return error;
    }
};

// In a test's SetUp: the fixture's server, or a skip saying why there is none to test with
// (no MariaDB server or driver where the tests were built), or a failure when the fixture
// should have started it and did not.
#define LUMARO_REQUIRE_MARIADB(server)                                                                         \
    do {                                                                                                       \
        if (!::lumaro::test::MariaDbServer::configured())                                                     \
            GTEST_SKIP() << "MariaDB's server or ODBC driver was not found when the tests were configured";    \
        (server) = ::lumaro::test::MariaDbServer::fromState();                                                \
        ASSERT_TRUE((server).valid()) << "the MariaDB server of the test fixture is not running (" LUMARO_REPORT_MARIADB_STATE ")"; \
    } while (0)

// A fixture with a database of its own (its name and the process's number) on the
// throwaway MariaDB server, made afresh before each test and dropped after it, and a
// connection to it under the fixture's name.
class MariaDbScratchDatabaseTest : public ::testing::Test {
protected:
    MariaDbScratchDatabaseTest(const char *database, const char *connection)
        : m_database(QString::fromLatin1(database)), m_connection(QString::fromLatin1(connection))
    {
    }

    void SetUp() override
    {
        qputenv("ODBCSYSINI", LUMARO_REPORT_ODBC_DIR);
        LUMARO_REQUIRE_MARIADB(server);
        // CTest runs each test in a process of its own, side by side with others of the
        // suite: the process's number keeps their databases apart.
        m_database += u'_' + QString::number(::getpid());
        owner(QStringLiteral("drop database if exists ") + m_database);
        owner(QStringLiteral("create database ") + m_database);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
        db.setDatabaseName(server.odbc(m_database));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    void TearDown() override
    {
        if (!server.valid())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
        owner(QStringLiteral("drop database if exists ") + m_database);
    }

    // A statement in the fixture's own database, as its user.
    void owner(const QString &statement) { ASSERT_EQ(server.runAsOwner(statement), QString()); }

    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }

    MariaDbServer server;

private:
    QString m_database;
    QString m_connection;
};

}  // namespace lumaro::test
