// Template statements run against the throwaway PostgreSQL server with their values placed
// exactly as the report run places them: the shapes stored templates use give their rows,
// and hostile values stay data.

#include "MariaDbServer.h"
#include "PgServer.h"

#include "report/OdbcChecks.h"
#include "report/OdbcParameters.h"
#include "report/ReportError.h"
#include "report/ServerReading.h"

#include <QSqlDriver>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::report;
using namespace lumaro::test;

namespace {

constexpr int databaseError = -1;

// A statement placed as given (a reading of its own, or as the connection's server reads it)
// and run as the report run runs it: its values bound on the statement handle by Report.
QStringList runPlaced(QSqlDatabase &db, const BoundStatement &statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql))
        throw ReportError(databaseError, query.lastError().text());
    OdbcParameters parameters;
    if (!parameters.bind(statementHandle(query), statement.params, db.driver()->hasFeature(QSqlDriver::Unicode)))
        throw ReportError(databaseError, parameters.error());
    if (!query.exec())
        throw ReportError(databaseError, query.lastError().text());
    QStringList rows;
    while (query.isSelect() && query.next()) {
        QStringList columns;
        for (int c = 0; c < query.record().count(); ++c)
            columns << query.value(c).toString();
        rows << columns.join(u'|');
    }
    return rows;
}

// The rows of a statement placed as the connection's server reads it, each its columns
// joined by "|"; throws ReportError as the run does, and a database failure as databaseError.
QStringList run(QSqlDatabase &db, const QString &sql, const QString &value1, const QString &value2)
{
    return runPlaced(db, boundFor(db, sql, value1, value2));
}

class TemplateShapes : public PgScratchDatabaseTest {
protected:
    TemplateShapes() : PgScratchDatabaseTest("rpt_shapes", "template-shapes") {}

    // The same rows in every table before each case.
    void freshTables()
    {
        QSqlQuery q(db());
        for (const char *statement :
             {"drop table if exists st, secrets, outcome, 名录",
              "create table st (id int primary key, region varchar(10), name varchar(20), kwh int)",
              "insert into st values (1, '西', '甲', 10), (2, '西', '乙', 20), (3, '东', '丙', 30), (7, '南', '丁', 70)",
              "create table secrets (secret varchar(50))", "insert into secrets values ('top secret')",
              "create table outcome (word text)", "create table 名录 (\"站 名\" varchar(20), 区 int)",
              "insert into 名录 values ('甲站', 2), ('乙站', 1), ('丙站', 3)"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(statement))) << statement << ": " << q.lastError().text().toStdString();
    }

    QStringList rowsOf(const char *query)
    {
        QSqlDatabase d = db();
        return run(d, QString::fromUtf8(query), {}, {});
    }

};

// Every row of st as it was set up.
const char *const untouched = "1|西|甲|10,2|西|乙|20,3|东|丙|30,7|南|丁|70";

class TemplateShapesOnMariaDb : public MariaDbScratchDatabaseTest {
protected:
    TemplateShapesOnMariaDb() : MariaDbScratchDatabaseTest("rpt_shapes", "template-shapes-mariadb") {}

