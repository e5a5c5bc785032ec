// The corpus of stored template shapes (template-corpus.jsonl): every row placed on the
// PostgreSQL reading, the clause tracker on SQL Server and the tracker on an unknown server
// must give the row's statement, bound values or error; and what the PostgreSQL reading made
// runs on the throwaway server, which must read it as the row says (a name written in
// resolves, a bound name is compared as a value and fails, the rows come out as written).

#include "PgServer.h"
#include "TemplateCorpus.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

QList<CorpusRow> corpus()
{
    QStringList problems;
    const QList<CorpusRow> rows = readCorpus(QStringLiteral(LUMARO_REPORT_CORPUS), problems);
    for (const QString &p : problems)
        ADD_FAILURE() << p.toStdString();
    return rows;
}

// The tables and rows the corpus's statements read and change: solar stations, their daily
// and monthly yields, a month's log table and the shapes of earlier tests.
const char *const schema[] = {
    "create table station (id int primary key, name varchar(40), region varchar(10), capacity_kw float, "
    "active boolean default true)",
    "insert into station values (1, '甲站', '西', 500, true), (2, '乙站', '西', 250, true), "
    "(3, '丙站', '东', 800, false), (7, '丁站', '南', 120, true)",
    "create table daily (station_id int, day date, kwh float, peak_kw float, hours float, ts timestamp)",
    "insert into daily values (1, '2026-01-01', 1200, 410, 5.5, '2026-01-01 18:00'), "
    "(1, '2026-01-02', 900, 380, 4.0, '2026-01-02 18:00'), (2, '2026-01-01', 600, 200, 5.0, '2026-01-01 18:00'), "
    "(3, '2026-01-02', 2400, 700, 6.0, '2026-01-02 18:00'), (7, '2026-01-01', 300, 100, 3.5, '2026-01-01 18:00')",
    "create table monthly (station_id int, month date, kwh float, target_kwh float)",
    "insert into monthly values (1, '2026-01-01', 31000, 30000), (2, '2026-01-01', 15000, 16000), "
    "(3, '2026-01-01', 52000, 50000), (1, '2026-02-01', 28000, 27000)",
    "create table log_2026_01 (station_id int, ts timestamp, kwh float)",
    "insert into log_2026_01 values (1, '2026-01-01 10:00', 120), (2, '2026-01-01 10:00', 60)",
    "create table st (id int primary key, region varchar(10), name varchar(20), kwh int)",
    "insert into st values (1, '西', '甲', 10), (2, '西', '乙', 20), (3, '东', '丙', 30), (7, '南', '丁', 70)",
    "create table secrets (secret varchar(50))",
    "insert into secrets values ('top secret')",
    "create table outcome (word text)",
    "create table 名录 (\"站 名\" varchar(20), 区 int)",
    "insert into 名录 values ('甲站', 2), ('乙站', 1), ('丙站', 3)",
    "create table inverter (station_id int, ac_kwh float, dc_kwh float)",
    "insert into inverter values (1, 1150, 1200), (2, 580, 600)",
    "create table yield_2026 (station_id int, kwh_jan float, kwh_feb float)",
    "insert into yield_2026 values (1, 31000, 28000), (2, 15000, 14000)",
    "create schema rpt",
    "create table rpt.daily (station_id int, day date, kwh float)",
    "insert into rpt.daily values (1, '2026-01-01', 1200)",
};

class TemplateCorpusOnServer : public PgScratchDatabaseTest {
protected:
    TemplateCorpusOnServer() : PgScratchDatabaseTest("rpt_corpus", "template-corpus") {}

    void SetUp() override
    {
        PgScratchDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        QSqlQuery q(db());
        for (const char *statement : schema)
            ASSERT_TRUE(q.exec(QString::fromUtf8(statement))) << statement << ": " << q.lastError().text().toStdString();
    }

    // The statement with its bound values, in a transaction that is rolled back: its rows, or
    // the server's error in `error`.
    QStringList runRolledBack(const CorpusPlacement &made, QString &error)
    {
        QSqlDatabase db = this->db();
        QStringList rows;
        if (!db.transaction()) {
            error = QStringLiteral("no transaction: ") + db.lastError().text();
            return rows;
        }
        {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(made.sql)) {
                error = query.lastError().text();
            } else {
                for (const QVariant &p : made.params)
                    query.addBindValue(p);
                if (!query.exec())
                    error = query.lastError().text();
                while (error.isEmpty() && query.isSelect() && query.next()) {
                    QStringList columns;
                    for (int c = 0; c < query.record().count(); ++c)
                        columns << (query.isNull(c) ? QStringLiteral("NULL") : query.value(c).toString());
                    rows << columns.join(u'|');
                }
            }
        }
        db.rollback();
        return rows;
    }

};

}  // namespace

TEST(TemplateCorpus, EveryRowGivesItsResultOnEveryReading)
{
    const QList<CorpusRow> rows = corpus();
    EXPECT_GE(rows.size(), 300);
    int mysqlRows = 0;
    for (const CorpusRow &row : rows) {
        for (const CorpusReading reading : corpusReadings) {
            const QString diff = corpusMismatch(row, reading, placeRow(row, reading));
            EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
        }
        // MySQL or MariaDB as their default sql_mode reads: backslash escapes, "..." a text.
        const QString diff = corpusMismatch(row, QStringLiteral("my"), row.mysql,
                                            placeRow(row, {report::SqlServer::MySQL, report::BackslashReading::Escape,
                                                           report::QuoteReading::Text}));
        EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
        mysqlRows += row.mysql.isNull() ? 0 : 1;
    }
    EXPECT_GE(mysqlRows, 30);
}

TEST_F(TemplateCorpusOnServer, ThePostgresReadingRunsAsTheRowSays)
{
    int ran = 0;
    for (const CorpusRow &row : corpus()) {
        const QJsonValue &expected = row.expected[int(CorpusReading::Postgres)];
        if (expected.isDouble() || expected.isNull() || row.server.toString() == u"none")
            continue;
        // The row's own statement: a reading that made another one fails the table test.
        CorpusPlacement made;
        const QJsonArray a = expected.isArray() ? expected.toArray() : QJsonArray{expected};
        made.sql = a.first().toString();
        for (qsizetype i = 1; i < a.size(); ++i)
            made.params << (a.at(i).isDouble() && a.at(i).toDouble() == qint64(a.at(i).toDouble())
                                ? QVariant(qint64(a.at(i).toDouble()))
                                : a.at(i).toVariant());
        QString error;
        const QStringList got = runRolledBack(made, error);
        ++ran;
        const std::string label = corpusLabel(row).toStdString() + "\n  ran: " + made.sql.toStdString();
        if (row.server.toString() == u"error") {
            EXPECT_FALSE(error.isEmpty()) << label << "\n  the server ran it, rows: " << got.join(u',').toStdString();
            continue;
        }
        EXPECT_TRUE(error.isEmpty()) << label << "\n  server: " << error.toStdString();
        if (row.server.isArray()) {
            QStringList want;
            for (const QJsonValue &v : row.server.toArray())
                want << v.toString();
            EXPECT_EQ(got, want) << label;
        }
    }
    EXPECT_GE(ran, 100);
}
