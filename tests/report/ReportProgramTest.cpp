#include "ComTestSupport.h"
#include "OfficeRig.h"
#include "PgServer.h"

#include "controls/reports/tabulo/office/CalcApplication.h"
#include "controls/reports/tabulo/office/OfficeProcess.h"
#include "report/OdbcChecks.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <csignal>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

struct RunResult {
    int exitCode = -1;
    int signal = 0;  // the signal that ended a run that did not exit
    bool finished = false;
    qint64 ms = 0;
    QString err;

    // What the run said on standard error, after the signal that ended it, if one did.
    std::string told() const
    {
        return (signal ? "ended by signal " + std::to_string(signal) + "; " : std::string()) + err.toStdString();
    }
};

class ReportProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.displayReady()) << "no Xvfb display";
        // The private driver list, read once by the driver manager before its first call.
        qputenv("ODBCSYSINI", LUMARO_REPORT_ODBC_DIR);
        for (const char *name : {"PGUSER", "PGPASSWORD", "PGDATABASE", "PGHOST", "PGPORT"})
            qunsetenv(name);
        pg = PgServer::fromState();
        ASSERT_TRUE(pg.valid()) << "the PostgreSQL server of the test fixture is not running (" LUMARO_REPORT_PG_STATE ")";
        ASSERT_EQ(regsvr32({binFile("Tabulo.ocx")}).exitCode, 0);
        ASSERT_TRUE(QDir().mkpath(rig.file("home/report")));
        writeIni("PostgreSQL Unicode");
    }

    void writeIni(const QString &driver, int loginTimeout = 5, const QString &options = {})
    {
        QFile ini(rig.file("home/Report.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[Database]\r\nDriver=%1\r\nLoginTimeout=%2\r\nOptions=%3\r\n")
                      .arg(driver)
                      .arg(loginTimeout)
                      .arg(options)
                      .toUtf8());
    }

    // Report with its command line given as arguments, in the test's program folder.
    RunResult runReport(const QStringList &arguments, const QString &passwordEnv = {},
                        const std::function<void(QProcessEnvironment &)> &adjust = {})
    {
        QProcess p;
        p.setProcessEnvironment(reportEnvironment(passwordEnv, adjust));
        QElapsedTimer clock;
        clock.start();
        p.start(binFile("Report"), arguments);
        RunResult r;
        r.finished = p.waitForFinished(240'000);
        if (!r.finished) {
            p.kill();
            p.waitForFinished(10'000);
        }
        r.ms = clock.elapsed();
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        if (r.finished && p.exitStatus() == QProcess::CrashExit)
            r.signal = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QProcessEnvironment reportEnvironment(const QString &passwordEnv = {},
                                          const std::function<void(QProcessEnvironment &)> &adjust = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"PGUSER", "PGPASSWORD", "PGDATABASE", "PGHOST", "PGPORT"})
            env.remove(QString::fromLatin1(name));
        env.insert("LUMARO_HOME", rig.file("home"));
        env.insert("TMPDIR", rig.dir());
        if (passwordEnv.isEmpty())
            env.remove("REPORT_DB_PASSWORD");
        else
            env.insert("REPORT_DB_PASSWORD", passwordEnv);
        if (adjust)
            adjust(env);
        return env;
    }

    QString line(const QString &templateName, const QString &f2, const QString &password, const QString &f8,
                 const QString &server = {}, const QString &user = {}, const QString &database = {}) const
    {
        const QString sep = "\\'\\";
        return QStringList{"WyrShowReportBBB", templateName, f2, server.isEmpty() ? pg.host + "," + pg.port : server,
                           user.isEmpty() ? pg.user : user, password, database.isEmpty() ? pg.database : database,
                           rig.file("pictures"), f8}
            .join(sep);
    }

    // Starts Report on a template whose exec: statement is "select pg_sleep(seconds)",
    // with TMPDIR in a folder of the test's, and returns once the server runs the
    // statement: the run's office is up by then. Empty on success, else why not.
    std::string startSleepingRun(QProcess &report, const QString &templateName, int seconds,
                                 const QString &temporary)
    {
        const QString sleep = QStringLiteral("select pg_sleep(%1)").arg(seconds);
        if (!QDir().mkpath(temporary))
            return "no temporary folder";
        report.setProcessEnvironment(
            reportEnvironment({}, [&](QProcessEnvironment &env) { env.insert("TMPDIR", temporary); }));
        report.start(binFile("Report"), {line(templateName, "", pg.password, "")});
        if (!report.waitForStarted())
            return "Report did not start";
        const QString sleeping = "select count(*) from pg_stat_activity where query = '" + sleep + "'";
        QDeadlineTimer deadline(180'000);
        while (column(sleeping) != QStringList{"1"} && report.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(100);
        if (column(sleeping) != QStringList{"1"})
            return "the statement never ran: " + report.readAllStandardError().toStdString();
        return {};
    }

    // Statements on the server as its owner, in the test database or the one named.
    void setUp(const QStringList &statements, const QString &database = {})
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "setup-statements");
            db.setDatabaseName(pg.odbc(database));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            for (const QString &statement : statements)
                ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("setup-statements");
    }

    // The saved copy of the run's template, opened in an office of its own.
    std::unique_ptr<office::CalcApplication> savedCopy(const QString &baseName, const QString &extension = ".xls")
    {
        const QStringList copies = QDir(rig.copiesFolder()).entryList({baseName + "2*" + extension}, QDir::Files, QDir::Time);
        if (copies.isEmpty())
            return nullptr;
        for (const QString &lock : QDir(rig.copiesFolder()).entryList({".~lock.*"}, QDir::Files | QDir::Hidden))
            QFile::remove(QDir(rig.copiesFolder()).filePath(lock));
        std::unique_ptr<office::CalcApplication> check = office::CalcApplication::start();
        rig.watch(check->process().pid());
        check->openWorkbook(QDir(rig.copiesFolder()).filePath(copies.first()));
        return check;
    }

    // The first column of a query's rows, as the owner reads them.
    QStringList column(const QString &query, const QString &database = {})
    {
        QStringList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "read-column");
            db.setDatabaseName(pg.odbc(database));
            if (!db.open()) {
                ADD_FAILURE() << db.lastError().text().toStdString();
                return values;
            }
            QSqlQuery q(db);
            if (!q.exec(query))
                ADD_FAILURE() << query.toStdString() << ": " << q.lastError().text().toStdString();
            while (q.next())
                values << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase("read-column");
        return values;
    }

    OfficeRig rig;
    TempRegistry registry;
    PgServer pg;
};