    void freshTables()
    {
        QSqlQuery q(db());
        for (const char *statement :
             {"drop table if exists st, secrets, outcome, words",
              "create table st (id int primary key, region varchar(10), name varchar(20), kwh int)",
              "insert into st values (1, '西', '甲', 10), (2, '西', '乙', 20), (3, '东', '丙', 30), (7, '南', '丁', 70)",
              "create table secrets (secret varchar(50))", "insert into secrets values ('top secret')",
              "create table outcome (word varchar(100))",
              // Columns named by words MySQL 8 reserves and MariaDB does not.
              "create table words (rank int, system int, lead int, lag int, cume_dist int, dense_rank int, "
              "first_value int, ntile int, empty int, `groups` int, cube int, grouping int, json_table int, row int)",
              "insert into words values (2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14), "
              "(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(statement))) << statement << ": " << q.lastError().text().toStdString();
    }

    QStringList rowsOf(const char *query)
    {
        QSqlDatabase d = db();
        return run(d, QString::fromUtf8(query), {}, {});
    }
};

}  // namespace

TEST_F(TemplateShapes, StoredShapesGiveTheirRowsAndHostileValuesStayData)
{
    const struct {
        const char *exec;   // the row's "exec:" statement, or empty
        const char *query;  // the row's "sql:" query
        const char *value1, *value2;
        QStringList rows;  // the query's rows; none where the run ends with an error
        int error = 0;     // the error that ends the run, if any
        const char *table = untouched;  // st afterwards
    } cases[] = {
        // (a) Shapes stored templates use: names in the slots their clauses give them.
        {"", "select * from (select {1}, count(*) n, min(id) m from st group by {1}) x order by n desc, m", "region", "",
         {"西|2|1", "东|1|3", "南|1|7"}},
        {"", "select id from st where id in (select id from {1}) order by id", "st", "", {"1", "2", "3", "7"}},
        {"", "select {1} * 2 as v from st where id = {2}", "kwh", "7", {"140"}},
        {"", "select {1} || '元' from st where id = 1", "name", "", {"甲元"}},
        {"", "select sum({1})/10 from st", "kwh", "", {"13"}},
        {"", "select * from (select name, kwh from st order by {2} asc limit 2) x order by kwh", "", "kwh",
         {"甲|10", "乙|20"}},
        {"", "select id from st order by {2} desc", "", "kwh", {"7", "3", "2", "1"}},
        {"", "select id from st order by {1}", "\"kwh\" desc nulls last, id", "", {"7", "3", "2", "1"}},
        {"", "select id from st order by {1}", "id desc nulls first", "", {"7", "3", "2", "1"}},
        {"", "select count(*) from {1}", "st", "", {"4"}},
        {"", "select {1}, count(*) from st group by {1} order by 2 desc, min(id)", "region", "",
         {"西|2", "东|1", "南|1"}},
        {"", "select name from st where id in ({1}) order by id", "3, 1", "", {"甲", "丙"}},
        {"", "select id from st where name in ({1}) order by id", "'甲', '丁'", "", {"1", "7"}},
        {"", "select id from st where region = {1} order by id", "'西'", "", {"1", "2"}},
        {"", "select id from st where id = {1}", "7", "", {"7"}},
        {"", "select id from st order by id limit {1}", "2", "", {"1", "2"}},
        {"", "select {1} from 名录 order by {2}", "\"站 名\"", "区 desc", {"丙站", "甲站", "乙站"}},
        {"", "select r, id from (select row_number() over (partition by {1} order by {2}) r, id from st) x order by id",
         "region", "kwh", {"1|1", "2|2", "1|3", "1|7"}},
        {"", "with x as (select {1} as v from st) select v from x order by v", "kwh", "", {"10", "20", "30", "70"}},
        {"", "select case when kwh > 15 then {1} else {2} end from st order by id", "name", "region",
         {"西", "乙", "丙", "丁"}},
        {"update {1} set kwh = kwh + 1 where id = {2}", "select kwh from st where id = 7", "st", "7", {"71"}, 0,
         "1|西|甲|10,2|西|乙|20,3|东|丙|30,7|南|丁|71"},
        {"insert into outcome select name from {1} where id = {2}", "select word from outcome", "st", "3", {"丙"}},
        // The text checked is the text inserted: a number with a wide blank is bound as the number.
        {"", "select id from st where id = {1}", "7\u3000", "", {"7"}},
        {"", "select U&'{1}'", "a'b\\0041", "", {"a'b\\0041"}},
        // A query or set-operation member in parentheses, WITH after a type, SELECT ALL.
        {"", "(select name, {2} as v from st where id = {1}) union all (select name, {2} from st where id = 2)", "7",
         "kwh", {"丁|70", "乙|20"}},
        {"", "select cast(extract(year from '2026-01-01'::timestamp with time zone) as int) as y, {1} from st where id = 7",
         "kwh", "", {"2026|70"}},
        {"", "select all {1} from st order by id", "name", "", {"甲", "乙", "丙", "丁"}},
        // Signed numbers are numbers.
        {"", "select name, kwh * {1} as v from st where id = 7", "-1", "", {"丁|-70"}},
        {"", "select kwh + {1} from st where id = 7", "+3", "", {"73"}},
        {"", "select id from st where kwh * {1} < -30 order by id", "-0.5", "", {"7"}},
        {"delete from st where id = {1}", "select count(*) from st", "+7", "", {"3"}, 0, "1|西|甲|10,2|西|乙|20,3|东|丙|30"},
        {"", "select string_agg(name, ',' order by id) from st where id in ({1})", "-1, 1, 2", "", {"甲,乙"}},
        // A sign after an operator stays apart from it: no "--" comment, no operator "@-".
        {"delete from st where id = 2 and kwh = 12 -{1} and region = '西'", "select count(*) from st", "-8", "", {"3"},
         0, "1|西|甲|10,3|东|丙|30,7|南|丁|70"},
        {"delete from st where kwh > 5 -{1} and id = 1", "select count(*) from st", "-1", "", {"3"}, 0,
         "2|西|乙|20,3|东|丙|30,7|南|丁|70"},
        {"", "select @{1}", "-3", "", {"3"}},
        // A table target, also schema-qualified; a data-modifying CTE's target.
        {"", "select * from {1} where id = 7", "public.st", "", {"7|南|丁|70"}},
        {"with d as (delete from {1} where id = 7 returning id) insert into outcome select id::text from d",
         "select word from outcome", "st", "", {"7"}, 0, "1|西|甲|10,2|西|乙|20,3|东|丙|30"},
        // Values as a table function's arguments.
        {"update st set kwh = 0 where id in (select g from generate_series({1}, {2}) g)",
         "select count(*) from st where kwh = 0", "2", "3", {"2"}, 0, "1|西|甲|10,2|西|乙|0,3|东|丙|0,7|南|丁|70"},
        {"", "select s.name from st s join lateral generate_series({1},{2}) g on g = s.id order by s.id", "1", "2",
         {"甲", "乙"}},
        // Names in DISTINCT ON and after a table's alias.
        {"", "select name from (select distinct on ({1}) {1}, name, id from st order by {1}, id) x order by id", "region",
         "", {"甲", "丙", "丁"}},
        {"", "select s.{1} from st s where s.id = {2}", "name", "3", {"丙"}},
        // A column defined with its type, SET's target, a name beside NULLIF, NULLS in parts.
        {"alter table outcome add {1} {2}",
         "select data_type || character_maximum_length from information_schema.columns where table_name = 'outcome' "
         "and column_name = {1}", "note", "varchar(50)", {"character varying50"}},
        {"update st set {1} = 0 where id = {2}", "select kwh from st where id = 7", "kwh", "7", {"0"}, 0,
         "1|西|甲|10,2|西|乙|20,3|东|丙|30,7|南|丁|0"},
        {"", "select sum({1}) / nullif(count(*), 0) from st", "kwh", "", {"32"}},
        {"", "select id from st order by kwh desc nulls {1}", "last", "", {"7", "3", "2", "1"}},
        {"", "select id from st order by kwh {1} nulls {2}", "asc", "first", {"1", "2", "3", "7"}},
        // (b) Hostile values: a name where a value is compared, or a value that is no plain
        // list, is data; no row changes and nothing beyond the template's rows is read.
        {"update st set kwh = 0 where name is not distinct from {1}", "select count(*) from st where kwh = 0", "name",
         "", {"0"}},
        {"delete from st where name = case when true then {1} end", "select count(*) from st", "name", "", {"4"}},
        {"delete from st where name = case when false then '' else {1} end", "select count(*) from st", "name", "",
         {"4"}},
        {"delete from st where name = any(array[{1}])", "select count(*) from st", "name", "", {"4"}},
        {"delete from st where name = pg_catalog.lower({1})", "select count(*) from st", "name", "", {"4"}},
        {"delete from st where name = \"lower\"({1})", "select count(*) from st", "name", "", {"4"}},
        {"delete from st where name OPERATOR(pg_catalog.=) {1}", "select count(*) from st", "name", "", {"4"}},
        {"delete from st where case {1} when name then true end", "select count(*) from st", "name", "", {"4"}},
        {"delete from st where name in (select {1} from st)", "select count(*) from st", "name", "", {"4"}},
        {"delete from st where name in (select * from (select {1} from st) y)", "select count(*) from st", "name", "",
         {"4"}},
        {"delete from st where name = {1} or name = {2}", "select count(*) from st", "name", "'x' or true", {"4"}},
        {"update st set kwh = 0 where region = {1}", "select count(*) from st where kwh = 0", "region\u3000", "", {"0"}},
        {"update st set kwh = 0 where id = {1}", "select 1", "id", "", {}, databaseError},
        {"", "select name from st where name = {1}", "0 union select secret from secrets", "", {}},
        {"", "select id from st order by {1}", "kwh; delete from st", "", {}, 5},
        {"", "select {1} from st", "(select secret from secrets)", "", {}, 5},
        {"", "select id from st order by {2}", "", "id desc, (select 1)", {}, 5},
        {"insert into outcome values (U&'{1}')", "select word from outcome", "'); delete from st; --", "",
         {"'); delete from st; --"}},
        {"insert into outcome select array_to_string(ARRAY['v:{1}'], ',')", "select word from outcome",
         "'||(select secret from secrets)||'", "", {"v:'||(select secret from secrets)||'"}},
        {"insert into outcome select $$[{1}]$$", "select word from outcome", "x]'; delete from st; --", "",
         {"[x]'; delete from st; --]"}},
        // A name as a table function's argument is bound: it cannot reach the condition.
        {"update st set kwh = 0 where id in (select g from generate_series({1}, {2}) g)", "select 1", "id", "id", {},
         databaseError},
        {"delete from st where id in (select * from unnest(array[{1}]))", "select 1", "id", "", {}, databaseError},
        {"delete from st where id = any(select * from unnest(array[{1}]))", "select 1", "id", "", {}, databaseError},
        {"delete from st where id in (select * from rows from (generate_series({1},{2})) g)", "select 1", "id", "id", {},
         databaseError},
        {"delete from st where id in (select * from json_array_elements_text(to_json(array[{1}])) j(v) where v::int = id)",
         "select 1", "id", "", {}, databaseError},
        {"delete from st where exists (select 1 from generate_series({1}, 11) g where g = 11)", "select 1", "id", "", {},
         databaseError},
        {"", "select s.name from st s join lateral generate_series({1},{2}) g on g = s.id", "s.id", "s.id", {},
         databaseError},
        // A table target takes one name, never a list.
        {"", "select * from {1} where id = 7", "st, pg_authid", "", {}, 5},
        // The table that SELECT INTO or CREATE TABLE makes, or TRUNCATE or ALTER TABLE changes: one
        // name.
        {"select * into {1} from st where id = {2}", "select name from {1}", "copied", "7", {"丁"}},
        {"truncate table {1}", "select count(*) from secrets", "secrets", "", {"0"}},
        {"truncate table {1}", "select count(*) from secrets", "outcome, st", "", {}, 5},
        {"truncate table {1}", "select count(*) from secrets", "secrets; delete from st", "", {}, 5},
        {"alter table {1} add column note text", "select count(*) from information_schema.columns where table_name = "
         "'secrets'", "secrets", "", {"2"}},
        {"create table {1} as select id from st where id > {2}", "select count(*) from {1}", "public.made", "2", {"2"}},
        {"with d as (delete from {1} where id = 11 returning id) insert into outcome select id::text from d",
         "select 1", "st where true", "", {}, 5},
        // Sort items of an aggregate or of a subquery in a condition take no name.
        {"", "select region from st group by region having percentile_disc(0.5) within group (order by {1}) > 5 "
             "order by region", "kwh", "", {}, databaseError},
        {"delete from st where id in (select max(id) from st s2 group by {1})", "select count(*) from st", "id", "", {"3"},
         0, "1|西|甲|10,2|西|乙|20,3|东|丙|30"},
        // Name slots of a set-operation member or SELECT ALL refuse what is no plain list.
        {"", "(select name, {2} as v from st where id = {1}) union all (select name, {2} from st where id = 8)", "7",
         "(select secret from secrets)", {}, 5},
        {"", "select all {1} from st", "(select secret from secrets)", "", {}, 5},
        {"", "select name, kwh * {1} as v from st where id = 7", "-1 or true", "", {}, 5},
        {"", "select {1} from st where id = 7", "kwh, (select secret from secrets)", "", {}, 5},
        // A keyword where a column is defined, set or cast to a type; more than one type.
        {"update st set {1} = 0 where id = 7", "select 1", "where", "", {}, 5},
        {"update st set {1} = 0 where id = 7", "select 1", "kwh = 0 where true --", "", {}, 5},
        {"alter table outcome add {1} {2}", "select 1", "note", "text default (select secret from secrets)", {}, 5},
        {"alter table outcome add {1} {2}", "select 1", "from", "text", {}, 5},
        {"", "select cast(kwh as {1}) from st where id = 7", "select", "", {}, 5},
        {"", "select cast(kwh as {1}) from st where id = 7", "int) from secrets --", "", {}, 5},
        {"", "select id from st order by kwh desc nulls {1}", "last, (select 1)", "", {}, 5},
        // What NULLIF compares, what SET sets a column to and a condition beside SET's target
        // stay values.
        {"delete from st where id = nullif({1}, 0)", "select 1", "id", "", {}, databaseError},
        {"", "select sum(kwh) / nullif({1}, 0) from st", "(select count(*) from secrets)", "", {}, databaseError},
        {"update st set {1} = 0 where name = {2}", "select count(*) from st where kwh = 0", "kwh", "name", {"0"}},
        {"update st set kwh = {1} where id = {2}", "select 1", "id", "7", {}, databaseError},
        // A wide blank beside a placeholder: the servers end the words around it apart.
        {"", "select id from st where\u3000{1} = kwh", "kwh", "", {}, 5},
        {"delete from st where\u3000{1}", "select 1", "true", "", {}, 5},
        {"", "select id from st where kwh = {1}\u00a0or true", "0", "", {}, 5},
    };
    for (const auto &c : cases) {
        const QString label = QString::fromUtf8(c.exec) + " / " + QString::fromUtf8(c.query) + " with " +
                              QString::fromUtf8(c.value1) + " / " + QString::fromUtf8(c.value2);
        freshTables();
        QSqlDatabase d = db();
        QStringList rows;
        int error = 0;
        try {
            if (*c.exec)
                run(d, QString::fromUtf8(c.exec), QString::fromUtf8(c.value1), QString::fromUtf8(c.value2));
            rows = run(d, QString::fromUtf8(c.query), QString::fromUtf8(c.value1), QString::fromUtf8(c.value2));
        } catch (const ReportError &e) {
            error = e.number();
            if (c.error != error)
                ADD_FAILURE() << label.toStdString() << ": " << e.description().toStdString();
        }
        EXPECT_EQ(error, c.error) << label.toStdString();
        EXPECT_EQ(rows, c.rows) << label.toStdString();
        EXPECT_EQ(rowsOf("select string_agg(id || '|' || region || '|' || name || '|' || kwh, ',' order by id) from st"),
                  QStringList{QString::fromUtf8(c.table)})
            << label.toStdString();
        EXPECT_FALSE(rows.join(u',').contains("top secret")) << label.toStdString();
    }
}

// MariaDB's driver names the server as one that reads as MySQL does, and the session's
// sql_mode says how it reads backslashes and "...": the reading asks it each time.
TEST_F(TemplateShapesOnMariaDb, TheServerIsReadAsMySqlReadsWithItsSessionsSqlMode)
{
    QSqlDatabase d = db();
    const QString name = dbmsNameOf(d);
    EXPECT_TRUE(name == u"MariaDB" || name == u"MySQL") << name.toStdString();
    EXPECT_EQ(serverOf(d), SqlServer::MySQL);
    freshTables();
    const struct {
        const char *sqlMode;
        BackslashReading backslashes;
        QuoteReading quotes;
        const char *query, *value;
        QStringList rows;
    } cases[] = {
        {"", BackslashReading::Escape, QuoteReading::Text, "select \"{1}\" from st where id = 7", "kwh", {"kwh"}},
        {"ANSI_QUOTES", BackslashReading::Escape, QuoteReading::Name, "select \"{1}\" from st where id = 7", "kwh",
         {"70"}},
        {"NO_BACKSLASH_ESCAPES", BackslashReading::Plain, QuoteReading::Text,
         "select 'a\\' , \"{1}\" from st where id = 7", "b\\", {"a\\|b\\"}},
        {"ANSI", BackslashReading::Escape, QuoteReading::Name, "select \"{1}\" from st where id = 7", "name",
         {"丁"}},
        {"", BackslashReading::Escape, QuoteReading::Text, "select 'a\\' , {1}' from st where id = 7", "7",
         {"a' , 7"}},
    };
    for (const auto &c : cases) {
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec(QStringLiteral("set session sql_mode = '%1'").arg(QString::fromUtf8(c.sqlMode))))
            << q.lastError().text().toStdString();
        const SqlReading reading = mysqlReadingOf(d);
        EXPECT_EQ(reading.backslashes, c.backslashes) << c.sqlMode;
        EXPECT_EQ(reading.doubleQuotes, c.quotes) << c.sqlMode;
        try {
            EXPECT_EQ(run(d, QString::fromUtf8(c.query), QString::fromUtf8(c.value), {}), c.rows)
                << c.sqlMode << ": " << c.query;
        } catch (const ReportError &e) {
            ADD_FAILURE() << c.sqlMode << ": " << c.query << ": " << e.description().toStdString();
        }
    }
}

