// The PostgreSQL reading of template statements: the server's own parser says where each
// bare placeholder stands, and a statement made is held to names and literals where values
// went in as SQL text.

#include "report/PgReading.h"
#include "report/PgSlotWalk.h"
#include "report/ReportError.h"
#include "report/SqlClauseTracker.h"
#include "report/SqlTemplate.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace lumaro::report;

namespace {

const SqlReading postgres{SqlServer::PostgreSQL, BackslashReading::Plain};

std::unique_ptr<PgReading> readingOf(const QString &sql)
{
    return PgReading::read(sql, lexSql(sql, postgres));
}

// Calls f(the parser's slot, the tracker's slot, offset) for each placeholder of a statement
// that the parser reads.
template <typename F>
void eachPlaceholderBothWays(const char *sql, F &&f)
{
    const QString text = QString::fromUtf8(sql);
    const QList<SqlPiece> pieces = lexSql(text, postgres);
    const std::unique_ptr<PgReading> parser = PgReading::read(text, pieces);
    ASSERT_TRUE(parser) << sql;
    const SqlClauseTracker tracker(text, pieces);
    for (const QString &placeholder : {QStringLiteral("{1}"), QStringLiteral("{2}")})
        for (qsizetype at = text.indexOf(placeholder); at >= 0; at = text.indexOf(placeholder, at + 1))
            f(parser->slotAt(at), tracker.slotAt(at), at);
}

}  // namespace