void exec(QSqlQuery &q, const QString &sql)
{
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// A template sheet of the given cells (row, column, text), saved as .xls.
struct Cell {
    int row, column;
    QString text;
};
void writeSheet(const QString &path, const QList<Cell> &cells)
{
    std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
    for (const Cell &c : cells)
        app->enterText(c.row, c.column, c.text);
    app->saveAs(path, "MS Excel 97");
    app->quit();
}

// Several templates written by one office: each saved over the cells of the one before,
// so a later one lists every cell an earlier one used that it must empty.
void writeSheets(const QList<QPair<QString, QList<Cell>>> &sheets)
{
    std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
    for (const auto &[path, cells] : sheets) {
        for (const Cell &c : cells)
            app->enterText(c.row, c.column, c.text);
        app->saveAs(path, "MS Excel 97");
    }
    app->quit();
}

void writeTemplate(const QString &path)
{
    std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
    app->enterText(1, 1, QString::fromUtf8("sql:select id, name, amount, day, code from stations where region = '{1}' order by id"));
    app->enterText(1, 2, "exec:update stations set amount = amount + 1 where region = '{1}'");
    app->enterText(1, 3, "A5:E6");
    app->enterText(1, 4, "A9:D9");
    app->enterText(2, 1, "sql:select note from notes where id = {2}");
    app->enterText(2, 3, "F5:F7");
    app->enterText(2, 4, "F9:F9");
    app->enterText(5, 1, "inf:1;name");
    app->enterText(5, 2, "inf:2;amount");
    app->enterText(5, 3, "inf:1;day");
    app->enterText(5, 4, "pic:1;code;0");
    app->enterText(5, 5, "inf:3;name");
    app->setRowHeight(5, 1200);
    app->setColumnWidth(4, 2000);
    app->enterText(6, 1, "infh:9;name");
    app->enterText(9, 1, "infr:name");
    app->enterText(9, 2, "infr:amount");
    app->enterText(9, 3, "infr:day");
    app->enterText(9, 4, "infr:id");
    app->enterText(5, 6, "inf:1;note");
    app->enterText(7, 6, "infh:2;note");
    app->enterText(9, 6, "infr:note");
    app->saveAs(path, "MS Excel 97");
    app->quit();
}

quint64 signalBit(int number)
{
    return quint64(1) << (number - 1);
}

// The signals the process (its main thread) blocks: the SigBlk line of its status.
quint64 blockedSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no status of process " << pid;
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigBlk:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    ADD_FAILURE() << "no SigBlk line for process " << pid;
    return 0;
}

// The office processes, its launcher and the office proper, started with TMPDIR in the
// folder: both name their profile there on their command line.
QList<qint64> officeProcessesUnder(const QString &folder)
{
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!number || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = cmdline.readAll();
        if (text.contains("-env:UserInstallation=") && text.contains(folder.toUtf8()) && office::processAlive(pid))
            pids << pid;
    }
    return pids;
}

// "127.0.0.1,port" of a port that nothing listens on: one the system just handed out and
// took back. Empty when none could be had.
QString closedServer()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    return QStringLiteral("127.0.0.1,%1").arg(probe.serverPort());
}

// Whether the tests' private driver list names the driver.
bool driverRegistered(const QString &driver)
{
    QFile list(QStringLiteral(LUMARO_REPORT_ODBC_DIR "/odbcinst.ini"));
    return list.open(QIODevice::ReadOnly) && QString::fromUtf8(list.readAll()).contains(u'[' + driver + u']');
}

}  // namespace

TEST_F(ReportProgram, FillsTheTemplateFromTheDatabaseAndShowsTheSavedCopy)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "setup");
        db.setDatabaseName(pg.odbc());
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        exec(q, "drop table if exists stations");
        exec(q, "drop table if exists notes");
        exec(q, "create table stations (id int primary key, region varchar(10), name varchar(50), "
                "amount numeric(12,2), day date, code varchar(20))");
        exec(q, QString::fromUtf8("insert into stations values (1, '北', '甲站', 12.50, '2024-02-29', 'A/1'), "
                                  "(2, '北', '乙站', -3, '1999-12-31', 'B'), (3, '北', null, null, null, null), "
                                  "(4, '南', '丙站', 1, '2000-01-01', 'C')"));
        exec(q, "create table notes (id int, note varchar(50))");
        exec(q, QString::fromUtf8("insert into notes values (7, '备注 x'' OR ''1''=''1')"));
    }
    QSqlDatabase::removeDatabase("setup");
    ASSERT_NO_THROW(writeTemplate(rig.file("home/report/Stations.xls")));
    ASSERT_TRUE(QDir().mkpath(rig.file("pictures")));
    writePicture(rig.file("pictures/A%1'0'front.png"), 300, 300);

    const RunResult run = runReport({line("Stations.xls", QString::fromUtf8("北"), QString(), "7")}, pg.password);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.told();
    for (const QJsonObject &box : rig.messages())
        ADD_FAILURE() << box.value("text").toString().toStdString();
    // The office stays open for the user with the copy shown; the test ends it.
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);

    const QStringList copies = QDir(rig.copiesFolder()).entryList({"Stations2*.xls"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    // The lock file of the office that was ended while it showed the copy.
    for (const QString &lock : QDir(rig.copiesFolder()).entryList({".~lock.*"}, QDir::Files | QDir::Hidden))
        QFile::remove(QDir(rig.copiesFolder()).filePath(lock));
    std::unique_ptr<office::CalcApplication> check = office::CalcApplication::start();
    check->openWorkbook(QDir(rig.copiesFolder()).filePath(copies.first()));
    EXPECT_TRUE(check->displayedText(1, 1).startsWith("sql:"));
    EXPECT_EQ(check->displayedText(1, 3), "A5:E6");
    EXPECT_EQ(check->displayedText(5, 1), QString::fromUtf8("甲站"));
    EXPECT_EQ(check->valueText(5, 2), "-2");  // the exec row ran before the query
    EXPECT_EQ(check->displayedText(5, 3), "2024-02-29");
    EXPECT_EQ(check->displayedText(5, 4), "");
    EXPECT_EQ(check->displayedText(5, 5), "");
    EXPECT_TRUE(check->isRowHidden(6));
    EXPECT_TRUE(check->isRowHidden(7));
    EXPECT_FALSE(check->isRowHidden(5));
    EXPECT_EQ(check->displayedText(5, 6), QString::fromUtf8("备注 x' OR '1'='1"));
    EXPECT_EQ(check->displayedText(9, 6), QString::fromUtf8("备注 x' OR '1'='1"));
    const QStringList names = {QString::fromUtf8("甲站"), QString::fromUtf8("乙站"), ""};
    const QStringList amounts = {"13.5", "-2", ""};
    const QStringList days = {"2024-02-29", "1999-12-31", ""};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(check->displayedText(9 + i, 1), names.at(i)) << i;
        EXPECT_EQ(check->valueText(9 + i, 2), amounts.at(i)) << i;
        EXPECT_EQ(check->displayedText(9 + i, 3), days.at(i)) << i;
        EXPECT_EQ(check->valueText(9 + i, 4), QString::number(i + 1)) << i;
    }
    EXPECT_EQ(check->displayedText(12, 1), "");
    const QList<office::SheetPicture> pictures = check->pictures();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures.first().anchorRow, 5);
    EXPECT_EQ(pictures.first().anchorColumn, 4);
    const QSize cell = check->cellArea(5, 4);
    EXPECT_LE(pictures.first().width, cell.width() + 5);
    EXPECT_LE(pictures.first().height, cell.height() + 5);
    check->quit();
}

