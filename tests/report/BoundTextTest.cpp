#include "ComTestSupport.h"
#include "MariaDbServer.h"
#include "OfficeRig.h"
#include "PgServer.h"

#include "controls/reports/tabulo/office/CalcApplication.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

class MariaDbFixture : public MariaDbScratchDatabaseTest {
protected:
    MariaDbFixture() : MariaDbScratchDatabaseTest("rpt_fixture_check", "mariadb-fixture-check") {}
};

// The throwaway server is reached through MariaDB's driver, and text travels as UTF-8 both
// ways: what the tests write and read back on it means what it says.
TEST_F(MariaDbFixture, ReachedThroughOdbcWithUtf8Text)
{
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("select version(), hex('西区'), '西区'"))) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).toString().contains(QStringLiteral("MariaDB"))) << q.value(0).toString().toStdString();
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("E8A5BFE58CBA"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("西区"));
}

enum class Server { PostgreSQL, MariaDB };

std::string serverName(const ::testing::TestParamInfo<Server> &info)
{
    return info.param == Server::PostgreSQL ? "PostgreSQL" : "MariaDB";
}

void PrintTo(Server server, std::ostream *out)
{
    *out << (server == Server::PostgreSQL ? "PostgreSQL" : "MariaDB");
}

// The values of one Report run: {1}, and {2} (nullopt: the command line ends before it).
struct Values {
    QString first;
    std::optional<QString> second;
};

// What the driver is handed for a text parameter (the driver-call log's words): its length
// in bytes and its UTF-16 units, nothing after them; NULL for no value.
QString handed(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("indicator=-1 data=NULL");
    const QByteArray units(reinterpret_cast<const char *>(text->utf16()), text->size() * 2);
    return QStringLiteral("indicator=%1 data=%2").arg(units.size()).arg(QString::fromLatin1(units.toHex().toUpper()));
}

// Report runs against both throwaway servers, with the driver-call log loaded before the
// driver manager. A template's exec: statements write the run's values into a row and
// match a row by {1}.
class BoundText : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.displayReady()) << "no Xvfb display";
        qputenv("ODBCSYSINI", LUMARO_REPORT_ODBC_DIR);
        if (GetParam() == Server::MariaDB) {
            LUMARO_REQUIRE_MARIADB(maria);
            host = maria.host + u',' + maria.port;
            user = maria.user;
            password = maria.password;
            driver = QStringLiteral("MariaDB Unicode");
        } else {
            pg = PgServer::fromState();
            ASSERT_TRUE(pg.valid()) << "the PostgreSQL server of the test fixture is not running (" LUMARO_REPORT_PG_STATE ")";
            host = pg.host + u',' + pg.port;
            user = pg.user;
            password = pg.password;
            driver = QStringLiteral("PostgreSQL Unicode");
        }
        ASSERT_EQ(asOwner("drop database if exists rpt_bound"), QString());
        ASSERT_EQ(asOwner("create database rpt_bound"), QString());
        ASSERT_EQ(regsvr32({binFile("Tabulo.ocx")}).exitCode, 0);
        ASSERT_TRUE(QDir().mkpath(rig.file("home/report")));
        QFile ini(rig.file("home/Report.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Database]\r\nDriver=%1\r\nLoginTimeout=5\r\n").arg(driver).toUtf8());
    }

    void TearDown() override
    {
        if (!host.isEmpty())
            asOwner("drop database if exists rpt_bound");
    }

    // A statement on the server as its owner, in its own database or in rpt_bound.
    QString asOwner(const QString &statement, bool inTestDatabase = false)
    {
        const QString name = QStringLiteral("bound-text-owner");
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            const QString database = inTestDatabase ? QStringLiteral("rpt_bound") : QString();
            db.setDatabaseName(GetParam() == Server::MariaDB ? maria.odbc(database) : pg.odbc(database));
            QSqlQuery q(db);
            if (!db.open())
                error = db.lastError().text();
            else if (!q.exec(statement))
                error = statement + QStringLiteral(": ") + q.lastError().text();
        }
        QSqlDatabase::removeDatabase(name);
        return error;
    }

    // The rows of a query in rpt_bound, each as its columns joined by "|" (NULL: "NULL").
    QStringList rows(const QString &query)
    {
        const QString name = QStringLiteral("bound-text-read");
        QStringList result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(GetParam() == Server::MariaDB ? maria.odbc(QStringLiteral("rpt_bound"))
                                                              : pg.odbc(QStringLiteral("rpt_bound")));
            QSqlQuery q(db);
            if (!db.open() || !q.exec(query)) {
                ADD_FAILURE() << query.toStdString() << ": " << db.lastError().text().toStdString()
                              << q.lastError().text().toStdString();
            } else {
                while (q.next()) {
                    QStringList columns;
                    for (int c = 0; c < q.record().count(); ++c)
                        columns << (q.isNull(c) ? QStringLiteral("NULL") : q.value(c).toString());
                    result << columns.join(u'|');
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }

    // A text written as the server reads it back byte for byte, whatever its quotes and
    // backslashes: from its UTF-8 bytes in hex.
    QString textFromHex(const QString &text) const
    {
        const QString hex = QString::fromLatin1(text.toUtf8().toHex());
        return GetParam() == Server::MariaDB ? QStringLiteral("convert(X'%1' using utf8mb4)").arg(hex)
                                             : QStringLiteral("convert_from(decode('%1', 'hex'), 'UTF8')").arg(hex);
    }

    // A column's UTF-8 bytes in upper-case hex (NULL stays NULL).
    QString hexOf(const QString &column) const
    {
        return GetParam() == Server::MariaDB ? QStringLiteral("hex(%1)").arg(column)
                                             : QStringLiteral("upper(encode(convert_to(%1, 'UTF8'), 'hex'))").arg(column);
    }

    // Report on the template with the values, the driver-call log written to callLog.
    int runReport(const Values &values, QString &err)
    {
        const QString sep = QStringLiteral("\\'\\");
        QStringList fields{"WyrShowReportBBB", "Bound.xls", values.first, host, user, password, "rpt_bound",
                           rig.file("pictures")};
        if (values.second)
            fields << *values.second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"PGUSER", "PGPASSWORD", "PGDATABASE", "PGHOST", "PGPORT", "REPORT_DB_PASSWORD"})
            env.remove(QString::fromLatin1(name));
        env.insert("LUMARO_HOME", rig.file("home"));
        env.insert("TMPDIR", rig.dir());
        env.insert("LD_PRELOAD", LUMARO_ODBC_CALL_LOG_LIBRARY);
        env.insert("LUMARO_ODBC_CALL_LOG", callLog());
        QFile::remove(callLog());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(binFile("Report"), {fields.join(sep)});
        if (!p.waitForFinished(240'000)) {
            p.kill();
            p.waitForFinished(10'000);
            err = QStringLiteral("Report did not end");
            return -1;
        }
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString callLog() const { return rig.file("odbc-calls.log"); }

    // The parameters the driver was handed at each run of a statement, in order, by what
    // they say of the value (type, sizes and bytes).
    QStringList handedParameters() const
    {
        QFile log(callLog());
        if (!log.open(QIODevice::ReadOnly))
            return {QStringLiteral("no driver-call log")};
        QStringList params;
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line.startsWith("param "))
                params << QString::fromLatin1(line.mid(line.indexOf(' ', 6) + 1));
        }
        return params;
    }

    OfficeRig rig;
    TempRegistry registry;
    PgServer pg;
    MariaDbServer maria;
    QString host, user, password, driver;
};

