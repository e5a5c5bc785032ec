#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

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

}  // namespace lumaro::test