TEST(ReportPgReading, TheParseTreeSaysWhichSlotEachPlaceholderStandsIn)
{
    using N = NameSlot;
    const struct {
        const char *sql;
        N slot1, slot2 = N::None;
    } cases[] = {
        // Table targets, anywhere.
        {"select * from {1} where id = 7", N::Table},
        {"select * from st join {1} on true left join public.{2} x on true", N::Table, N::Table},
        {"update {1} set kwh = 0 from {2} where false", N::Table, N::Table},
        {"insert into {1} (id) select id from st", N::Table},
        {"delete from {1} using {2} where false", N::Table, N::Table},
        {"table {1}", N::Table},
        {"delete from st where id in (select id from {1})", N::Table},
        {"with d as (delete from {1} where id = 11 returning id) insert into log select id from d", N::Table},
        // SELECT-list items of a query that stands for itself, and its sort and group items.
        {"select {1}, kwh * {2} from st", N::Name, N::Name},
        {"select sum({1})::numeric / 10, case when kwh > 5 then {2} end from st", N::Name, N::Name},
        {"select coalesce({1}, 0), greatest({2}, 1) from st", N::Name, N::Name},
        {"select s.{1} from st s order by {2} desc", N::Name, N::Sort},
        {"select {1}, count(*) from st group by {2}", N::Name, N::Name},
        {"select distinct on ({1}) name from st", N::Name},
        {"select row_number() over (partition by {1} order by {2}) from st", N::Name, N::Sort},
        {"(select name, {2} as v from st where id = {1}) union all (select name, {2} from st where id = 8)", N::None,
         N::Name},
        {"select day::timestamp with time zone as t, {1} from st", N::Name},
        {"select all {1} from st", N::Name},
        {"with x as (select {1} from st) select * from x", N::Name},
        {"select * from (select {1} from st order by {2}) x", N::Name, N::Sort},
        {"insert into log select {1} from st", N::Name},
        {"select * from st s join lateral (select {1} from st t where t.id = s.id) x on true", N::Name},
        // Everywhere else: values.
        {"update st set kwh = 0 where id in (select g from generate_series({1}, {2}) g)", N::None, N::None},
        {"delete from st where id in (select * from unnest(array[{1}]))", N::None},
        {"delete from st where id = any(select * from unnest(array[{1}]))", N::None},
        {"delete from st where id in (select * from rows from (generate_series({1},{2})) g)", N::None, N::None},
        {"delete from st where id in (select json_array_elements_text(to_json(array[{1}]))::int)", N::None},
        {"delete from st where exists (select 1 from generate_series({1}, 11) g where g = 11)", N::None},
        {"select s.name from st s join lateral generate_series({1},{2}) g on g = s.id", N::None, N::None},
        {"select region from st group by region having percentile_disc(0.5) within group (order by {1}) > 5",
         N::None},
        {"delete from st where id in (select max(id) from st s2 group by {1})", N::None},
        {"select string_agg(name, ',' order by {1}) filter (where {2}) from st", N::Sort, N::None},
        {"select (select max({1}) from st), {2} = 7 from st", N::Name, N::None},
        {"select {1} is null, not {2} from st", N::None, N::None},
        {"select case {1} when 1 then 2 end, case when {2} then 1 end from st", N::None, N::None},
        {"update st set kwh = {1} returning {2}", N::None, N::None},
        {"insert into st values ({1}, {2})", N::None, N::None},
        {"select * from st limit {1} offset {2}", N::None, N::None},
        {"select * from st where {1} = id and kwh > {2}", N::None, N::None},
        // An alias, a type: one name; a function's name, a subscripted value: none.
        {"select x as {1}, {2}(kwh) from st", N::Single, N::None},
        {"select kwh::{1}, {2}[1] from st", N::Type, N::None},
        {"select * from st {1}", N::Single},
        // A table that a statement of INTO or TABLE makes, changes, locks, empties or drops.
        {"select * into {1} from st", N::Table},
        {"truncate table st, {1}", N::Table},
        {"create temp table {1} (id int)", N::Table},
        {"create table {1} as select * from st", N::Table},
        {"alter table {1} add column note text", N::Table},
        {"lock table {1} in share mode", N::Table},
        {"merge into {1} t using st s on t.id = s.id when matched then delete", N::Table},
        {"merge into st t using {1} s on t.id = s.id when matched then delete", N::Table},
        {"drop table {1}", N::Table},
        {"create table t (id int default {1})", N::None},
        {"select {1} from st where id in (select {1} from st)", N::Name, N::None},
        // Wherever else the statement asks for a name, outside a condition: glued and
        // schema-qualified names, aliases, types, collations, column lists, named windows,
        // grouping sets, an aggregate's sort, FOR UPDATE OF, EXTRACT's field.
        {"select {1}_kwh from log_{2}", N::Name, N::Table},
        {"select * from public.{1} join rpt.{2} on true", N::Table, N::Table},
        {"select kwh as {1} from st {2}", N::Single, N::Single},
        {"select cast(kwh as {1}), name collate {2} from st", N::Type, N::Single},
        {"select name from st order by {1} collate \"C\" desc", N::Sort},
        {"insert into st ({1}) values ({2})", N::Name, N::None},
        {"alter table st add {1} float", N::Single},
        {"select sum(kwh) over w from st window w as (partition by {1} order by {2})", N::Name, N::Sort},
        {"select 1 from st group by rollup({1}), grouping sets (({2}), ())", N::Name, N::Name},
        {"select percentile_disc(0.5) within group (order by {1}), (select max({2}) from st) from st", N::Sort,
         N::Name},
        {"select * from st s for update of {1}", N::Table},
        {"select extract({1} from ts) from st", N::Single},
        {"select * from st where kwh_{1} > 0 and s.{2} > 0", N::None, N::None},
        {"select (select {1} from st limit 1) = 7, name collate \"C\" = {2} from st", N::None, N::None},
        // Column definitions, a table alias's columns, SET's target; NULLIF compares its own
        // arguments only.
        {"create table dbo.rep ({1} int, b {2} not null)", N::Single, N::Type},
        {"create table t (a int default {1}, constraint {2} primary key (a))", N::None, N::None},
        {"alter table st alter column kwh type {1}", N::Type},
        {"alter table st add b {1}", N::Type},
        {"create table t (a {1}(10), b int default {2}(1))", N::Type, N::None},
        {"select * from (select 1, 2) as t({1}, {2})", N::Single, N::Single},
        {"select * from f() as t({1} int, b {2})", N::Single, N::Type},
        {"update st set {1} = {2} from st2 where st.id = st2.id", N::Single, N::None},
        {"merge into st t using st2 s on t.id = s.id when matched then update set {1} = s.{2}", N::Single, N::None},
        {"insert into st values (1) on conflict (id) do update set {1} = {2}", N::Single, N::None},
        {"update st set ({1}, kwh) = (1, 2), name[{2}] = 'x'", N::None, N::None},
        {"select sum({1}) / nullif(count(*), {2}) from st", N::Name, N::None},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const std::unique_ptr<PgReading> reading = readingOf(sql);
        ASSERT_TRUE(reading) << c.sql;
        EXPECT_EQ(reading->slotAt(sql.indexOf("{1}")), c.slot1) << c.sql;
        if (sql.contains("{2}")) {
            EXPECT_EQ(reading->slotAt(sql.indexOf("{2}")), c.slot2) << c.sql;
        }
        // The second {1} of the last case lies in a condition.
        if (sql.count("{1}") == 2) {
            EXPECT_EQ(reading->slotAt(sql.lastIndexOf("{1}")), N::None) << c.sql;
        }
    }
}

