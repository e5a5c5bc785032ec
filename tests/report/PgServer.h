#pragma once

#include <unistd.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <gtest/gtest.h>

namespace lumaro::test {

// The throwaway server the test fixture started: key=value lines in its state file.
struct PgServer {
    QString host, port, user, password, database;

    static PgServer fromState()
    {
        PgServer s;
        QFile f(QStringLiteral(LUMARO_REPORT_PG_STATE));
        if (!f.open(QIODevice::ReadOnly))
            return s;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            const QString key = QString::fromUtf8(line.left(eq)), value = QString::fromUtf8(line.mid(eq + 1));
            if (key == "PGHOST") s.host = value;
            if (key == "PGPORT") s.port = value;
            if (key == "PGUSER") s.user = value;
            if (key == "PGPASSWORD") s.password = value;
            if (key == "PGDATABASE") s.database = value;
        }
        return s;
    }
    bool valid() const { return !port.isEmpty(); }
    QString odbc(const QString &otherDatabase = {}) const
    {
        return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5;")
            .arg(host, port, otherDatabase.isEmpty() ? database : otherDatabase, user, password);
    }

    // A statement in the fixture's own database, as its owner, on a connection of its own
    // (such as making or dropping a test's database): empty when it ran, else the error.
    QString runAsOwner(const QString &statement) const
    {
        const QString name = QStringLiteral("pg-fixture-owner");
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

// A fixture with a database of its own (its name and the process's number) on the
// throwaway server, made afresh before each test and dropped after it, and a connection
// to it under the fixture's name.
class PgScratchDatabaseTest : public ::testing::Test {
protected:
    PgScratchDatabaseTest(const char *database, const char *connection)
        : m_database(QString::fromLatin1(database)), m_connection(QString::fromLatin1(connection))
    {
    }

    void SetUp() override
    {
        qputenv("ODBCSYSINI", LUMARO_REPORT_ODBC_DIR);
        pg = PgServer::fromState();
        ASSERT_TRUE(pg.valid()) << "the PostgreSQL server of the test fixture is not running (" LUMARO_REPORT_PG_STATE ")";
        // CTest runs each test in a process of its own, side by side with others of the
        // suite: the process's number keeps their databases apart.
        m_database += u'_' + QString::number(::getpid());
        owner(QStringLiteral("drop database if exists ") + m_database);
        owner(QStringLiteral("create database ") + m_database);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
        db.setDatabaseName(pg.odbc(m_database));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    void TearDown() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
        owner(QStringLiteral("drop database if exists ") + m_database);
    }

    // A statement in the fixture's own database, as its owner.
    void owner(const QString &statement) { ASSERT_EQ(pg.runAsOwner(statement), QString()); }

    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }

    PgServer pg;

private:
    QString m_database;
    QString m_connection;
};

}  // namespace lumaro::test