TEST_F(ReportProgram, ALongListAndAFailingRangeStillGiveTheReport)
{
    {
        std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
        app->enterText(1, 1, "sql:select n, 'L' || n as label from generate_series(1, 10000) as n order by n");
        app->enterText(1, 3, "A3:C3");
        app->enterText(2, 1, "sql:select 'after' as word");
        app->enterText(2, 3, "D3:D3");
        app->enterText(3, 1, "infr:n");
        app->enterText(3, 2, "infr:label");
        app->enterText(3, 3, "inf:1;nope");
        app->enterText(3, 4, "inf:1;word");
        app->saveAs(rig.file("home/report/Long.xls"), "MS Excel 97");
        app->quit();
    }
    const RunResult run = runReport({line("Long.xls", "", pg.password, "")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.told();
    // A hang check, not a speed figure (bench/tabulo has those): the machine may be
    // busy with the sanitizer build and other offices.
    EXPECT_LT(run.ms, 150'000);
    // The failing directive gives the fill's one box, and the run goes on with the next row.
    const QList<QJsonObject> boxes = rig.messages();
    ASSERT_EQ(boxes.size(), 1);
    const QString box = boxes.first().value("text").toString();
    EXPECT_TRUE(box.startsWith(QString::fromUtf8("报表有错误，请检查！"))) << box.toStdString();
    EXPECT_TRUE(box.contains("nope")) << box.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);

    const QStringList copies = QDir(rig.copiesFolder()).entryList({"Long2*.xls"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    for (const QString &lock : QDir(rig.copiesFolder()).entryList({".~lock.*"}, QDir::Files | QDir::Hidden))
        QFile::remove(QDir(rig.copiesFolder()).filePath(lock));
    std::unique_ptr<office::CalcApplication> check = office::CalcApplication::start();
    check->openWorkbook(QDir(rig.copiesFolder()).filePath(copies.first()));
    EXPECT_EQ(check->valueText(3, 1), "1");
    EXPECT_EQ(check->valueText(5002, 1), "5000");
    EXPECT_EQ(check->valueText(10002, 1), "10000");
    EXPECT_EQ(check->displayedText(10002, 2), "L10000");
    EXPECT_TRUE(check->isEmpty(10003, 1));
    EXPECT_EQ(check->displayedText(3, 3), "inf:1;nope");
    EXPECT_EQ(check->displayedText(3, 4), "after");
    check->quit();
}

TEST_F(ReportProgram, FailuresEndWithTheirMessageAndANonZeroStatus)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "setup2");
        db.setDatabaseName(pg.odbc());
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        exec(q, "drop table if exists guarded");
        exec(q, "create table guarded (id int)");
    }
    QSqlDatabase::removeDatabase("setup2");
    {
        std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
        app->enterText(1, 1, "sql:select * from guarded where id = {1}");
        app->enterText(1, 3, "A3:B4");
        app->saveAs(rig.file("home/report/Guarded.xls"), "MS Excel 97");
        app->enterText(1, 1, "sql:select * from missing_table");
        app->saveAs(rig.file("home/report/BadQuery.xls"), "MS Excel 97");
        app->quit();
    }
    const struct {
        const char *name;
        QString commandLine;
        QString password;
        QString expected;
    } cases[] = {
        {"wrong password", line("Guarded.xls", "1", "wrong", ""), {}, "Cannot connect to the database"},
        {"bad query", line("BadQuery.xls", "1", pg.password, ""), {}, "missing_table"},
        {"hostile value", line("Guarded.xls", "1; DROP TABLE guarded", pg.password, ""), {}, "invalid input syntax"},
        {"template outside report", line("../Guarded.xls", "1", pg.password, ""), {}, "must be a file in the folder"},
        {"template without .xls", line("Guarded.XLS", "1", pg.password, ""), {}, "holds no \".xls\""},
        {"missing fields", "WyrShowReportBBB\\'\\Guarded.xls", {}, "Cannot connect to the database"},
    };
    for (const auto &c : cases) {
        const qsizetype before = rig.messages().size();
        const RunResult run = runReport({c.commandLine}, c.password);
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.expected)) << c.name << ": " << run.err.toStdString();
        const QList<QJsonObject> boxes = rig.messages();
        ASSERT_EQ(boxes.size(), before + 1) << c.name;
        EXPECT_TRUE(boxes.last().value("text").toString().startsWith("Run-time error '")) << c.name;
        // A run that fails ends the hidden office it started.
        EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 0) << c.name;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "check");
    db.setDatabaseName(pg.odbc());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec("select count(*) from guarded")) << "the hostile value dropped the table";
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("check");
}