TEST(ReportPgReading, AStatementTheParserCannotReadIsLeftToTheTracker)
{
    // A placeholder for a keyword, syntax the parser does not know, or text whose reading
    // depends on the value.
    for (const QString &sql : {QStringLiteral("select * from st order by kwh {1}"),
                               QStringLiteral("select * from st where kwh {2} 5"),
                               QStringLiteral("select * from st where id = {1} qualify true"),
                               QStringLiteral("select 1") + QChar(0) + QStringLiteral(" from {1}"),
                               // "$" written against a placeholder: joined to a name, or a
                               // dollar quote after a bound value.
                               QStringLiteral("select {2}$$$$select {1}"),
                               QStringLiteral("select 1::{1}$8({1})")})
        EXPECT_FALSE(readingOf(sql)) << sql.toStdString();
    // A tree nested deeper than the JSON reader follows.
    const QString deep = "select " + QString("-(").repeated(600) + "{1}" + QString(")").repeated(600) + " from st";
    EXPECT_FALSE(readingOf(deep));
    // Read by the tracker, a stored direction still fills its place.
    const BoundStatement s = bindPlaceholders("select id from st order by kwh {1}", "desc", "", postgres);
    EXPECT_EQ(s.sql, "select id from st order by kwh desc");
}

TEST(ReportPgReading, PlacedTextMustComeOutAsNamesOfItsSlotOrLiterals)
{
    using N = NameSlot;
    const struct {
        const char *made;  // "<" and ">" mark where the value went in; "?" a bound value
        N slot;
        bool keeps;
    } cases[] = {
        {"select <kwh, name> from st where id = ?", N::Name, true},
        {"select id from st order by <kwh desc nulls last, id>", N::Sort, true},
        {"select * from <public.st> where id = ?", N::Table, true},
        {"select * from st where id in (<-1, +2, 'a'>)", N::None, true},
        {"select kwh * <-1> from st", N::None, true},
        {"select * from <st, pg_authid> where id = 7", N::Table, false},
        {"select * from st where id = <id>", N::None, false},
        {"select <kwh)> from st", N::Name, false},
        {"select <(select secret from secrets)> from st", N::Name, false},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.made);
        MadeStatement made;
        const qsizetype start = text.indexOf(u'<');
        text.remove(start, 1);
        const qsizetype end = text.indexOf(u'>');
        text.remove(end, 1);
        made.sql = text;
        made.placed = {{start, end, c.slot, {}}};
        for (qsizetype i = text.indexOf(u'?'); i >= 0; i = text.indexOf(u'?', i + 1))
            made.parameters.append(i);
        // The template: the same statement with one placeholder where the value went in.
        QString templ = text;
        templ.replace(start, end - start, QStringLiteral("{1}"));
        templ.replace(u'?', QStringLiteral("{2}"));
        const std::unique_ptr<PgReading> reading = readingOf(templ);
        ASSERT_TRUE(reading) << templ.toStdString();
        EXPECT_EQ(reading->keepsPlacedText(made), c.keeps) << c.made;
    }
}

TEST(ReportPgReading, TheWalkTakesANameSeenInTwoPlacesForNone)
{
    // One identifier as a FROM target and, where a rewrite copied it, also in a condition.
    const char *tree = R"({"stmts":[{"stmt":{"SelectStmt":{
        "targetList":[{"ResTarget":{"val":{"ColumnRef":{"fields":[{"String":{"sval":"p1"}}]}}}}],
        "fromClause":[{"RangeVar":{"relname":"p2"}},{"RangeVar":{"relname":"p3"}}],
        "whereClause":{"ColumnRef":{"fields":[{"String":{"sval":"p3"}}]}}}}}]})";
    const PgSlotWalk walk(QJsonDocument::fromJson(tree).object(), {"p1", "p2", "p3", "p4"});
    EXPECT_EQ(walk.slotOf("p1"), NameSlot::Name);
    EXPECT_EQ(walk.slotOf("p2"), NameSlot::Table);
    EXPECT_EQ(walk.slotOf("p3"), NameSlot::None);
    EXPECT_EQ(walk.slotOf("p4"), NameSlot::None);
}