// Every bound text reaches the server as given, through the driver as Report hands it: the
// length counts the text's UTF-16 units and never a terminator; an empty field is an empty
// text and a field the command line does not have is NULL. Written by an exec: statement it
// reads back byte for byte, and compared in a condition it finds its row.
TEST_P(BoundText, ReachesTheServerByteForByteAndMatchesItsRow)
{
    const QString plain = QStringLiteral("it's \"q\" C:\\dir\\ \\' \\\\ 100%_");
    ASSERT_EQ(asOwner("create table st (id int primary key, k varchar(100), a varchar(100), b varchar(100))", true),
              QString());
    ASSERT_EQ(asOwner("create table found (id int)", true), QString());
    ASSERT_EQ(asOwner(QStringLiteral("insert into st values (1, 'seed', 'x', 'x'), (2, %1, null, null), "
                                     "(3, %2, null, null), (4, %3, null, null), (5, 'other', null, null)")
                          .arg(textFromHex(QStringLiteral("西区")), textFromHex(plain), textFromHex(QString())),
                      true),
              QString());
    ASSERT_NO_THROW({
        std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
        app->enterText(1, 1, "sql:select 1 as n");
        app->enterText(1, 2, "exec:update st set a = '{1}', b = '{2}' where id = 1");
        app->enterText(2, 1, "sql:select 1 as n");
        app->enterText(2, 2, "exec:insert into found select id from st where k = '{1}'");
        app->saveAs(rig.file("home/report/Bound.xls"), "MS Excel 97");
        app->quit();
    });

    struct Case {
        Values values;
        QString foundRow;
    };
    const QList<Case> cases{
        {{QStringLiteral("西区"), QStringLiteral("新名")}, "2"},
        {{plain, QString("")}, "3"},
        {{QString(""), std::nullopt}, "4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values.first.toStdString());
        ASSERT_EQ(asOwner("delete from found", true), QString());
        QString err;
        ASSERT_EQ(runReport(c.values, err), 0) << err.toStdString();
        EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);

        // What the driver got: {1} and {2} for the update, {1} for the match.
        const auto text = [](const std::optional<QString> &v) {
            const qsizetype units = v ? v->size() : 0;
            return QStringLiteral("c=-8 sql=-9 column=%1 buffer=%2 ").arg(qMax<qsizetype>(units, 1)).arg(units * 2) +
                   handed(v);
        };
        EXPECT_EQ(handedParameters(), (QStringList{text(c.values.first), text(c.values.second), text(c.values.first)}));

        // What the server holds: the same bytes, NULL where the field was missing.
        const QString second = c.values.second ? QString::fromLatin1(c.values.second->toUtf8().toHex().toUpper())
                                                : QStringLiteral("NULL");
        EXPECT_EQ(rows(QStringLiteral("select %1, %2 from st where id = 1").arg(hexOf("a"), hexOf("b"))),
                  QStringList{QString::fromLatin1(c.values.first.toUtf8().toHex().toUpper()) + u'|' + second});
        EXPECT_EQ(rows("select id from found"), QStringList{c.foundRow});
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, BoundText, ::testing::Values(Server::PostgreSQL, Server::MariaDB), serverName);

}  // namespace