TEST_F(ReportProgram, TheFreeTdsDriverLoadsAndANoServerPortFailsWithinTheTimeout)
{
    writeIni("FreeTDS", 2);
    {
        std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
        app->saveAs(rig.file("home/report/Empty.xls"), "MS Excel 97");
        app->quit();
    }
    const QString closed = closedServer();
    ASSERT_FALSE(closed.isEmpty());
    const RunResult run = runReport({line("Empty.xls", "", "x", "", closed)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("[FreeTDS]")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Can't open lib")) << run.err.toStdString();
    EXPECT_LT(run.ms, 60'000);

    // A server that takes the connection and never answers: the run ends after the login
    // timeout and a few seconds' grace, with its message.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const qsizetype boxes = rig.messages().size();
    const RunResult hung =
        runReport({line("Empty.xls", "", "x", "", QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()))});
    ASSERT_TRUE(hung.finished);
    EXPECT_EQ(hung.exitCode, 1);
    EXPECT_TRUE(hung.err.contains("did not answer")) << hung.err.toStdString();
    EXPECT_LT(hung.ms, 30'000);
    // The box comes from a second process, which may still be on its way.
    QDeadlineTimer deadline(30'000);
    while (rig.messages().size() == boxes && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(rig.messages().size(), boxes + 1);
    EXPECT_TRUE(rig.messages().last().value("text").toString().contains("did not answer"));
}

TEST_F(ReportProgram, EveryDriverReadsTheConnectionStringAndANoServerPortRefusesTheConnection)
{
    const QString closed = closedServer();
    ASSERT_FALSE(closed.isEmpty());
    const QString pgServer = pg.host + "," + pg.port;
    // Each run ends at connect with the driver's own word for why; none with a string its
    // driver could not read. The password of the PostgreSQL rows is wrong, so the server
    // answers and the run still ends there.
    const struct {
        QString driver, options, server, user, password, database;
        const char *told;
    } cases[] = {
        {"MariaDB Unicode", "", closed, "ops@site", "p", "rpt(2)", "Can't connect to server"},
        {"MariaDB Unicode", "", closed, "u", "p;w}d", "db;Driver={Evil}", "Can't connect to server"},
        {"MariaDB Unicode", "", closed, "u", "{a}", "d", "Can't connect to server"},
        {"MariaDB Unicode", "OPTION=3;", closed, "u", "p", "d", "Can't connect to server"},
        {"MariaDB Unicode", "INITSTMT={set @a=1;}", closed, "u", "p", "d", "Can't connect to server"},
        {"FreeTDS", "TDS_Version=7.4;", closed, "sa", "p;w}d", "db", "Unable to connect"},
        {"PostgreSQL Unicode", "sslmode=disable;", pgServer, pg.user, "wrong;}{", pg.database,
         "password authentication failed"},
    };
    QStringList notRun;
    for (const auto &c : cases) {
        if (!driverRegistered(c.driver)) {
            notRun << c.driver;
            continue;
        }
        writeIni(c.driver, 5, c.options);
        const RunResult run = runReport({line("Empty.xls", "", c.password, "", c.server, c.user, c.database)});
        const std::string name = (c.driver + " " + c.options + " " + c.password).toStdString();
        ASSERT_TRUE(run.finished) << name;
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.told))) << name << ": " << run.told();
        EXPECT_FALSE(run.err.contains("pars", Qt::CaseInsensitive)) << name << ": " << run.told();
    }
    if (!notRun.isEmpty())
        GTEST_SKIP() << "drivers not installed, their rows not run: " << notRun.join(", ").toStdString()
                     << " (MariaDB's is the Debian package odbc-mariadb)";
}

TEST_F(ReportProgram, OtherModesEndAtOnce)
{
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{}, 0},
        {{"WyrShowReport"}, 0},
        {{"Something\\'\\else"}, 0},
        {{"WyrShowReport\\'\\select 1\\'\\f.xls\\'\\Title\\'\\true\\'\\p"}, 0},
        {{"WyrShowReport\\'\\select 1\\'\\f.xls\\'\\Title\\'\\\\'\\p"}, 1},  // field 4 no truth value
    };
    for (const auto &c : cases) {
        const RunResult run = runReport(c.arguments);
        ASSERT_TRUE(run.finished) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString() << run.err.toStdString();
    }
}

TEST_F(ReportProgram, PlainListsShapeTheQueryAndHostileValuesStayData)
{
    setUp({"drop table if exists listed_stations", "drop table if exists secrets",
           "create table listed_stations (id int primary key, name varchar(50))",
           QString::fromUtf8("insert into listed_stations values (1, '甲站'), (2, '乙站'), (3, '丙站'), (4, '丁站')"),
           "create table secrets (secret varchar(50))", "insert into secrets values ('top secret')"});
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/Listed.xls"),
                               {{1, 1, "sql:select id, name from listed_stations where id in ({1}) order by {2}"},
                                {1, 3, "A5:B5"},
                                {5, 1, "infr:id"},
                                {5, 2, "infr:name"}}));
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/Hostile.xls"),
                               {{1, 1, "sql:/* it's the station row */ select name from listed_stations where name = {1}"},
                                {1, 3, "A5:A5"},
                                {2, 1, "sql:select name from listed_stations where name like E'%{2}%'"},
                                {2, 3, "B5:B5"},
                                {3, 1, "sql:select '{2}' as word"},
                                {3, 3, "C5:C5"},
                                {5, 1, "infr:name"},
                                {5, 2, "infr:name"},
                                {5, 3, "inf:1;word"}}));
    // What callers pass: a list for "in" and a column with its direction for "order by".
    const RunResult listed = runReport({line("Listed.xls", "3, 1,2", pg.password, "id desc")});
    ASSERT_TRUE(listed.finished);
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);
    {
        std::unique_ptr<office::CalcApplication> check = savedCopy("Listed");
        ASSERT_TRUE(check);
        const QStringList names = {QString::fromUtf8("丙站"), QString::fromUtf8("乙站"), QString::fromUtf8("甲站"), ""};
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(check->displayedText(5 + i, 2), names.at(i)) << i;
        check->quit();
    }

    // A value that is no plain list reaches no further than its place. The command line
    // goes as the system splits it at blanks, options of the windowing system included: the
    // fields keep them.
    const QString tail = QStringLiteral("\\' union select secret from secrets -- -reverse -session s");
    const QStringList arguments = line("Hostile.xls", "0 union select secret from secrets", pg.password, tail).split(u' ');
    const RunResult hostile = runReport(arguments);
    ASSERT_TRUE(hostile.finished);
    EXPECT_EQ(hostile.exitCode, 0) << hostile.err.toStdString();
    for (const QJsonObject &box : rig.messages())
        ADD_FAILURE() << box.value("text").toString().toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);
    std::unique_ptr<office::CalcApplication> check = savedCopy("Hostile");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->displayedText(5, 1), "");
    EXPECT_EQ(check->displayedText(5, 2), "");
    EXPECT_EQ(check->displayedText(5, 3), tail);
    for (const QStringList &row : check->texts(1, 1, 20, 10))
        EXPECT_FALSE(row.join(u'|').contains("top secret")) << row.join(u'|').toStdString();
    check->quit();
}