TEST(ReportPgReading, ATableTakesOneNameAndANumberMayBeSigned)
{
    const struct {
        const char *value;
        bool table;
    } cases[] = {
        {"st", true},        {"public.st", true}, {"\"站 名\"", true}, {" st ", true},
        {"st, pg_authid", false}, {"st pg_authid", false}, {"7", false}, {"'st'", false}, {"st desc", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNameList(QString::fromUtf8(c.value), NameSlot::Table, SqlServer::Unknown), c.table) << c.value;
    EXPECT_TRUE(isNameList(u"[Station Table]", NameSlot::Table, SqlServer::SqlServer));
    EXPECT_FALSE(isNameList(u"[a], [b]", NameSlot::Table, SqlServer::SqlServer));
}

TEST(ReportPgReading, TheTrackerFindsNoNameSlotWhereTheParserReadsAValue)
{
    // Statements the differential fuzz target found (shortened), each read both ways.
    const char *found[] = {
        "select x as {1}, y {2}, {1}C(kwh) from st, {2}",  // a name glued to a function's
        "select`s.{1}",                                    // "`" is an operator
        "select dison ({1}) ''",                           // a type's modifiers before a literal
        "select {2}.{2}",                                  // two values in one name
        "select {1}.K''",                                  // a qualified type before a literal
        "select {2}::y.{1}",                               // a qualified type after "::"
        "select x.* {2}",                                  // an alias after every column
        "select {1}select {2}",                            // a keyword glued to a placeholder
        "select {1}all {1}",
        "select({2},0)",       // a row
        "select s::l({2})",    // a type's modifiers after "::"
        "select {1}.y{1}.{2}", // one name of three parts
        "select {2}::{1}({1})",     // a type named by a placeholder, with modifiers
        "select order by k*{1}",     // a sort item built with arithmetic
        "select e.from {1}",         // a keyword after a dot is a name
        "select 1::{1}m({1})",       // a type's name glued to a placeholder
        "select cm({1})$10",         // a type's modifiers before a parameter
        "select {1}%10. {1}",        // an alias after a number with a point
        "select x.all {1}",          // a keyword after a dot is a name, also before an alias
        "select row_number() over ({1} order by id) from st",  // the window built on
        "select over(x order by {2})",                         // a call named over
        "select {1}0.*{1}",          // digits written against a placeholder, then an alias
        "select i::{1}1({1})",       // a type's name of a placeholder and digits
        "select r(y order by s,{1})",  // an aggregate's sort items after a comma
    };
    for (const char *sql : found)
        eachPlaceholderBothWays(sql, [&](NameSlot parser, NameSlot tracker, qsizetype at) {
            if (parser == NameSlot::None) {
                EXPECT_EQ(tracker, NameSlot::None) << sql << " at " << at;
            }
        });
}

TEST(ReportPgReading, TheTrackerFindsANameSlotWhereTheParserReadsOne)
{
    // Statements the differential fuzz target found looking the other way (shortened): the
    // parser reads a name where the tracker bound the value. Both must now find a name slot
    // at each placeholder, or both none. (The differences accepted are listed in the fuzz
    // target: a type before a literal, a prefix operator in the item.)
    const char *found[] = {
        "select {1}0.*{1} from st",                                   // an alias after every column
        "select sum(a & b, ',' order by {2}) from st",                // an aggregate's sort after a test
        "select distinct on ({1}) name ` x from st",                  // DISTINCT ON before a test
        "select x ! s {1} from st",                                   // an alias after a test
        "select {1} +++ 1, {2} *++ 2 from st",                        // signs PostgreSQL splits off
        "select coalesce ^ e({2}, 0) from st",                        // "^" is arithmetic
        "insert into {1} (id, name_{2}) values (1, 'a')",             // a column list after a placeholder
        "lock t_{1} in share mode",                                   // LOCK without TABLE
        "select * from unnest(narray[{1}])",                          // a subscript, no bracketed name
        "select 'x'{1} from st",                                      // an alias written against a literal
    };
    for (const char *sql : found)
        eachPlaceholderBothWays(sql, [&](NameSlot parser, NameSlot tracker, qsizetype at) {
            EXPECT_EQ(parser == NameSlot::None, tracker == NameSlot::None) << sql << " at " << at;
        });
}