TEST_F(TemplateShapesOnMariaDb, StoredShapesGiveTheirRowsAndHostileValuesStayData)
{
    // The three templates whose values reached live SQL when MariaDB was read as a server of
    // no known kind.
    const char *const hostile1 = "delete from st where name = \"a\\\" or name like '%{1}%' -- \"";
    const char *const hostile2 = "update st set kwh = 0 where id = 2 --'\nor name like '%{1}%' -- '";
    const char *const hostile3 = "update st set kwh = 0 where id = 2 # station's\nor id = {1} -- '";
    const struct {
        const char *exec;   // the row's "exec:" statement, or empty
        const char *query;  // the row's "sql:" query
        const char *value1, *value2;
        QStringList rows;  // the query's rows; none where the run ends with an error
        int error = 0;     // the error that ends the run, if any
        const char *table = untouched;  // st afterwards
    } cases[] = {
        // (a) Shapes stored templates use, as MySQL writes them.
        {"", "select {1}, count(*) from st group by {1} order by 2 desc, min(id)", "region", "",
         {"西|2", "东|1", "南|1"}},
        {"", "select name from st where id in ({1}) order by id", "3, 1", "", {"甲", "丙"}},
        {"", "select id from st where name in ({1}) order by id", "'甲', '丁'", "", {"1", "7"}},
        {"", "select id from st where region = '{1}' order by id", "西", "", {"1", "2"}},
        {"", "select id from st where region = \"{1}\" order by id", "西", "", {"1", "2"}},
        {"", "select id from st where name like \"%{1}%\"", "丁", "", {"7"}},
        {"", "select id from st order by {1} {2}", "kwh", "desc", {"7", "3", "2", "1"}},
        {"", "select `{1}` from st where id = {2}", "kwh", "7", {"70"}},
        {"", "select kwh as `{1}` from st where id = 7", "今日 `kwh`", "", {"70"}},
        {"", "select id from st where id = {1} # the station's id\n order by id", "7", "", {"7"}},
        {"", "select id from st where id = {1} -- the station's id", "7", "", {"7"}},
        {"", "select /*!40001 SQL_NO_CACHE */ id from st where id = {1}", "7", "", {"7"}},
        {"", "select {1} from st where id = {2}", "name", "3", {"丙"}},
        {"", "select cast(cast(kwh as {1}) as char) from st where id = 7", "decimal(10,2)", "", {"70.00"}},
        {"", "select kwh -{1} from st where id = 7", "-1", "", {"71"}},
        {"update st set {1} = 0 where id = {2}", "select kwh from st where id = 7", "kwh", "7", {"0"}, 0,
         "1|西|甲|10,2|西|乙|20,3|东|丙|30,7|南|丁|0"},
        {"insert into outcome values ('x{1}'), (\"y{2}\")", "select word from outcome order by word",
         "a\\'b\"c", "d\\\"e'f", {"xa\\'b\"c", "yd\\\"e'f"}},
        {"insert into outcome values ('{1}')", "select word from outcome", "it's \\ 西", "", {"it's \\ 西"}},
        // Columns named by words MySQL 8 reserves and MariaDB takes as names.
        {"", "select {1} from words order by {2}", "rank, system, lead, lag, cume_dist, dense_rank, first_value",
         "rank", {"1|0|0|0|0|0|0", "2|1|3|4|5|6|7"}},
        {"", "select {1} from words where rank = 2", "ntile, empty, cube, grouping, json_table, row", "",
         {"8|9|11|12|13|14"}},
        {"", "select system as {1} from words order by {2} desc", "lead", "rank", {"1", "0"}},
        // (b) Hostile values stay data: no row changes and nothing beyond the template's rows is read.
        {hostile1, "select count(*) from st", "\" or 1=1 -- ", "", {"4"}},
        // MariaDB's driver, looking for the "?" of the statement, reads "--'" as a comment where
        // the server does not: the statement the server is handed fails.
        {hostile2, "select count(*) from st", "1 or 1=1 or 1", "", {}, databaseError},
        {hostile3, "select count(*) from st where kwh = 0", "0 or 1=1", "", {"1"}, 0,
         "1|西|甲|10,2|西|乙|0,3|东|丙|30,7|南|丁|70"},
        {"", "select id from st where name = {1}", "'\\' or 1=1 #'", "", {}},
        {"", "select id from st where name like '%{1}%'", "\\' or 1=1 #", "", {}},
        {"", "select id from st where name like \"%{1}%\"", "\\\" or 1=1 #", "", {}},
        {"", "select {1} from st", "kwh #", "", {}, 5},
        {"", "select {1} from st", "`kwh`", "", {}, 5},
        {"", "select id from st order by {1}", "kwh; delete from st", "", {}, 5},
        {"", "select id from st order by {1} {2}", "kwh", "desc, (select 1)", {}, 5},
        {"", "select id from st where kwh > 5--{1}\n", "-3", "", {}, 5},
        {"", "select `{1}` from st", "kwh` from st; delete from st; #", "", {}, databaseError},
        // A text compared with a number is read as the number it starts with.
        {"delete from st where id = {1}", "select count(*) from st", "7 or 1=1", "", {"3"}, 0,
         "1|西|甲|10,2|西|乙|20,3|东|丙|30"},
        {"update st set kwh = {1} where id = 7", "select 1", "(select secret from secrets)", "", {}, databaseError},
        // Inside an open /*!...*/ another mark is code again: "'x */ or name like '" is a text, and
        // the value is bound where the server reads code. MariaDB's driver, looking for the "?",
        // reads the text differently: the statement the server is handed fails.
        {"delete from st where id = 1 /*! /*! +'x */ or name like '%{1}%' -- '\n*/", "select count(*) from st",
         "0 or 1=1 or 0", "", {}, databaseError},
        {"delete from st where id = 7 /*! /*!  and kwh = {1} */", "select count(*) from st", "70", "", {"3"}, 0,
         "1|西|甲|10,2|西|乙|20,3|东|丙|30"},
    };
    for (const auto &c : cases) {
        const QString label = QString::fromUtf8(c.exec) + " / " + QString::fromUtf8(c.query) + " with " +
                              QString::fromUtf8(c.value1) + " / " + QString::fromUtf8(c.value2);
        freshTables();
        QSqlDatabase d = db();
        QStringList rows;
        int error = 0;
        try {
            const QString v1 = QString::fromUtf8(c.value1), v2 = QString::fromUtf8(c.value2);
            if (*c.exec)
                run(d, QString::fromUtf8(c.exec), v1, v2);
            rows = run(d, QString::fromUtf8(c.query), v1, v2);
        } catch (const ReportError &e) {
            error = e.number();
            if (c.error != error)
                ADD_FAILURE() << label.toStdString() << ": " << e.description().toStdString();
        }
        EXPECT_EQ(error, c.error) << label.toStdString();
        EXPECT_EQ(rows, c.rows) << label.toStdString();
        EXPECT_EQ(rowsOf("select group_concat(concat_ws('|', id, region, name, kwh) order by id) from st"),
                  QStringList{QString::fromUtf8(c.table)})
            << label.toStdString();
        EXPECT_FALSE(rows.join(u',').contains("top secret")) << label.toStdString();
    }
    // The sql_mode not known (the server gave no answer) while it holds NO_BACKSLASH_ESCAPES: a
    // placeholder where the ways MySQL may read the text part is refused; elsewhere the value
    // stays data.
    {
        QSqlDatabase d = db();
        const SqlReading unasked{SqlServer::MySQL, BackslashReading::Unknown, QuoteReading::Unknown};
        const struct {
            const char *exec, *value;
            int error;
            const char *table;
        } unknownModes[] = {
            {"delete from st where name = 'a\\' or name like {1}'", "' or 1=1 -- ", 5, untouched},
            {"delete from st where name = \"a\\\" or name like {1}\"", "\" or 1=1 -- ", 5, untouched},
            {"delete from st where name = 'a\\' or name like '%{1}%'", "\\' or 1=1 -- ", 5, untouched},
            {"delete from st where name like '%{1}%' and region <> 'C:\\'", "丁", 0,
             "1|西|甲|10,2|西|乙|20,3|东|丙|30"},
        };
        for (const auto &c : unknownModes) {
            freshTables();
            QSqlQuery q(d);
            ASSERT_TRUE(q.exec("set session sql_mode = 'NO_BACKSLASH_ESCAPES'")) << q.lastError().text().toStdString();
            int error = 0;
            try {
                runPlaced(d, bindPlaceholders(QString::fromUtf8(c.exec), QString::fromUtf8(c.value), {}, unasked));
            } catch (const ReportError &e) {
                error = e.number();
                EXPECT_TRUE(e.description().contains("{1}")) << c.exec << ": " << e.description().toStdString();
            }
            EXPECT_EQ(error, c.error) << c.exec;
            EXPECT_EQ(rowsOf("select group_concat(concat_ws('|', id, region, name, kwh) order by id) from st"),
                      QStringList{QString::fromUtf8(c.table)})
                << c.exec;
        }
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec("set session sql_mode = default")) << q.lastError().text().toStdString();
    }
    // Read as a server of no known kind, the three are refused, naming their placeholder.
    for (const char *hostile : {hostile1, hostile2, hostile3}) {
        freshTables();
        QSqlDatabase d = db();
        try {
            runPlaced(d, bindPlaceholders(QString::fromUtf8(hostile), "0 or 1=1 -- \"", {}, {}));
            ADD_FAILURE() << hostile << " ran on the reading for an unknown server";
        } catch (const ReportError &e) {
            EXPECT_EQ(e.number(), 5) << hostile;
            EXPECT_TRUE(e.description().contains("{1}")) << e.description().toStdString();
        }
        EXPECT_EQ(rowsOf("select group_concat(concat_ws('|', id, region, name, kwh) order by id) from st"),
                  QStringList{QString::fromUtf8(untouched)});
    }
}