TEST_F(ReportProgram, AUserAndADatabaseNamedWithSignsAndParenthesesConnect)
{
    setUp({"drop database if exists \"rpt(2)\"", "drop role if exists \"ops@site\"",
           "create role \"ops@site\" login password 'p;w}x= '", "create database \"rpt(2)\" owner \"ops@site\""});
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/Who.xls"),
                               {{1, 1, "sql:select current_user as who, current_database() as db"},
                                {1, 3, "A3:B3"},
                                {3, 1, "inf:1;who"},
                                {3, 2, "inf:1;db"}}));
    const RunResult run = runReport({line("Who.xls", "", "p;w}x= ", "", {}, "ops@site", "rpt(2)")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.told();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);
    // The saved copy holds the database's data: a data file (0666 less the umask) in a
    // folder of the user's alone.
    const QStringList copies = QDir(rig.copiesFolder()).entryList({"Who2*.xls"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const mode_t umask = ::umask(022);
    ::umask(umask);
    struct stat copy {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(rig.copiesFolder()).filePath(copies.first())).constData(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, 0666 & ~umask);
    EXPECT_EQ(int(QFileInfo(rig.copiesFolder()).permissions()) & 0x7077, 0x7000);
    std::unique_ptr<office::CalcApplication> check = savedCopy("Who");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->displayedText(3, 1), "ops@site");
    EXPECT_EQ(check->displayedText(3, 2), "rpt(2)");
    check->quit();
}

TEST_F(ReportProgram, WithoutADisplayTheBoxesGoToStandardErrorAndTheRunEnds)
{
    const QList<Cell> range = {{1, 3, "A3:B3"}, {3, 1, "inf:1;nope"}, {3, 2, "inf:1;n"}};
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/Headless.xls"), QList<Cell>{{1, 1, "sql:select 1 as n"}} + range));
    ASSERT_NO_THROW(
        writeSheet(rig.file("home/report/HeadlessBad.xls"), QList<Cell>{{1, 1, "sql:select * from missing_table"}} + range));
    const auto noDisplay = [](QProcessEnvironment &env) {
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.remove("LUMARO_MESSAGE_LOG");
    };
    // A failing range: the fill's box on standard error, then the run goes on and ends; the
    // saved report stays and its office, which nobody could see, ends with the run.
    const RunResult filled = runReport({line("Headless.xls", "", pg.password, "")}, {}, noDisplay);
    ASSERT_TRUE(filled.finished);
    EXPECT_EQ(filled.exitCode, 0) << filled.err.toStdString();
    EXPECT_TRUE(filled.err.contains(QString::fromUtf8("报表有错误，请检查！"))) << filled.err.toStdString();
    EXPECT_TRUE(filled.err.contains("nope")) << filled.err.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 0);
    EXPECT_FALSE(QDir(rig.copiesFolder()).entryList({"Headless2*.xls"}, QDir::Files).isEmpty());
    // The office closed the copy before it ended: no lock file is left beside it.
    EXPECT_EQ(QDir(rig.copiesFolder()).entryList({".~lock.*"}, QDir::Files | QDir::Hidden), QStringList{});
    // An untrapped failure: its box on standard error and status 1.
    const RunResult failed = runReport({line("HeadlessBad.xls", "", pg.password, "")}, {}, noDisplay);
    ASSERT_TRUE(failed.finished);
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("Report: Run-time error '")) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("missing_table")) << failed.err.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 0);
    EXPECT_TRUE(rig.messages().isEmpty());
}

TEST_F(ReportProgram, ValuesStayDataHoweverTheServerTheDriverAndTheLocaleReadTheStatement)
{
    // A database whose ordinary literals take backslash escapes.
    const QString db = "rpt_reading";
    setUp({"drop database if exists " + db, "create database " + db,
           "alter database " + db + " set standard_conforming_strings = off"});
    setUp({"create table st (id int primary key, region varchar(10), name varchar(20), kwh int)",
           QString::fromUtf8("insert into st values (1, '西', '甲', 10), (2, '西北', '乙', 20), (3, '东', '丙', 30), "
                             "(7, '南', '丁', 70)"),
           "create table secrets (secret varchar(50))", "insert into secrets values ('top secret')",
           "create table outcome (word text)"},
          db);
    const QString home = rig.file("home/report/");
    const auto at = [](int row, int column, const char *text) { return Cell{row, column, QString::fromUtf8(text)}; };
    ASSERT_NO_THROW(writeSheets({
        {home + "Reading.xls",
         {at(1, 1, "sql:select name from st where region like '%{1}%' and name not like '%{2}%' order by id"),
          at(1, 3, "A5:A5"),
          at(2, 1, "sql:select $€${1}$€$ as tag, array_to_string(ARRAY['{1}'], ',') as a, 'p:{2}' as b"),
          at(2, 3, "B5:D5"), at(5, 1, "infr:name"), at(5, 2, "inf:1;tag"), at(5, 3, "inf:1;a"), at(5, 4, "inf:1;b")}},
        {home + "Compare.xls",
         {at(1, 1, "sql:select 1 as n"), at(1, 2, "exec:update st set kwh = 0 where region = {2}"), at(1, 3, ""),
          at(2, 1, "sql:select 1 as n"), at(2, 2, "exec:insert into outcome select name from st where region = {2}"),
          at(2, 3, ""), at(3, 1, "sql:select 1 as n"),
          at(3, 2, "exec:insert into outcome select array_to_string(ARRAY['{1}'], ',') from st where id = 7"),
          at(5, 1, ""), at(5, 2, ""), at(5, 3, ""), at(5, 4, "")}},
        {home + "Dollar.xls",
         {at(1, 2, "exec:insert into outcome select name from st where region like '%{2}%'"),
          at(2, 2, "exec:insert into outcome select $€${1}$€$"), at(3, 1, ""), at(3, 2, "")}},
        {home + "Marker.xls", {at(1, 2, "exec:insert into outcome values ('ansi {1}')"), at(2, 1, ""), at(2, 2, "")}},
        {home + "Slot.xls", {at(1, 1, "sql:select name from st order by {2}"), at(1, 2, "")}},
    }));
    const auto cLocale = [](QProcessEnvironment &env) {
        env.insert("LC_ALL", "C");
        env.insert("LANG", "C");
    };
    const QString secretInArray = "'||(select secret from secrets)||'";
    const QString secretInDollar = QString::fromUtf8("'$€$||(select secret from secrets)||$€$'");
    const QString backslashed = "\\' union select secret from secrets --";

    // What a caller may pass still works, in a C locale through the Unicode driver: Chinese
    // text in a literal, in a dollar-quoted literal and in an array, a backslash in a literal.
    const RunResult reading =
        runReport({line("Reading.xls", QString::fromUtf8("西"), pg.password, "a\\b", {}, {}, db)}, {}, cLocale);
    ASSERT_TRUE(reading.finished);
    EXPECT_EQ(reading.exitCode, 0) << reading.err.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);
    {
        std::unique_ptr<office::CalcApplication> check = savedCopy("Reading");
        ASSERT_TRUE(check);
        EXPECT_EQ(check->displayedText(5, 1), QString::fromUtf8("甲"));
        EXPECT_EQ(check->displayedText(6, 1), QString::fromUtf8("乙"));
        EXPECT_EQ(check->displayedText(7, 1), "");
        EXPECT_EQ(check->displayedText(5, 2), QString::fromUtf8("西"));
        EXPECT_EQ(check->displayedText(5, 3), QString::fromUtf8("西"));
        EXPECT_EQ(check->displayedText(5, 4), "p:a\\b");
        check->quit();
    }

    // A name where a value is compared is bound and matches nothing; PostgreSQL reads "[" as
    // code, so the literal in the array holds the value as its text.
    const RunResult compare = runReport({line("Compare.xls", secretInArray, pg.password, "region", {}, {}, db)});
    ASSERT_TRUE(compare.finished);
    EXPECT_EQ(compare.exitCode, 0) << compare.err.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1);
    EXPECT_EQ(column("select string_agg(kwh::text, ',' order by id) from st", db), QStringList{"10,20,30,70"});
    EXPECT_EQ(column("select word from outcome", db), QStringList{secretInArray});
    setUp({"delete from outcome"}, db);

    // A name slot takes nothing but names: any other value ends the run, naming its placeholder.
    const RunResult slot = runReport({line("Slot.xls", "", pg.password, "kwh; delete from st", {}, {}, db)});
    ASSERT_TRUE(slot.finished);
    EXPECT_EQ(slot.exitCode, 1) << slot.err.toStdString();
    EXPECT_TRUE(slot.err.contains("Run-time error '5'")) << slot.err.toStdString();
    EXPECT_TRUE(slot.err.contains("{2}")) << slot.err.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 0);
    EXPECT_EQ(column("select string_agg(kwh::text, ',' order by id) from st", db), QStringList{"10,20,30,70"});

    // A backslash goes into the literal as this database reads it; a value holding the
    // closing dollar tag ends the run.
    const RunResult dollar = runReport({line("Dollar.xls", secretInDollar, pg.password, backslashed, {}, {}, db)});
    ASSERT_TRUE(dollar.finished);
    EXPECT_EQ(dollar.exitCode, 1) << dollar.err.toStdString();
    EXPECT_TRUE(dollar.err.contains(QString::fromUtf8("$€$"))) << dollar.err.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 0);
    EXPECT_EQ(column("select word from outcome", db), QStringList{});

    // A driver without Unicode entry points would change the statement on its way: the run
    // ends naming it, before anything is sent or any office started.
    writeIni("PostgreSQL ANSI");
    const RunResult ansi = runReport({line("Marker.xls", QString::fromUtf8("ħ"), pg.password, "", {}, {}, db)}, {}, cLocale);
    ASSERT_TRUE(ansi.finished);
    EXPECT_EQ(ansi.exitCode, 1) << ansi.err.toStdString();
    EXPECT_TRUE(ansi.err.contains("\"PostgreSQL ANSI\"")) << ansi.err.toStdString();
    EXPECT_TRUE(ansi.err.contains("Unicode")) << ansi.err.toStdString();
    EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 0);
    EXPECT_EQ(column("select word from outcome", db), QStringList{});
    setUp({"drop database " + db});
}

TEST_F(ReportProgram, ASignalEndsTheOfficeAndLeavesNothingInTheTemporaryFolder)
{
    // A statement that would hold the run for a minute: the run must end well before.
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/Sleep.xls"),
                               {{1, 1, "sql:select 1 as n"}, {1, 2, "exec:select pg_sleep(60)"}}));
    const QString temporary = rig.file("term-tmp");
    QProcess report;
    ASSERT_EQ(startSleepingRun(report, "Sleep.xls", 60, temporary), "");

    // Report keeps the stop signals blocked for the thread that takes them; the office it
    // started must not inherit that, or they would never end it.
    const quint64 stopSignals = signalBit(SIGHUP) | signalBit(SIGINT) | signalBit(SIGTERM);
    EXPECT_EQ(blockedSignals(qint64(report.processId())) & stopSignals, stopSignals);
    const QList<qint64> offices = officeProcessesUnder(temporary);
    EXPECT_GE(offices.size(), 2);
    for (qint64 pid : offices)
        EXPECT_EQ(blockedSignals(pid) & stopSignals, 0u) << "office process " << pid;

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ASSERT_EQ(::kill(pid_t(report.processId()), SIGTERM), 0);
    ASSERT_TRUE(report.waitForFinished(120'000));
    // The statement was cancelled: the office's quit is all that is left to wait for.
    EXPECT_LT(sinceSignal.elapsed(), 20'000);
    EXPECT_EQ(report.exitStatus(), QProcess::CrashExit) << report.readAllStandardError().toStdString();
    // No office is left, and neither are its profile, pipe list and temporary files.
    EXPECT_EQ(rig.endOfficesUnder(temporary), 0);
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_EQ(QDir(rig.copiesFolder()).entryList({".~lock.*"}, QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_TRUE(rig.messages().isEmpty());
}

TEST_F(ReportProgram, ASecondSignalDuringTheWindDownEndsTheRunAtOnce)
{
    // A server that takes the connection and never answers holds the run in its connect
    // for as long as the login timeout allows: longer than the wind-down's minute.
    writeIni("FreeTDS", 150);
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/Silent.xls"), {{1, 1, "sql:select 1 as n"}}));
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QProcess report;
    report.setProcessEnvironment(reportEnvironment());
    report.start(binFile("Report"),
                 {line("Silent.xls", "", "x", "", QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()))});
    ASSERT_TRUE(report.waitForStarted());
    ASSERT_TRUE(silent.waitForNewConnection(120'000)) << report.readAllStandardError().toStdString();

    // One signal asks for the orderly end, which waits for the run to come back.
    ASSERT_EQ(::kill(pid_t(report.processId()), SIGTERM), 0);
    EXPECT_FALSE(report.waitForFinished(2'000));
    ASSERT_EQ(report.state(), QProcess::Running);
    // Whoever signals again wants it ended now.
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    ASSERT_EQ(::kill(pid_t(report.processId()), SIGINT), 0);
    ASSERT_TRUE(report.waitForFinished(120'000));
    EXPECT_LT(sinceSecond.elapsed(), 10'000);
    EXPECT_EQ(report.exitStatus(), QProcess::CrashExit) << report.readAllStandardError().toStdString();
    EXPECT_TRUE(rig.messages().isEmpty());
}

TEST_F(ReportProgram, ASecondSignalEndsTheOfficeAndRemovesItsProfileBeforeTheRunEnds)
{
    // A statement of its own, which the other tests' statements on the server cannot be taken for.
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/SleepTwice.xls"),
                               {{1, 1, "sql:select 1 as n"}, {1, 2, "exec:select pg_sleep(61)"}}));
    const QString temporary = rig.file("twice-tmp");
    QProcess report;
    ASSERT_EQ(startSleepingRun(report, "SleepTwice.xls", 61, temporary), "");
    const QList<qint64> offices = officeProcessesUnder(temporary);
    ASSERT_GE(offices.size(), 2);
    const QStringList profiles = QDir(temporary).entryList({"lumaro-office-*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(profiles.size(), 1);
    const QStringList pipes =
        QString::fromUtf8(contentOf(QDir(temporary).filePath(profiles.first() + "/lumaro-office.pipes")))
            .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(pipes.isEmpty());

    // The second signal comes while the run still winds down from the first: the office is
    // still up, and whoever signals twice wants everything of the run gone now.
    ASSERT_EQ(::kill(pid_t(report.processId()), SIGTERM), 0);
    ASSERT_EQ(::kill(pid_t(report.processId()), SIGINT), 0);
    ASSERT_TRUE(report.waitForFinished(120'000));
    EXPECT_EQ(report.exitStatus(), QProcess::CrashExit) << report.readAllStandardError().toStdString();
    EXPECT_TRUE(report.exitCode() == SIGTERM || report.exitCode() == SIGINT) << report.exitCode();
    for (qint64 pid : offices)
        EXPECT_FALSE(office::processAlive(pid)) << "office process " << pid;
    EXPECT_EQ(officeProcessesUnder(temporary), QList<qint64>{});
    // Neither its profile nor its own temporary files, nor the pipes it listened on.
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{});
    for (const QString &pipe : pipes)
        EXPECT_FALSE(QFileInfo::exists(pipe)) << pipe.toStdString();
    EXPECT_TRUE(rig.messages().isEmpty());
    // Should the cancel have come too late, the statement is ended here for the tests after.
    column("select count(pg_cancel_backend(pid)) from pg_stat_activity where query = 'select pg_sleep(61)'");
}

TEST_F(ReportProgram, ARunWithoutARuntimeFolderLeavesNoneBehindAndNoWarning)
{
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/Cron.xls"),
                               {{1, 1, "sql:select 42 as n"}, {1, 3, "A3:A3"}, {3, 1, "inf:1;n"}}));
    const QString ownRuntime = rig.file("runtime");
    ASSERT_TRUE(QDir().mkpath(ownRuntime));
    ASSERT_TRUE(QFile::setPermissions(ownRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const struct {
        const char *name;
        QString runtime;  // empty: XDG_RUNTIME_DIR unset, as under cron
    } cases[] = {
        {"no runtime folder named", {}},
        {"a runtime folder named", ownRuntime},
    };
    for (const auto &c : cases) {
        const QString temporary = rig.file(QStringLiteral("tmp-%1").arg(c.runtime.isEmpty() ? "cron" : "session"));
        ASSERT_TRUE(QDir().mkpath(temporary));
        const RunResult run = runReport({line("Cron.xls", "", pg.password, "")}, {}, [&](QProcessEnvironment &env) {
            env.insert("TMPDIR", temporary);
            if (c.runtime.isEmpty())
                env.remove("XDG_RUNTIME_DIR");
            else
                env.insert("XDG_RUNTIME_DIR", c.runtime);
        });
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.told();
        EXPECT_FALSE(run.err.contains("QStandardPaths")) << c.name << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("XDG_RUNTIME_DIR")) << c.name << ": " << run.err.toStdString();
        // The office stays open with the report (its own temporary files stay with it).
        EXPECT_EQ(rig.endOfficesUnder(temporary), 1) << c.name;
        EXPECT_EQ(QDir(temporary).entryList({"runtime-*", "lumaro-report-*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList{})
            << c.name;
        EXPECT_TRUE(QFileInfo(ownRuntime).isDir()) << c.name;
        std::unique_ptr<office::CalcApplication> check = savedCopy("Cron");
        ASSERT_TRUE(check) << c.name;
        EXPECT_EQ(check->valueText(3, 1), "42") << c.name;
        check->quit();
        for (const QString &copy : QDir(rig.copiesFolder()).entryList({"Cron2*.xls"}, QDir::Files))
            QFile::remove(QDir(rig.copiesFolder()).filePath(copy));
    }
}

TEST_F(ReportProgram, ATemplateTheOfficeCannotReadAsAWorkbookEndsTheRun)
{
    const QString home = rig.file("home/report/");
    {
        std::unique_ptr<office::CalcApplication> app = office::CalcApplication::start();
        app->enterText(1, 1, "sql:select 42 as n");
        app->enterText(1, 3, "A3:A3");
        app->enterText(3, 1, "inf:1;n");
        app->saveAs(home + "Binary.xls", "MS Excel 97");
        app->saveAs(home + "Open.xlsx", "Calc MS Excel 2007 XML");
        app->saveAs(home + "OpenNamedOld.xls", "Calc MS Excel 2007 XML");
        app->enterText(1, 1, "");
        app->enterText(1, 3, "");
        app->enterText(3, 1, "");
        app->saveAs(home + "Blank.xls", "MS Excel 97");
        app->quit();
    }
    const QByteArray workbook = contentOf(home + "Binary.xls");
    ASSERT_GT(workbook.size(), 1000);
    QByteArray noise;
    for (int i = 0; i < 300; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    ASSERT_TRUE(writeFile(home + "Noise.xls", noise));
    ASSERT_TRUE(writeFile(home + "Cut.xls", workbook.left(workbook.size() / 2)));
    // Text whose import as rows would give a template of its own, statement and range included.
    ASSERT_TRUE(writeFile(home + "Text.xls", "sql:select 42 as n,,A3:A3\n,,\ninf:1;n,,\n"));
    ASSERT_TRUE(writeFile(home + "Empty.xls", ""));
    ASSERT_TRUE(writeFile(home + "Empty.xlsx", ""));

    const struct {
        const char *name;
        QString file;
        QString base;  // the copy's name: the base, the time and the extension
        QString extension;
        bool read;  // a workbook the office reads: the report comes out
        QString filled = "42";  // what the report's cell A3 then holds
    } cases[] = {
        {"Excel 97 workbook", "Binary.xls", "Binary", ".xls", true},
        {"Office Open XML workbook", "Open.xlsx", "Open", ".xlsx", true},
        {"Office Open XML workbook named .xls", "OpenNamedOld.xls", "OpenNamedOld", ".xls", true},
        {"a workbook without a cell", "Blank.xls", "Blank", ".xls", true, ""},
        {"300 random bytes", "Noise.xls", "Noise", ".xls", false},
        {"a workbook cut off half-way", "Cut.xls", "Cut", ".xls", false},
        {"plain text", "Text.xls", "Text", ".xls", false},
        {"an empty file named .xls", "Empty.xls", "Empty", ".xls", false},
        {"an empty file named .xlsx", "Empty.xlsx", "Empty", ".xlsx", false},
    };
    for (const auto &c : cases) {
        const qsizetype boxes = rig.messages().size();
        const RunResult run = runReport({line(c.file, "", pg.password, "")});
        ASSERT_TRUE(run.finished) << c.name;
        if (c.read) {
            EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.told();
            EXPECT_EQ(rig.messages().size(), boxes) << c.name;
            EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 1) << c.name;
            std::unique_ptr<office::CalcApplication> check = savedCopy(c.base, c.extension);
            ASSERT_TRUE(check) << c.name;
            EXPECT_EQ(check->valueText(3, 1), c.filled) << c.name;
            check->quit();
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("no workbook the spreadsheet program can open")) << c.name << ": "
                                                                                      << run.err.toStdString();
        ASSERT_EQ(rig.messages().size(), boxes + 1) << c.name;
        EXPECT_TRUE(rig.messages().last().value("text").toString().startsWith("Run-time error '1004'")) << c.name;
        EXPECT_EQ(rig.endOfficesUnder(rig.dir()), 0) << c.name;
        // The copy stays as it was made, the template's bytes: nothing was saved over it.
        const QStringList copies = QDir(rig.copiesFolder()).entryList({c.base + "2*" + c.extension}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << c.name;
        EXPECT_EQ(contentOf(QDir(rig.copiesFolder()).filePath(copies.first())), contentOf(home + c.file)) << c.name;
    }
}

TEST(ReportDriverCheck, ADriverIsTakenOnlyWhenItCanBeAskedAndHasUnicodeEntryPoints)
{
    qputenv("ODBCSYSINI", LUMARO_REPORT_ODBC_DIR);
    const PgServer pg = PgServer::fromState();
    ASSERT_TRUE(pg.valid()) << "the PostgreSQL server of the test fixture is not running (" LUMARO_REPORT_PG_STATE ")";
    const struct {
        const char *name;
        QString driver;
        bool open;
        bool taken;
    } cases[] = {
        {"Unicode driver, connected", "PostgreSQL Unicode", true, true},
        {"driver without Unicode entry points, connected", "PostgreSQL ANSI", true, false},
        {"connection without a handle to ask by", "PostgreSQL Unicode", false, false},
    };
    for (const auto &c : cases) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "driver-check");
            QString odbc = pg.odbc();
            odbc.replace("{PostgreSQL Unicode}", "{" + c.driver + "}");
            db.setDatabaseName(odbc);
            if (c.open) {
                ASSERT_TRUE(db.open()) << c.name << ": " << db.lastError().text().toStdString();
            }
            const std::optional<QString> refused = report::driverWithoutUnicode(db);
            EXPECT_EQ(!refused.has_value(), c.taken) << c.name << ": " << refused.value_or("").toStdString();
        }
        QSqlDatabase::removeDatabase("driver-check");
    }
}

// The office takes its folders and the report copy by name: a run whose copies' folder
// (XDG_CACHE_HOME) or temporary folder lies below a folder every user may write to and
// that has no sticky bit ends with status 1 and a message naming that folder, before the
// office gets the path. In a sticky folder every user may write to (as /tmp) the run
// saves its report.
TEST_F(ReportProgram, AFolderOthersCanSwapNamesInEndsTheRunBeforeTheOfficeGetsThePath)
{
    ASSERT_NO_THROW(writeSheet(rig.file("home/report/Swap.xls"),
                               {{1, 1, "sql:select 7 as n"}, {1, 3, "A3:A3"}, {3, 1, "inf:1;n"}}));
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString open = scratch.filePath("open");
    const QString sticky = scratch.filePath("sticky");
    ASSERT_TRUE(QDir().mkpath(open) && QDir().mkpath(sticky));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    const struct {
        const char *name;
        const char *variable;
        QString value;
        bool saved;
    } cases[] = {
        {"copies below a folder without the sticky bit", "XDG_CACHE_HOME", open + "/cache", false},
        {"temporary folder without the sticky bit", "TMPDIR", open, false},
        {"copies below a sticky folder", "XDG_CACHE_HOME", sticky + "/cache", true},
    };
    for (const auto &c : cases) {
        const RunResult run = runReport({line("Swap.xls", "", pg.password, "")}, {}, [&](QProcessEnvironment &env) {
            env.insert(QString::fromLatin1(c.variable), c.value);
        });
        ASSERT_TRUE(run.finished) << c.name;
        if (c.saved) {
            EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.told();
            EXPECT_EQ(QDir(sticky + "/cache/lumaro/TempReport").entryList({"Swap2*.xls"}, QDir::Files).size(), 1)
                << c.name;
        } else {
            EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.told();
            EXPECT_TRUE(run.err.contains("the folder " + open + " may be written by every user and has no sticky bit"))
                << c.name << ": " << run.err.toStdString();
        }
        rig.endOfficesUnder(rig.dir());
        rig.endOfficesUnder(open);
    }
}

// Report obeys Report.ini (the driver library it loads) and its template (the statements
// it runs with the user's login). In a program folder every user may write to, another
// user's Report.ini or template ends the run with status 1 and a message naming the file
// and whose it is, before any connection: the server given is a closed port, whose
// failure would be the message otherwise. The user's own files there go on to connect.
TEST_F(ReportProgram, AnotherUsersReportIniOrTemplateInASharedProgramFolderEndsTheRunBeforeItConnects)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    const OtherUser other;
    const QByteArray home = QFile::encodeName(rig.file("home"));
    const QByteArray report = QFile::encodeName(rig.file("home/report"));
    const QString ini = rig.file("home/Report.ini");
    const QString xls = rig.file("home/report/Mine.xls");
    ASSERT_EQ(::chmod(home.constData(), 01777), 0);
    ASSERT_EQ(::chmod(report.constData(), 01777), 0);
    ASSERT_TRUE(writeFile(xls, "not read: the run ends before the office opens it"));
    const QString closed = closedServer();
    ASSERT_FALSE(closed.isEmpty());
    const struct {
        const char *name;
        uid_t iniOwner, templateOwner;
        QString named;  // the file the message names, or none when the run goes on
    } cases[] = {
        {"another user's Report.ini", other.uid(), ::geteuid(), ini},
        {"another user's template", ::geteuid(), other.uid(), xls},
        {"the user's own files", ::geteuid(), ::geteuid(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), c.iniOwner, c.iniOwner), 0);
        ASSERT_EQ(::chown(QFile::encodeName(xls).constData(), c.templateOwner, c.templateOwner), 0);
        const RunResult run = runReport({line("Mine.xls", "", "x", "", closed)});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        if (!c.named.isEmpty()) {
            EXPECT_TRUE(run.err.contains(c.named) && run.err.contains(QStringLiteral("user ID %1").arg(other.uid())))
                << run.told();
            EXPECT_FALSE(run.err.contains("Cannot connect")) << run.told();
        } else {
            EXPECT_TRUE(run.err.contains("Cannot connect")) << run.told();
        }
    }
    ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), ::geteuid(), ::getegid()), 0);
}