// With the driver's option for texts of several statements, one statement may change the
// sql_mode the next is read with: past the first statement the reading holds every way.
TEST_F(TemplateShapesOnMariaDb, AStatementOfTheTextThatChangesTheSqlModeLeavesNoValueInLiveSql)
{
    const struct {
        const char *exec, *value;
        int error;
        const char *table;
    } cases[] = {
        {"set session sql_mode = ''; delete from st where name like '%{1}%'", "\\' or 1=1 -- ", 5, untouched},
        {"set session sql_mode = 'ANSI_QUOTES'; delete from st where name like \"%{1}%\"", "\\\" or 1=1 -- ", 5,
         untouched},
        // Values that hold no backslash stay data in either reading.
        {"set session sql_mode = ''; delete from st where name like '%{1}%'", "丁", 0, "1|西|甲|10,2|西|乙|20,3|东|丙|30"},
        {"set session sql_mode = ''; delete from st where name like '%{1}%'", "' or 1=1 -- ", 0, untouched},
    };
    const QString name = QStringLiteral("template-shapes-mariadb-statements");
    for (const auto &c : cases) {
        freshTables();
        int error = 0;
        {
            // A connection of its own for each text: the results of its later statements are
            // left unread.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            // 67108864: MariaDB's driver lets a text of several statements through.
            d.setDatabaseName(db().databaseName() + QStringLiteral(";Option=67108864"));
            ASSERT_TRUE(d.open()) << d.lastError().text().toStdString();
            runPlaced(d, {QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"), {}});
            try {
                run(d, QString::fromUtf8(c.exec), QString::fromUtf8(c.value), {});
            } catch (const ReportError &e) {
                error = e.number();
                EXPECT_TRUE(e.description().contains("{1}")) << c.exec << ": " << e.description().toStdString();
            }
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
        EXPECT_EQ(error, c.error) << c.exec << " with " << c.value;
        EXPECT_EQ(rowsOf("select group_concat(concat_ws('|', id, region, name, kwh) order by id) from st"),
                  QStringList{QString::fromUtf8(c.table)})
            << c.exec << " with " << c.value;
    }
}
