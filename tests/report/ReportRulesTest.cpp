#include "report/CommandLine.h"
#include "report/ConnectionString.h"
#include "report/FrmMain.h"
#include "report/RangeCoord.h"
#include "report/SqlClauseTracker.h"
#include "report/SqlClauseTracker.h"
#include "report/ReportError.h"
#include "report/SqlTemplate.h"
#include "report/TemplatePath.h"

#include <gtest/gtest.h>
#include <utility>

using namespace lumaro::report;

TEST(ReportCommandLine, FieldsAreSplitAtTheSeparatorExactly)
{
    const QString line = QString::fromUtf8("WyrShowReportBBB\\'\\Sales.xls\\'\\7\\'\\srv,1433\\'\\sa\\'\\ \\'\\db\\'\\/pics\\'\\北京");
    const QStringList expected = {"WyrShowReportBBB", "Sales.xls", "7", "srv,1433", "sa", " ", "db", "/pics",
                                  QString::fromUtf8("北京")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(GetCmdField(line, i), expected.at(i)) << i;
    EXPECT_EQ(GetCmdField(line, 9), "");
    EXPECT_EQ(GetCmdField(line, -1), "");
    EXPECT_EQ(GetCmdField("", 0), "");
    EXPECT_EQ(GetCmdField("a\\'\\\\'\\b", 1), "");  // an empty field between two separators
    EXPECT_EQ(GetCmdField("a\\'\\\\'\\b", 2), "b");
    EXPECT_EQ(GetCmdField("a\\'b\\'\\c", 1), "c");  // \'b is no separator
    EXPECT_EQ(commandLineText({"WyrShowReportBBB\\'\\a", "b\\'\\c"}), "WyrShowReportBBB\\'\\a b\\'\\c");
}

TEST(ReportCommandLine, ModesAreTheWordsAtTheStart)
{
    const struct {
        const char *line;
        Mode mode;
    } cases[] = {{"WyrShowReportBBB\\'\\x", Mode::Report}, {"WyrShowReportBBBx", Mode::Report},
                 {"WyrShowReport", Mode::ShowReport},     {"WyrShowReportBB\\'\\x", Mode::ShowReport},
                 {"wyrshowreportBBB", Mode::None},        {" WyrShowReportBBB", Mode::None},
                 {"", Mode::None}};
    for (const auto &c : cases)
        EXPECT_EQ(modeOf(QString::fromUtf8(c.line)), c.mode) << c.line;
    EXPECT_EQ(booleanOf("TRUE"), true);
    EXPECT_EQ(booleanOf("false"), false);
    EXPECT_EQ(booleanOf("-1"), true);
    EXPECT_EQ(booleanOf("0"), false);
    EXPECT_EQ(booleanOf(""), std::nullopt);
    EXPECT_EQ(booleanOf("yes"), std::nullopt);
}

TEST(ReportRanges, PartsOfAnA1Range)
{
    const struct {
        const char *range;
        int c1, r1, c2, r2;
    } cases[] = {
        {"B5:G20", 2, 5, 7, 20},  {"AA3:AB9", 27, 3, 28, 9}, {"BA3:BA9", 53, 3, 53, 9}, {"Z1:A2", 26, 1, 1, 2},
        {"b5:g20", 0, 0, 0, 0},   {"$B$5:$G$20", 0, 0, 0, 0}, {"B5", 0, 0, 0, 0},       {"", 0, 0, 0, 0},
        {"ABC5:D6", 28, 0, 4, 6}, {"B 5:G2 0", 2, 5, 7, 20},  {"B2.5:C3.5", 2, 2, 3, 4}, {"5:9", 0, 5, 0, 9},
    };
    for (const auto &c : cases) {
        const QString t = QString::fromUtf8(c.range);
        EXPECT_EQ(GetRangeCoord(t, 1), c.c1) << c.range;
        EXPECT_EQ(GetRangeCoord(t, 2), c.r1) << c.range;
        EXPECT_EQ(GetRangeCoord(t, 3), c.c2) << c.range;
        EXPECT_EQ(GetRangeCoord(t, 4), c.r2) << c.range;
    }
}

TEST(ReportSql, TheLexerFindsCommentsLiteralsAndNamesAsTheServersDo)
{
    using K = SqlPieceKind;
    using R = BackslashReading;
    using S = SqlServer;
    using Q = QuoteReading;
    const SqlReading plain{S::Unknown, R::Plain}, escape{S::Unknown, R::Escape}, my{S::MySQL, R::Escape, Q::Text};
    const struct {
        const char *sql;
        QList<K> kinds;
        QStringList texts;
        SqlReading reading = {};
    } cases[] = {
        {"a 'it''s' b", {K::Code, K::Literal, K::Code}, {"a ", "'it''s'", " b"}},
        {"E'\\'' x", {K::EscapeLiteral, K::Code}, {"E'\\''", " x"}},
        {"e'a''b\\\\' x", {K::EscapeLiteral, K::Code}, {"e'a''b\\\\'", " x"}},
        {"NAME'x'", {K::Code, K::Literal}, {"NAME", "'x'"}},  // E at a word's end is no prefix
        {"$$it's$$ $t1$a$$b$t1$", {K::DollarLiteral, K::Code, K::DollarLiteral}, {"$$it's$$", " ", "$t1$a$$b$t1$"}},
        {"$1 a$b$ x", {K::Code}, {"$1 a$b$ x"}},  // a parameter and a name, no literal
        {"\"a\"\"b\" [c]]d] e", {K::QuotedName, K::Code, K::BracketName, K::Code}, {"\"a\"\"b\"", " ", "[c]]d]", " e"}},
        {"x -- it's\ny", {K::Code, K::LineComment, K::Code}, {"x ", "-- it's", "\ny"}},
        {"/* a /* it's */ b */c", {K::BlockComment, K::Code}, {"/* a /* it's */ b */", "c"}},
        {"'open", {K::Literal}, {"'open"}},
        {"/* open", {K::BlockComment}, {"/* open"}},
        // PostgreSQL ends a line comment at a lone carriage return too.
        {"x -- a\r{1} y\nz", {K::Code, K::LineComment, K::Code}, {"x ", "-- a", "\r{1} y\nz"}},
        // Dollar tags: every character above 0x7F is a tag letter, a digit only after the first.
        {"$€$it's$€$ $é1$a$é1$", {K::DollarLiteral, K::Code, K::DollarLiteral}, {"$€$it's$€$", " ", "$é1$a$é1$"}},
        {"$1$ x", {K::Code}, {"$1$ x"}},
        // "[" opens SQL Server's bracketed name, where PostgreSQL reads an array.
        {"ARRAY['{1}'] x", {K::Code, K::BracketName, K::Code}, {"ARRAY", "['{1}']", " x"}},
        // A backslash in an ordinary literal, as the server reads it.
        {"'a\\'b' x", {K::Literal, K::Code, K::Literal}, {"'a\\'", "b", "' x"}, plain},
        {"'a\\'b' x", {K::Literal, K::Code}, {"'a\\'b'", " x"}, escape},
        // U&'...': a backslash takes no quote apart; on SQL Server an ordinary literal after "U&".
        {"U&'a\\' x", {K::UnicodeLiteral, K::Code}, {"U&'a\\'", " x"}},
        {"U&'a\\' x", {K::Code, K::Literal, K::Code}, {"U&", "'a\\'", " x"}, {S::SqlServer}},
        {"xU&'a'", {K::Code, K::Literal}, {"xU&", "'a'"}},
        // A placeholder stands for a word glued to the letter: no E or U& literal opens there.
        {"{1}u&'a' & {2}", {K::Code, K::Literal, K::Code}, {"{1}u&", "'a'", " & {2}"}},
        {"{2}e'\\' or 1 --'", {K::Code, K::Literal, K::Code, K::LineComment}, {"{2}e", "'\\'", " or 1 ", "--'"}, plain},
        {"{1} e'\\'' x", {K::Code, K::EscapeLiteral, K::Code}, {"{1} ", "e'\\''", " x"}},
        // Each server's own reading: SQL Server has bracketed names and no dollar or E literals,
        // PostgreSQL reads "[" as code.
        {"[it's] $$a$$ E'\\' x", {K::BracketName, K::Code, K::Literal, K::Code},
         {"[it's]", " $$a$$ E", "'\\'", " x"}, {S::SqlServer}},
        {"a[1] $$it's$$", {K::Code, K::DollarLiteral}, {"a[1] ", "$$it's$$"}, {S::PostgreSQL, R::Plain}},
        // MySQL: "#" to the line's end; "--" a comment only before a blank or control character
        // (or the end); comments do not nest; a backslash escapes in '...' and "...", a text
        // unless ANSI_QUOTES; `...` a name; no bracketed names, dollar or E literals.
        {"a # it's\n'b' -- c'\r\nd --'x'", {K::Code, K::LineComment, K::Code, K::Literal, K::Code, K::LineComment,
                                                K::Code, K::Literal},
         {"a ", "# it's", "\n", "'b'", " ", "-- c'\r", "\nd --", "'x'"}, my},
        {"x--", {K::Code, K::LineComment}, {"x", "--"}, my},
        {"x--\ty", {K::Code, K::LineComment}, {"x", "--\ty"}, my},
        {"/* a /* b */ c */", {K::BlockComment, K::Code}, {"/* a /* b */", " c */"}, my},
        {"'a\\'b' \"c\\\"d\"\"\" `e``f` [g] $$h$$ E'i'",
         {K::Literal, K::Code, K::Literal, K::Code, K::BackquoteName, K::Code, K::Literal},
         {"'a\\'b'", " ", "\"c\\\"d\"\"\"", " ", "`e``f`", " [g] $$h$$ E", "'i'"}, my},
        {"'a\\'b' \"c\\\" d", {K::Literal, K::Code, K::Literal}, {"'a\\'", "b", "' \"c\\\" d"},
         {S::MySQL, R::Plain, Q::Name}},
        {"\"c\\\" d\"", {K::QuotedName, K::Code, K::QuotedName}, {"\"c\\\"", " d", "\""},
         {S::MySQL, R::Escape, Q::Name}},
        // /*!...*/ and /*M!...*/ are code between their marks; a "*/" inside a text ends nothing.
        {"select /*!40001 SQL_NO_CACHE '*/' */ 1 /*M!100100 ,2*/",
         {K::Code, K::BlockComment, K::Code, K::Literal, K::Code, K::BlockComment, K::Code, K::BlockComment, K::Code,
          K::BlockComment},
         {"select ", "/*!40001", " SQL_NO_CACHE ", "'*/'", " ", "*/", " 1 ", "/*M!100100", " ,2", "*/"}, my},
        // Inside an open one another mark is a mark again, and the first "*/" ends the code.
        {"1 /*! /*! +'x */ or '%{1}%' -- '\n*/",
         {K::Code, K::BlockComment, K::Code, K::BlockComment, K::Code, K::Literal, K::Code, K::Literal, K::Code,
          K::BlockComment},
         {"1 ", "/*!", " ", "/*!", " +", "'x */ or '", "%{1}%", "' -- '", "\n", "*/"}, my},
        {"/*M!100100 /*!50000 a */ b */", {K::BlockComment, K::Code, K::BlockComment, K::Code, K::BlockComment, K::Code},
         {"/*M!100100", " ", "/*!50000", " a ", "*/", " b */"}, my},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const QList<SqlPiece> pieces = lexSql(sql, c.reading);
        QList<K> kinds;
        QStringList texts;
        for (const SqlPiece &p : pieces) {
            kinds << p.kind;
            texts << sql.mid(p.start, p.length);
        }
        EXPECT_EQ(texts, c.texts) << c.sql;
        EXPECT_EQ(kinds, c.kinds) << c.sql;
    }
}

TEST(ReportSql, PlaceholdersTakePlainListsAsTextAndKeepEveryOtherValueData)
{
    using R = BackslashReading;
    using S = SqlServer;
    const SqlReading plain{S::Unknown, R::Plain}, escape{S::Unknown, R::Escape};
    const QString hostile = "x' OR '1'='1";
    const QString drop = "1; DROP TABLE T";
    const QString unionSelect = "0 union select secret, 1 from secrets";
    const QString backslashed = "\\' union select secret from secrets --";
    const struct {
        QString sql, v1, v2;
        QString bound;
        QVariantList params;
        SqlReading reading = {};
    } cases[] = {
        // What stored templates pass: plain lists go in as SQL text.
        {"select * from T where id={1}", "7", "", "select * from T where id=7", {}},
        {"select * from T where id in ({1})", "9,8", "", "select * from T where id in (9,8)", {}},
        {"select * from T where code in ({1})", "'A', 'B''s'", "", "select * from T where code in ('A', 'B''s')", {}},
        {"select top {1} * from T", "5", "", "select top 5 * from T", {}},
        {"select * from T limit {1}", "5", "", "select * from T limit 5", {}},
        {"select * from {1}", "dbo.stations", "", "select * from dbo.stations", {}},
        {"select * from {1} where id = {2} order by {2}", "stations", "2", "select * from stations where id = 2 order by 2",
         {}},
        {"select * from T join {1} on T.id = S.id having count(*) > 0", "S", "",
         "select * from T join S on T.id = S.id having count(*) > 0", {}},
        {"select * from T order by {2}", "", "id desc, name ASC", "select * from T order by id desc, name ASC", {}},
        {"select * from T where id > 0 order by {1}", "region ASC", "", "select * from T where id > 0 order by region ASC",
         {}},
        {"select {1}, count({2}) from T group by {1}", "region", "id",
         "select region, count(id) from T group by region", {}},
        {"select * from {1}", QString::fromUtf8("站点_2024"), "", QString::fromUtf8("select * from 站点_2024"), {}},
        {"select * from T where a='{2}' and b={1} and c={2}", "1.5", "q", "select * from T where a=? and b=1.5 and c=?",
         {"q", "q"}},
        {"select * from T where n between {1} and {2}", "1", "'z'", "select * from T where n between 1 and 'z'", {}},
        {"select * from T where name like {1}", "'%a%'", "", "select * from T where name like '%a%'", {}},
        // A name where a value is compared is bound: it would compare a column with itself.
        {"update st set kwh = 0 where id = {1}", "id", "", "update st set kwh = 0 where id = ?", {"id"}},
        {"select * from T where {1} = id", "id", "", "select * from T where ? = id", {"id"}},
        {"select * from T where id<>{1} or id!={2}", "id", "id desc", "select * from T where id<>? or id!=?",
         {"id", "id desc"}},
        {"select * from T where id <= {1} and id >= {2}", "id", "id", "select * from T where id <= ? and id >= ?",
         {"id", "id"}},
        {"select * from T where name LIKE {1}", "name", "", "select * from T where name LIKE ?", {"name"}},
        {"select * from T where id between {1} and {2}", "1", "id", "select * from T where id between 1 and ?", {"id"}},
        {"select * from T where id in ({1})", "1, id", "", "select * from T where id in (?)", {"1, id"}},
        {"select * from T where id = any({1})", "ids", "", "select * from T where id = any(?)", {"ids"}},
        {"select * from T where coalesce({1}, 0) = id", "id", "", "select * from T where coalesce(?, 0) = id", {"id"}},
        {"select * from T where {1}", "true", "", "select * from T where ?", {"true"}},
        {"select * from T where id = /* c */ {1}", "id", "", "select * from T where id = /* c */ ?", {"id"}},
        // Anything else is bound as one value, a number as a number.
        {"select * from T where id={1}", drop, "", "select * from T where id=?", {drop}},
        {"select * from T where id={1}", unionSelect, "", "select * from T where id=?", {unionSelect}},
        {"select * from T where id={1}", "-5", "", "select * from T where id= -5", {}},
        {"select kwh -{1}, kwh*{2} from T", "-1", "+2", "select kwh - -1, kwh* +2 from T", {}},
        {"select kwh - {1} from T", "-1", "", "select kwh - -1 from T", {}},
        {"select * from T where id in ({1})", "1) or (1=1", "", "select * from T where id in (?)", {"1) or (1=1"}},
        {"select * from T where n={1}", "a -- x", "", "select * from T where n=?", {"a -- x"}},
        {"select * from T where n={1}", "a /* x", "", "select * from T where n=?", {"a /* x"}},
        {"select * from T where n={1}", "'a", "", "select * from T where n=?", {"'a"}},
        {"select * from T where n={1}", "'a\\'", "", "select * from T where n=?", {"'a\\'"}},
        {"select * from T where n={1}", "a+b", "", "select * from T where n=?", {"a+b"}},
        {"select * from T where n={1}", "", "", "select * from T where n=?", {""}},
        {"select * from T where n = {1}", "{2}", "boom", "select * from T where n = ?", {"{2}"}},  // never searched again
        // A comment keeps its placeholder as written; its apostrophe opens no literal.
        {"/* it's the station row */ select * from T where id = {1}", unionSelect, "",
         "/* it's the station row */ select * from T where id = ?", {unionSelect}},
        {"select 1 -- {1}\nwhere x={2}", "a", "7", "select 1 -- {1}\nwhere x=7", {}},
        // A lone carriage return ends PostgreSQL's comment: the literal after it holds the value.
        {"select 1 -- c\r, '\n{1} '", "'; delete from T; --'", "", "select 1 -- c\r, '\n''; delete from T; --'' '", {},
         {S::PostgreSQL, R::Plain}},
        // Inside a literal the value is escaped for the literal's kind.
        {"select * from T where name='{1}'", hostile, "", "select * from T where name=?", {hostile}},
        {"select * from T where name like 'A{1}%'", hostile, "", "select * from T where name like 'Ax'' OR ''1''=''1%'", {}},
        {"select '{1}''s', 'it''s {1}'", "v", "", "select 'v''s', 'it''s v'", {}},
        {"select N'{1}'", "a'b", "", "select N'a''b'", {}},
        {"select * from T where region like '%{1}%'", QString::fromUtf8("西"), "",
         QString::fromUtf8("select * from T where region like '%西%'"), {}},
        {"select * from T where n like E'%{2}%'", "", "\\' union select secret --",
         "select * from T where n like E'%\\\\'' union select secret --%'", {}},
        // A backslash in an ordinary literal goes as the server reads it.
        {"select * from T where n like '%{2}%'", "", backslashed,
         "select * from T where n like '%\\'' union select secret from secrets --%'", {}, plain},
        {"select * from T where n like '%{2}%'", "", backslashed,
         "select * from T where n like '%\\\\'' union select secret from secrets --%'", {}, escape},
        {"select * from T where path like '{1}%'", "C:\\data", "", "select * from T where path like 'C:\\\\data%'", {},
         escape},
        {"select 'a\\' , {1}'", "x'y", "", "select 'a\\' , x''y'", {}, escape},
        {"select $q$ {1} $q$", "it's", "", "select $q$ it's $q$", {}, {S::PostgreSQL, R::Plain}},
        {QString::fromUtf8("select $€${1}$€$"), QString::fromUtf8("it's 西"), "",
         QString::fromUtf8("select $€$it's 西$€$"), {}, {S::PostgreSQL, R::Plain}},
        {"select \"{1}\"", "a\"b", "", "select \"a\"\"b\"", {}},
        {"select [{1}]", "Station Name", "", "select [Station Name]", {}},
        {"select name, ARRAY['{1}'] from st", QString::fromUtf8("西 北_2"), "",
         QString::fromUtf8("select name, ARRAY['西 北_2'] from st"), {}},
        {"select [a]] b] from T where id = {1}", "7", "", "select [a]] b] from T where id = 7", {}},
        {"select 'open {1}", "a'b", "", "select 'open a''b", {}},
        {"update T set x=1", "", "", "update T set x=1", {}},
        // A name list fills a name slot; where a value is compared a name is bound.
        {"select * from T order by {1}", QString::fromUtf8("\"站 名\" desc, id nulls first"), "",
         QString::fromUtf8("select * from T order by \"站 名\" desc, id nulls first"), {}},
        {"select * from T where id in (select id from {1})", "st", "", "select * from T where id in (select id from st)",
         {}},
        {"select * from T where id in (select {1} from st)", "id", "", "select * from T where id in (select ? from st)",
         {"id"}},
        {"select {1} + '元' from T", "price", "", QString::fromUtf8("select price + '元' from T"), {}},
        // Only blanks and tabs stand around an item: what is checked is what goes in.
        {"select * from T where id = {1}", QString::fromUtf8("7\u3000"), "", "select * from T where id = ?", {7}},
        {"select * from T where id = {1}", "7\v", "", "select * from T where id = ?", {7}},
        {"select * from T where id in ({1})", "1,\t2 ", "", "select * from T where id in (1,\t2 )", {}},
        // A value in U&'...' is text of that literal: its quotes and escape characters doubled.
        {"select U&'{1}'", "a'b\\0041", "", "select U&'a''b\\\\0041'", {}, {S::PostgreSQL, R::Plain}},
        {"select U&'x{1}' UESCAPE '!'", "!0041\\", "", "select U&'x!!0041\\' UESCAPE '!'", {}, {S::PostgreSQL, R::Plain}},
        {"select U&'{1}'", "a'b", "", "select U&'a''b'", {}},
        // On SQL Server [...] is a name and nothing else: a value in it has its "]" doubled.
        {"select [Owner's Name] from T where id = {1}", "7", "", "select [Owner's Name] from T where id = 7", {},
         {S::SqlServer}},
        {"select [{1}] from T where n = '{2}'", "a]; drop table T; --", "x\\",
         "select [a]]; drop table T; --] from T where n = ?", {"x\\"}, {S::SqlServer}},
        // After $$, which SQL Server reads as no literal, a name is an alias.
        {"select $$ {1} $$, E'{2}'", "a", "b\\'", "select $$ a $$, E'b\\'''", {}, {S::SqlServer}},
        {"select {1} from T order by {2}", "[Owner's Name]", "[a]]b] desc",
         "select [Owner's Name] from T order by [a]]b] desc", {}, {S::SqlServer}},
        // On PostgreSQL "[" is code: what stands in it is read as any other code.
        {"select name, ARRAY['x{1}'] from st", "'||(select secret from secrets)||'", "",
         "select name, ARRAY['x''||(select secret from secrets)||'''] from st", {}, {S::PostgreSQL, R::Plain}},
        {"select * from T where id = any(ARRAY[{1}])", "id", "", "select * from T where id = any(ARRAY[?])", {"id"},
         {S::PostgreSQL, R::Plain}},
        {"select kwh[{1}] from T", "2", "", "select kwh[2] from T", {}, {S::PostgreSQL, R::Plain}},
        // A name glued to the template's text is no item: it is bound, and the text around it
        // is read as written.
        {"select {1}$a$ {2} $a$", "x", "", "select ?$a$  $a$", {"x"}, {S::PostgreSQL, R::Plain}},
    };
    for (const auto &c : cases) {
        BoundStatement s;
        try {
            s = bindPlaceholders(c.sql, c.v1, c.v2, c.reading);
        } catch (const ReportError &e) {
            ADD_FAILURE() << c.sql.toStdString() << " with " << c.v1.toStdString() << " / " << c.v2.toStdString()
                          << ": " << e.description().toStdString();
            continue;
        }
        EXPECT_EQ(s.sql, c.bound) << c.sql.toStdString() << " with " << c.v1.toStdString() << c.v2.toStdString();
        EXPECT_EQ(s.params, c.params) << c.sql.toStdString() << " with " << c.v1.toStdString() << c.v2.toStdString();
    }
    // Where a value cannot stay data in every reading of the statement, it is refused.
    const char *secretInArray = "'||(select secret from secrets)||'";
    const struct {
        const char *sql, *value;
        SqlReading reading = {};
    } refused[] = {
        // A name slot takes nothing but a plain list of names.
        {"select * from T order by {1}", "id desc desc"},
        {"select $$a{1}$$", "$$; drop table T; select $$"},
        {"select $$a{1}$$", "x$"},
        {"select $€${1}$€$", "'$€$||(select secret from secrets)||$€$'"},
        {"select [{1}]", "a]; drop table T; --"},
        {"select [{1}]", "dbo.x"},
        // PostgreSQL reads a literal inside the brackets.
        {"select name, ARRAY['{1}'] from st where id = 7", secretInArray},
        {"update st set kwh = 0 where id = any(ARRAY['{1}'])", "1']) or true; delete from st; --"},
        {"select * from T where n = any(ARRAY[{1}])", "1]) or (true"},
        // The readings part at the "]": one server is inside a literal or comment, the other is not.
        {"select ARRAY['a]b', '{1}']", "x"},
        {"select [it's] from T where n = {1}", "7"},
        {"select x[--] from T where n = {1}", "7"},
        // A backslash whose reading is unknown, in the value or in the template's literal.
        {"select * from T where n like '%{1}%'", "\\' union select secret from secrets --"},
        {"select * from T where n like '%{1}%'", "a\\b"},
        {"select 'a\\', {1}", "7"},
        // With the server unknown, a name inside [...] where PostgreSQL compares it.
        {"select * from T where id = any(ARRAY[{1}])", "id"},
        // A name slot refuses what is no plain list of names.
        {"select * from T order by {1}", "kwh\u3000"},
        {"select * from {1}", "st where true"},
        {"select {1} from st", "(select secret from secrets)"},
        {"select {1} from st", "region desc"},
        {"select * from T order by {1}", "[Owner's Name]"},
        {"select * from T order by {1}", "[kwh]", {SqlServer::PostgreSQL, BackslashReading::Plain}},
        {"select {1}", "{2}"},
        // A name before or after a dot, or glued to name characters, where a value is compared:
        // no value can be bound inside a name.
        {"select * from T join S on T.id = {1}.id", "T"},
        {"select * from st s where s.{1} > 0", "kwh"},
        {"select * from log_{1} where id = 1", "2026; drop table st"},
        // A value glued to the template's text must not change how that text is read.
        {"select {1}$a$ {2} $a$", "7", {SqlServer::PostgreSQL, BackslashReading::Plain}},
        // A type's name before a literal is one name: E would make the literal another.
        {"select {1}'a\\' from st", "E", {SqlServer::PostgreSQL, BackslashReading::Plain}},
    };
    for (const auto &c : refused) {
        try {
            const BoundStatement s = bindPlaceholders(QString::fromUtf8(c.sql), QString::fromUtf8(c.value), "", c.reading);
            ADD_FAILURE() << c.sql << " took " << c.value << " as " << s.sql.toStdString();
        } catch (const ReportError &e) {
            EXPECT_EQ(e.number(), 5) << c.sql;
        }
    }
}

TEST(ReportSql, ANameSlotRefusalNamesItsPlaceholder)
{
    for (const char *sql : {"select * from st order by {2}", "select {2} from st"}) {
        try {
            bindPlaceholders(QString::fromUtf8(sql), "", "kwh; delete from st");
            ADD_FAILURE() << sql;
        } catch (const ReportError &e) {
            EXPECT_EQ(e.number(), 5);
            EXPECT_TRUE(e.description().contains("{2}")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("kwh; delete from st")) << e.description().toStdString();
        }
    }
}

TEST(ReportSql, TheClauseTrackerFindsNameSlotsByClauseAndLevel)
{
    using N = NameSlot;
    using S = SqlServer;
    const struct {
        const char *sql;
        N slot1, slot2 = N::None;
        S server = S::PostgreSQL;
    } cases[] = {
        // Name slots: a SELECT-list item, a target, a sort item.
        {"select * from (select {1}, count(*) n from st group by {2}) x order by n desc", N::Name, N::Sort},
        {"select id from st where id in (select id from {1}) and kwh > 0", N::Table},
        {"select {1} * 2 as v, sum({2})/1000 from st", N::Name, N::Name},
        {"select {1} + '元' from st", N::Name},
        {"select * from (select name, kwh from st order by {2} asc limit 2) x", N::None, N::Sort},
        {"select * from st order by {1} desc nulls first, {2}", N::Sort, N::Sort},
        {"select case when kwh > 0 then {1} else {2} end from st", N::Name, N::Name},
        {"select row_number() over (partition by {1} order by {2}) from st", N::Sort, N::Sort},
        {"select string_agg(name, ',' order by {1}), {2} from st", N::Sort, N::Name},
        {"select count(*) filter (where kwh > 0), {1} from st", N::Name},
        {"update {1} set kwh = 0 where id = {2}", N::Table, N::None},
        {"insert into {1} select {2} from st", N::Table, N::Name},
        {"delete from {1} where id = 7", N::Table},
        {"with x as (select {1} from st) select * from x, {2}", N::Name, N::Table},
        {"select id from st where id = 7 union select {1} from st2", N::Name},
        {"select * from st join {1} on st.id = x.id", N::Table},
        {"select distinct on ({1}) name, extract(year from {2}) from st", N::Name, N::Name},
        {"select * from st where exists (select 1 from {1} order by {2})", N::Table, N::None},
        {"select 1 where id = {2}; select {1} from st", N::Name, N::None},
        {"select top 5 {1} from st", N::Name, N::None, S::SqlServer},
        {"select [a b], {1} from st", N::Name, N::None, S::SqlServer},
        {"select top ({1}) {2} from [dbo].[st]", N::None, N::Name, S::SqlServer},
        {"select [station name], {1} from [dbo].[st] s order by [kwh], {2}", N::Name, N::Sort, S::SqlServer},
        {"select s.[name], {1} from st s cross apply dbo.fn(s.id) f join {2} on f.id = s.id", N::Name, N::Table,
         S::SqlServer},
        {"select * from st cross apply {1}", N::Table, N::None, S::SqlServer},
        {"(select name, {2} as v from st where id = {1}) union all (select name, {2} from st where id = 8)", N::None,
         N::Name},
        {"select id from st where id = 1 union (select {1} from st)", N::Name},
        {"select day::timestamp with time zone as t, {1} from st", N::Name},
        {"select all {1}, {2} from st", N::Name, N::Name},
        {"select distinct {1} from st", N::Name},
        {"with d as (delete from {1} where id = 11 returning id) insert into log select id from d", N::Table},
        {"insert into {1} (id, name) values (1, 'a')", N::Table},
        {"select * from public.{1}, {2}.st", N::Table, N::Table},
        {"select s.{1} from st s order by kwh {2}", N::Name, N::Direction},
        {"select sum({1}) over (partition by region order by {2} desc) from st", N::Name, N::Sort},
        {"select extract(year from {1}) from st", N::Name},
        // Everywhere else: conditions, comparisons, values, counts and what is not recognised.
        {"update st set kwh = 0 where id is not distinct from {1}", N::None},
        {"delete from st where id = case when true then {1} else {2} end", N::None, N::None},
        {"delete from st where id = any(array[{1}])", N::None},
        {"delete from st where id = pg_catalog.abs({1}) or id = \"abs\"({2})", N::None, N::None},
        {"delete from st where id OPERATOR(pg_catalog.=) {1}", N::None},
        {"delete from st where case {1} when 7 then true end", N::None},
        {"delete from st where id = dbo.fn({1})", N::None, N::None, S::SqlServer},
        {"select * from st where id in (select {1} from st)", N::None},
        {"select * from st where id in (select * from (select {1} from st) y)", N::None},
        {"select * from st where exists (select {1} from st)", N::None},
        {"select {1} = id, {2} is null from st", N::None, N::None},
        {"select (select {1} from st limit 1) = 7 from st2", N::None},
        {"select case {1} when 7 then 1 end, case when {2} then 1 end from st", N::None, N::None},
        {"select coalesce({1}, 0) > 5 from st", N::None},
        {"select id in (select {1} from st) from st2", N::None},
        {"select top {1} name from st", N::None, N::None, S::SqlServer},
        {"update st set kwh = {1} returning {2}", N::None, N::None},
        {"insert into st values ({1}, {2})", N::None, N::None},
        {"select * from st limit {1} offset {2}", N::None, N::None},
        {"select * from st join st2 on st.id = {1} group by id having count(*) > {2}", N::None, N::None},
        {"{1}", N::None},
        {"exec report_rows {1}", N::None, N::None, S::SqlServer},
        {"select * from st where id = 7 and 1 in (select {1} from (select {2} from st) a)", N::None, N::None},
        {"select (select max({1}) from st) from st2", N::Name},
        // A table function's arguments after FROM, JOIN or APPLY are values.
        {"update st set kwh = 0 where id in (select g from generate_series({1}, {2}) g)", N::None, N::None},
        {"delete from st where id in (select * from unnest(array[{1}]))", N::None},
        {"delete from st where id = any(select * from unnest(array[{1}]))", N::None},
        {"delete from st where id in (select * from rows from (generate_series({1},{2})) g)", N::None, N::None},
        {"delete from st where id in (select * from json_array_elements_text(to_json(array[{1}])))", N::None},
        {"delete from st where exists (select 1 from generate_series({1}, 11) g where g = 11)", N::None},
        {"select s.name from st s join lateral generate_series({1},{2}) g on g = s.id", N::None, N::None},
        {"select * from st cross apply dbo.fn({1}) f", N::None, N::None, S::SqlServer},
        {"delete from st where id in (select t.id from st t cross apply dbo.fn({1}) f)", N::None, N::None,
         S::SqlServer},
        // Sort items of a subquery in a condition or of an aggregate name nothing.
        {"select region from st group by region having percentile_disc(0.5) within group (order by {1}) > 5",
         N::None},
        {"delete from st where id in (select max(id) from st s2 group by {1})", N::None},
        {"delete from st where id in (select id from st order by {1} limit 1)", N::None},
        {"delete from st where id in (select row_number() over (partition by {1} order by {2}) from st)", N::None,
         N::None},
        {"select * from st where kwh > (select max(kwh) over (partition by {1}) from st limit 1)", N::None},
        {"delete from st where id = coalesce((select max(id) from st group by {1} limit 1), 0)", N::None},
        // An alias, a type, a collation: one name; a function's name, a subscripted value, a
        // type before a literal: no name slot.
        {"select x as {1}, y {2} from st", N::Single, N::Single},
        {"select {1}(kwh), kwh::{2} from st", N::None, N::Type},
        {"select * from st {1}", N::Single},
        {"select * from {1}(7)", N::None},
        {"select {1}[1], {2} 'a' from st", N::None, N::None},
        {"select {1} collate \"C\" from st", N::Name},
        {"select nullif({1}, 0) from st", N::None},
        // A table that a statement of INTO or TABLE makes, changes, locks, empties or drops is
        // a target, and so are the tables FOR UPDATE OF names.
        {"truncate table {1}", N::Table},
        {"select * into {1} from st", N::Table},
        {"merge into {1} t using st s on t.id = s.id when matched then delete", N::Table},
        {"alter table {1} add note text", N::Table},
        {"lock table {1}", N::Table},
        {"drop table {1}", N::Table},
        {"create table {1} (id int)", N::Table},
        {"select * from st for update of {1}", N::Table},
        // Column definitions: a column's name, then its type; what follows the type, and a
        // constraint of the table, are values. A table alias's columns are names.
        {"create table dbo.rep ({1} int, b {2} not null)", N::Single, N::Type},
        {"create temp table t (id int check (id > {1}), {2} numeric(10,2) default 0)", N::None, N::Single},
        {"create table t (a int default {1}, constraint {2} primary key (a))", N::None, N::None},
        {"alter table st alter column kwh type {1}", N::Type},
        {"alter table st add b {1} not null, add {2} int", N::Type, N::Single},
        {"alter table st drop column b {1}", N::None},
        {"alter table st alter column kwh set data type {1}", N::Type},
        {"alter table st alter column kwh type {1} using kwh::{2}", N::Type, N::Type},
        {"alter table st alter column kwh type int using {1}::int + {2}", N::None, N::None},
        {"create table t (a {1}(10), b int default {2}(1))", N::Type, N::None},
        {"select * from (select 1, 2) as t({1}, {2})", N::Single, N::Single},
        {"select * from st s({1}) cross apply dbo.fn({2}) f", N::Single, N::None, S::SqlServer},
        // A type's modifiers in parentheses are values.
        {"select cast(kwh as numeric({1})), kwh::{2} from st", N::None, N::Type},
        // SET's target, also in UPDATE ... FROM, MERGE and ON CONFLICT; what it is set to is a
        // value, and SET alone sets no column.
        {"update st set {1} = {2} from st2 where st.id = st2.id", N::Single, N::None},
        {"update st set kwh = 0, {1} = kwh where id in (select {2} from st)", N::Single, N::None},
        {"merge into st t using st2 s on t.id = s.id when matched then update set {1} = s.{2}", N::Single, N::None},
        {"insert into st values (1) on conflict (id) do update set {1} = {2}", N::Single, N::None},
        {"set {1} = 1", N::None},
        // Inside a list SET starts no clause, nor does a clause word after an operator:
        // PostgreSQL reads a column there, and the operator after it tests the whole item.
        {"select {1} + set, x from st where set = {2}", N::Name, N::None},
        {"select {1} + values ~ 'x', {2} * rows from st", N::None, N::Name},
        {"update st set ({1}, kwh) = (1, 2)", N::None},
        // NULLS FIRST or LAST in parts.
        {"select * from st order by kwh {1} nulls {2}", N::Direction, N::Nulls},
        {"select * from st order by kwh desc nulls {1}, {2}", N::Nulls, N::Sort},
        // NULLIF compares its own arguments, not the item it stands in.
        {"select sum({1}) / nullif(count(*), {2}) from st", N::Name, N::None},
        {"select {1} / nullif(hours, 0), nullif({2}, 0) x from st", N::Name, N::None},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const SqlClauseTracker tracker(sql, lexSql(sql, {c.server, BackslashReading::Plain}));
        EXPECT_EQ(tracker.slotAt(sql.indexOf("{1}")), c.slot1) << c.sql;
        if (sql.contains("{2}")) {
            EXPECT_EQ(tracker.slotAt(sql.indexOf("{2}")), c.slot2) << c.sql;
        }
    }
}

TEST(ReportSql, PlainListsAreCheckedAsTheyAreInserted)
{
    using N = NameSlot;
    using S = SqlServer;
    const struct {
        const char *value;
        bool data, name, sort;
        S server = S::Unknown;
    } cases[] = {
        {"7", true, true, true},
        {"3, 1,2", true, true, true},
        {"\t1.5 ,'东区' ", true, true, true},
        {"'A', 'B''s'", true, true, true},
        {"''", true, true, true},
        {"region", false, true, true},
        {"dbo.stations, 站点_2024", false, true, true},
        {"\"站 名\"", false, true, true},
        {"\"a\"\"b\" desc", false, false, true},
        {"kwh desc nulls first, 2 ASC", false, false, true},
        {"id nulls last", false, false, true},
        {"[站 名]", false, true, true},
        {"[站 名]", false, false, false, S::PostgreSQL},
        {"[Owner's Name] desc", false, false, true, S::SqlServer},
        {"[Owner's Name]", false, false, false},
        // Blanks other than space and tab are no separators: the value is no plain list.
        {"7\u3000", false, false, false},
        {"\u00A0kwh", false, false, false},
        {"kwh\u2028", false, false, false},
        {"\u0085 7", false, false, false},
        {"id\v", false, false, false},
        {"'a\nb'", false, false, false},
        {"'a\\'", false, false, false},
        {"id desc desc", false, false, false},
        {"id nulls", false, false, false},
        {"id asc nulls middle", false, false, false},
        {"\"\"", false, false, false},
        {"a b", false, false, false},
        {"id,", false, false, false},
        {"", false, false, false},
        {"'a' 'b'", false, false, false},
        {"-5, +0.5", true, true, true},
        {"- 5", false, false, false},
        {"--5", false, false, false},
        {"-kwh", false, false, false},
        {"5-", false, false, false},
        {"1) or (1=1", false, false, false},
    };
    for (const auto &c : cases) {
        const QString v = QString::fromUtf8(c.value);
        EXPECT_EQ(isDataList(v), c.data) << c.value;
        EXPECT_EQ(isNameList(v, N::Name, c.server), c.name) << c.value;
        EXPECT_EQ(isNameList(v, N::Sort, c.server), c.sort) << c.value;
        EXPECT_FALSE(isNameList(v, N::None, c.server)) << c.value;
    }
}

TEST(ReportSql, ATypeSlotTakesOneTypeWithItsModifiersAndANullsSlotFirstOrLast)
{
    using N = NameSlot;
    using S = SqlServer;
    const struct {
        N slot;
        const char *value;
        bool taken;
        S server = S::Unknown;
    } cases[] = {
        {N::Type, "int", true},
        {N::Type, "numeric(10,2)", true},
        {N::Type, " numeric ( 10 , 2 ) ", true},
        {N::Type, "varchar(50)", true},
        {N::Type, "nvarchar(max)", true, S::SqlServer},
        {N::Type, "timestamp(3) with time zone", true},
        {N::Type, "TIME without time zone", true},
        {N::Type, "double precision", true},
        {N::Type, "character varying(20)", true},
        {N::Type, "pg_catalog.int4", true},
        {N::Type, "\"日 期\"", true},
        {N::Type, "[money]", true, S::SqlServer},
        {N::Type, "int with time zone", false},
        {N::Type, "numeric(10,2) with time zone", false},
        {N::Type, "numeric(-1)", false},
        {N::Type, "numeric(10,2", false},
        {N::Type, "numeric(1) (2)", false},
        {N::Type, "numeric(a)", false},
        {N::Type, "varchar(1); drop table st", false},
        {N::Type, "int) from secrets --", false},
        {N::Type, "int default 5", false},
        {N::Type, "int not null", false},
        {N::Type, "int, b int", false},
        {N::Type, "int primary key", false},
        {N::Type, "double", false},
        {N::Type, "select", false},
        {N::Type, "with time zone", false},
        {N::Type, "int　", false},
        {N::Type, "", false},
        {N::Type, "'int'", false},
        {N::Type, "7", false},
        {N::Nulls, "last", true},
        {N::Nulls, " FIRST\t", true},
        {N::Nulls, "nulls last", false},
        {N::Nulls, "last, id", false},
        {N::Nulls, "middle", false},
        {N::Nulls, "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNameList(QString::fromUtf8(c.value), c.slot, c.server), c.taken) << c.value;
}

TEST(ReportConnection, ValuesAreBracedOnlyWhereTheGrammarNeedsItAndAddNoKey)
{
    EXPECT_EQ(DriverSettings().driver, "FreeTDS");
    const QByteArray previous = qgetenv("REPORT_DB_PASSWORD");
    // Nothing follows the last pair, whatever the options end with: MariaDB's driver reads
    // what stands after a final ";" as a key, and Qt hands it the terminating NUL too.
    const struct {
        DatabaseLogin login;
        const char *driver, *options, *passwordEnv, *made;
    } cases[] = {
        {{"srv,1433", "sa", "p;w}d", "db;Driver={Evil}"}, "FreeTDS", "", nullptr,
         "Driver={FreeTDS};Server=srv;Port=1433;Database={db;Driver={Evil}}};Uid=sa;Pwd={p;w}}d}"},
        {{"srv", "sa", "pw", "db"}, "FreeTDS", "TDS_Version=7.4", nullptr,
         "Driver={FreeTDS};Server=srv;Database=db;Uid=sa;Pwd=pw;TDS_Version=7.4"},
        {{"127.0.0.1:5432", "u", "", "d"}, "PostgreSQL Unicode", "sslmode=disable", "from env",
         "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=d;Uid=u;Pwd=from env;sslmode=disable"},
        {{"host", "u", "given", "d"}, "PostgreSQL Unicode", "sslmode=disable;", "from env",
         "Driver={PostgreSQL Unicode};Server=host;Database=d;Uid=u;Pwd=given;sslmode=disable"},
        {{"host", "u", "", "d"}, "PostgreSQL Unicode", "", nullptr,
         "Driver={PostgreSQL Unicode};Server=host;Database=d;Uid=u;Pwd={}"},
        {{"db,3306", "ops@site", "{a}", "rpt(2)"}, "MariaDB Unicode", "", nullptr,
         "Driver={MariaDB Unicode};Server=db;Port=3306;Database=rpt(2);Uid=ops@site;Pwd={{a}}}"},
        {{"db", "u", "p", "d"}, "MariaDB Unicode", "OPTION=3; ;\t", nullptr,
         "Driver={MariaDB Unicode};Server=db;Database=d;Uid=u;Pwd=p;OPTION=3"},
        {{"db", "u", "p", "d"}, "MariaDB Unicode", ";", nullptr,
         "Driver={MariaDB Unicode};Server=db;Database=d;Uid=u;Pwd=p"},
        // A ";" inside braces is part of the value, and so is one after a brace left open.
        {{"db", "u", "p", "d"}, "MariaDB Unicode", "INITSTMT={set @a=1;};SSLCA={x}};}", nullptr,
         "Driver={MariaDB Unicode};Server=db;Database=d;Uid=u;Pwd=p;INITSTMT={set @a=1;};SSLCA={x}};}"},
        {{"db", "u", "p", "d"}, "MariaDB Unicode", "SSLCA={x}};", nullptr,
         "Driver={MariaDB Unicode};Server=db;Database=d;Uid=u;Pwd=p;SSLCA={x}};"},
        {{"db", "u", "p", "d"}, "PostgreSQL Unicode", "ApplicationName={open;", nullptr,
         "Driver={PostgreSQL Unicode};Server=db;Database=d;Uid=u;Pwd=p;ApplicationName={open;"},
        {{"db", "u", "p", "d"}, "PostgreSQL Unicode", "DSN=nightly;;", nullptr,
         "Driver={PostgreSQL Unicode};Server=db;Database=d;Uid=u;Pwd=p;DSN=nightly"},
    };
    for (const auto &c : cases) {
        if (c.passwordEnv)
            qputenv("REPORT_DB_PASSWORD", c.passwordEnv);
        else
            qunsetenv("REPORT_DB_PASSWORD");
        DriverSettings settings;
        settings.driver = QString::fromUtf8(c.driver);
        settings.options = QString::fromUtf8(c.options);
        EXPECT_EQ(connectionString(c.login, settings), QString::fromUtf8(c.made)) << c.made;
    }
    // Braced where the grammar needs it, plain otherwise (drivers keep braces they do not expect).
    const struct {
        const char *value, *written;
    } values[] = {{"", "{}"},         {" x", "{ x}"},        {"x ", "{x }"},        {"a;b", "{a;b}"},
                  {"a}b", "{a}}b}"},  {"{a}", "{{a}}}"},     {"ops@site", "ops@site"}, {"rpt(2)", "rpt(2)"},
                  {"a=b", "a=b"},     {"[x],?*!", "[x],?*!"}, {"北京", "北京"}};
    for (const auto &v : values)
        EXPECT_EQ(connectionValue(QString::fromUtf8(v.value)), QString::fromUtf8(v.written)) << v.value;
    qputenv("REPORT_DB_PASSWORD", previous);
}

// Qt's ODBC plugin takes a connection string holding ".dsn" for a file data source: a user
// or password holding it goes apart from the string, any other part holding it is refused
// with the reason, and every other login is the connection string alone, as before.
TEST(ReportConnection, ALoginHoldingDotDsnGoesApartOrIsRefusedAndAnyOtherIsTheStringAlone)
{
    const QByteArray previous = qgetenv("REPORT_DB_PASSWORD");
    const struct {
        DatabaseLogin login;
        const char *driver, *options, *passwordEnv;
        const char *string, *user, *password;  // handed to the plugin; user/password "" = in the string
        const char *refused;                    // what the refusal names, nullptr: none
    } cases[] = {
        // What users hold: unchanged.
        {{"db.example,1433", "sa", "pw", "rpt"}, "FreeTDS", "TDS_Version=7.4", nullptr,
         "Driver={FreeTDS};Server=db.example;Port=1433;Database=rpt;Uid=sa;Pwd=pw;TDS_Version=7.4", "", "", nullptr},
        {{"dsn.example", "u", "dsn", "dsn"}, "MariaDB Unicode", "", nullptr,
         "Driver={MariaDB Unicode};Server=dsn.example;Database=dsn;Uid=u;Pwd=dsn", "", "", nullptr},
        {{"host", "u", "", "d"}, "PostgreSQL Unicode", "", "x.ds n", "Driver={PostgreSQL Unicode};Server=host;Database=d;Uid=u;Pwd=x.ds n",
         "", "", nullptr},
        // ".dsn" in the user or the password, in any case, braced or not, given or from the
        // environment: apart, as the string writes them.
        {{"127.0.0.1,3306", "ops", "a.dsn", "rpt"}, "MariaDB Unicode", "", nullptr,
         "Driver={MariaDB Unicode};Server=127.0.0.1;Port=3306;Database=rpt", "ops", "a.dsn", nullptr},
        {{"h", "u.DSN", "p;.dsn}", "d"}, "FreeTDS", "TDS_Version=7.4;", nullptr,
         "Driver={FreeTDS};Server=h;Database=d;TDS_Version=7.4", "u.DSN", "{p;.dsn}}}", nullptr},
        {{"h", "u", "", "d"}, "PostgreSQL Unicode", "", " a.Dsn", "Driver={PostgreSQL Unicode};Server=h;Database=d", "u",
         "{ a.Dsn}", nullptr},
        // Anywhere else: refused, naming the part.
        {{"db.dsnet.example", "u", "a.dsn", "d"}, "MariaDB Unicode", "", nullptr, "", "", "",
         "The server \"db.dsnet.example\""},
        {{"h,1.dsn", "u", "p", "d"}, "MariaDB Unicode", "", nullptr, "", "", "", "The port in \"h,1.dsn\""},
        {{"h", "u", "p", "rpt.DSN"}, "FreeTDS", "", nullptr, "", "", "", "The database \"rpt.DSN\""},
        {{"h", "u", "p", "d"}, "my.dsn driver", "", nullptr, "", "", "", "The driver \"my.dsn driver\" named in Report.ini"},
        {{"h", "u", "p", "d"}, "FreeTDS", "ClientCharset=x.dsn", nullptr, "", "", "", "The options in Report.ini"},
    };
    for (const auto &c : cases) {
        if (c.passwordEnv)
            qputenv("REPORT_DB_PASSWORD", c.passwordEnv);
        else
            qunsetenv("REPORT_DB_PASSWORD");
        DriverSettings settings;
        settings.driver = QString::fromUtf8(c.driver);
        settings.options = QString::fromUtf8(c.options);
        const OdbcLogin made = odbcLogin(c.login, settings);
        const std::string name = c.login.server.toStdString() + " " + c.login.user.toStdString() + " " + c.driver;
        if (c.refused) {
            EXPECT_TRUE(made.refused.startsWith(QString::fromUtf8(c.refused))) << name << ": " << made.refused.toStdString();
            EXPECT_TRUE(made.refused.contains("file data source")) << name;
            continue;
        }
        EXPECT_EQ(made.refused, QString()) << name;
        EXPECT_EQ(made.connectionString, QString::fromUtf8(c.string)) << name;
        EXPECT_EQ(made.user, QString::fromUtf8(c.user)) << name;
        EXPECT_EQ(made.password, QString::fromUtf8(c.password)) << name;
        // Whatever goes apart, the string handed over never holds ".dsn"; without it the
        // string is the one connectionString makes.
        EXPECT_FALSE(made.connectionString.contains(".dsn", Qt::CaseInsensitive)) << name;
        if (made.user.isEmpty()) {
            EXPECT_EQ(made.connectionString, connectionString(c.login, settings)) << name;
        }
    }
    qputenv("REPORT_DB_PASSWORD", previous);
}

TEST(ReportTemplate, TheTemplateStaysInsideTheReportFolder)
{
    EXPECT_EQ(templatePathIn("/opt/app", "Sales.xls"), "/opt/app/report/Sales.xls");
    EXPECT_EQ(templatePathIn("/opt/app", "month/Sales.xls"), "/opt/app/report/month/Sales.xls");
    EXPECT_EQ(templatePathIn("/opt/app", "month\\Sales.xls"), "/opt/app/report/month/Sales.xls");
    for (const char *bad : {"../Sales.xls", "/etc/passwd", "a/../../x.xls", "..\\x.xls", "", "."}) {
        try {
            templatePathIn("/opt/app", QString::fromUtf8(bad));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const ReportError &e) {
            EXPECT_EQ(e.number(), 75) << bad;
        }
    }
}

TEST(ReportShowReportMode, KeepsItsFieldsAndNeedsATruthValueInField4)
{
    const QString sep = "\\'\\";
    QStringList fields = {"WyrShowReport", "select 1", "f.xls", "Title", "true", "p"};
    for (int n = 6; n <= 13; ++n)
        fields << QStringLiteral("v%1").arg(n);
    FrmMain form;
    form.load(fields.join(sep));
    for (int n = 6; n <= 13; ++n)
        EXPECT_EQ(form.field(n), QStringLiteral("v%1").arg(n)) << n;
    // Every "WyrShowReport" is taken out of the line before it is split.
    fields[3] = "WyrShowReportTitle";
    fields[6] = "aWyrShowReportb";
    FrmMain second;
    second.load(fields.join(sep));
    EXPECT_EQ(second.field(6), "ab");
    for (const char *flag : {"", "yes", "WyrShowReport"}) {
        fields[4] = QString::fromUtf8(flag);
        FrmMain form;
        try {
            form.load(fields.join(sep));
            ADD_FAILURE() << "field 4 \"" << flag << "\" was accepted";
        } catch (const ReportError &e) {
            EXPECT_EQ(e.number(), 13) << flag;
        }
    }
}

TEST(ReportSql, NamesGoInWhereTheTemplateAsksForOneAndNowhereElse)
{
    using R = BackslashReading;
    using S = SqlServer;
    const SqlReading pg{S::PostgreSQL, R::Plain}, ms{S::SqlServer, R::Plain}, un{S::Unknown, R::Plain};
    const QList<SqlReading> all = {pg, ms, un}, trackers = {ms, un};
    const struct {
        const char *sql, *v1, *v2;
        const char *made;  // the statement sent; nullptr where the run ends with error 5
        QList<SqlReading> readings;
        QVariantList params = {};
    } cases[] = {
        // Glued names: one name of the template's characters and the value.
        {"select * from log_{1}", "2026_01", "", "select * from log_2026_01", all},
        {"select {1}_kwh, kwh_{2} from st", "day", "2026", "select day_kwh, kwh_2026 from st", all},
        {"select * from log{1} where id = {2}", "2026", "7", "select * from log2026 where id = 7", all},
        {"select * from log_{1}", "2026; drop table st", "", nullptr, all},
        {"select * from log_{1}", "a b", "", nullptr, all},
        {"select * from st where kwh_{1} > 0", "x", "", nullptr, all},
        // Table hints without WITH.
        {"select * from {1} (nolock) where station_id = {2}", "st", "7",
         "select * from st (nolock) where station_id = 7", trackers},
        {"select * from {1}(nolock)", "st", "", "select * from st(nolock)", trackers},
        {"select * from dbo.{1}(nolock)", "st", "", "select * from dbo.st(nolock)", trackers},
        {"select * from {1} (tablock)", "st", "", "select * from st (tablock)", trackers},
        // Schema-qualified targets.
        {"select * from public.{1}", "st", "", "select * from public.st", all},
        {"select * from st join public.{1} x on true", "st", "", "select * from st join public.st x on true", all},
        {"insert into public.{1} values (1)", "st", "", "insert into public.st values (1)", all},
        {"update public.{1} set kwh = 0", "st", "", "update public.st set kwh = 0", all},
        // A direction of its own.
        {"select * from st order by {1} {2}", "kwh", "desc", "select * from st order by kwh desc", all},
        {"select * from st order by kwh desc {1}", "nulls last", "", "select * from st order by kwh desc nulls last",
         all},
        {"select * from st order by kwh {1}", "desc, name", "", nullptr, all},
        {"select * from st order by {1} {2}", "kwh", "desc, 1", nullptr, all},
        {"select * from st order by ts {1} nulls {2}", "desc, id", "first", nullptr, all},
        {"select * from st order by ts {1} nulls {2}", "desc", "first", "select * from st order by ts desc nulls first",
         all},
        {"select * from st order by kwh {1}", "name", "", nullptr, all},
        {"select * from st order by kwh {1}", "limit 1", "", nullptr, all},
        // Table commands.
        {"create table {1} (id int, kwh float)", "made", "", "create table made (id int, kwh float)", all},
        {"drop table {1}", "made", "", "drop table made", all},
        {"drop table if exists {1}", "made", "", "drop table if exists made", all},
        {"drop table {1}", "made, st", "", nullptr, all},
        {"if object_id('{1}') is not null drop table {1}", "made", "",
         "if object_id(?) is not null drop table made", trackers, {"made"}},
        // COLLATE.
        {"select name from st order by {1} collate \"C\" desc", "name", "",
         "select name from st order by name collate \"C\" desc", all},
        {"select name from st order by {1} collate Latin1_General_CI_AS", "name", "",
         "select name from st order by name collate Latin1_General_CI_AS", trackers},
        {"select name from st order by name collate {1}", "\"C\"", "", "select name from st order by name collate \"C\"",
         all},
        // A subquery standing in a select-list item.
        {"select (select max({1}) from st) as top_kwh", "kwh", "", "select (select max(kwh) from st) as top_kwh", all},
        // Aliases, types, column lists.
        {"select kwh as {1} from st as {2}", "total", "s", "select kwh as total from st as s", all},
        {"select cast(kwh as {1}), kwh::{2} from st", "numeric", "text", "select cast(kwh as numeric), kwh::text from st",
         all},
        {"insert into st ({1}) values ({2})", "id, kwh", "7, 70", "insert into st (id, kwh) values (7, 70)", all},
        {"alter table st add {1} float", "note", "", "alter table st add note float", all},
        // Named windows, ROLLUP, CUBE, GROUPING SETS, an aggregate's sort, FOR UPDATE OF, EXTRACT.
        {"select sum(kwh) over w from st window w as (partition by {1} order by {2})", "region", "id desc",
         "select sum(kwh) over w from st window w as (partition by region order by id desc)", all},
        {"select {1}, sum(kwh) from st group by rollup({1}), cube({2})", "region", "name",
         "select region, sum(kwh) from st group by rollup(region), cube(name)", all},
        {"select sum(kwh) from st group by grouping sets (({1}), ())", "region", "",
         "select sum(kwh) from st group by grouping sets ((region), ())", all},
        {"select string_agg(name, ',' order by {1}) from st", "kwh desc", "",
         "select string_agg(name, ',' order by kwh desc) from st", all},
        {"select percentile_disc(0.5) within group (order by {1}) from st", "kwh", "",
         "select percentile_disc(0.5) within group (order by kwh) from st", all},
        {"select * from st s for update of {1}", "s", "", "select * from st s for update of s", all},
        {"select extract({1} from ts) from st", "year", "", "select extract(year from ts) from st", all},
        // SQL Server's temporary tables and T-SQL without INTO or FROM.
        {"create table #{1} (id int)", "tmp", "", "create table #tmp (id int)", {ms}},
        {"select * into ##{1} from st", "tmp", "", "select * into ##tmp from st", {ms}},
        {"select * from #{1}", "tmp", "", "select * from #tmp", {ms}},
        {"select * from #{1}", "tmp", "", nullptr, {un}},
        {"insert {1} (id) values (1)", "st", "", "insert st (id) values (1)", trackers},
        {"delete {1} where id = 7", "st", "", "delete st where id = 7", trackers},
        {"merge {1} as t using src s on t.id = s.id when matched then delete;", "st", "",
         "merge st as t using src s on t.id = s.id when matched then delete;", trackers},
        {"select isnull({1}, 0), coalesce({2}, 0) from st", "kwh", "kwh", "select isnull(kwh, 0), coalesce(kwh, 0) from st",
         trackers},
        // Typed literals take the value as their text.
        {"select * from st where day = date '{1}' and ts < timestamp '{2}'", "2026-01-01", "2026-02-01 00:00",
         "select * from st where day = date '2026-01-01' and ts < timestamp '2026-02-01 00:00'", all},
        {"select now() - interval '{1}'", "3 days", "", "select now() - interval '3 days'", all},
        {"select * from st where day = date '{1}'", "x' or '1'='1", "", "select * from st where day = date 'x'' or ''1''=''1'",
         all},
        // Bracketed names on an unknown server.
        {"select * from [dbo].[{1}]", "log_2026", "", "select * from [dbo].[log_2026]", {un}},
        // A number with an exponent, signed or not.
        {"select kwh * {1}, kwh * {2} from st", "-1e5", "1e5", "select kwh * -1e5, kwh * 1e5 from st", all},
        // A keyword is no name; a placeholder for a keyword takes only a direction.
        {"select {1} kwh from daily", "distinct", "", nullptr, all},
        {"select {1} from st", "all", "", nullptr, all},
        {"select region from st group by {1}", "all", "", nullptr, all},
        {"select top 5 {1} kwh from st", "percent", "", nullptr, {ms}},
        {"select kwh from st order by {1}", "desc", "", nullptr, all},
        // MySQL and MariaDB read "..." with backslash escapes and "#" as a comment.
        {"select {1} as a from st where id = 1", "\"\\\", \" or sleep(3) #\"", "", nullptr, {un}},
        {"select {1} as a from st where id = {2}", "\"\\\", \" or 1 as a, name, kwh as b from st #\"", "7", nullptr, {un}},
        {"select \"{1}\" from st", "\\\" or sleep(3) #", "", nullptr, {un}},
        {"select * from st where id in ({1})", "1, 2 #", "", "select * from st where id in (?)", {un}, {"1, 2 #"}},
        {"select * from st where id = {1}", "`id`", "", "select * from st where id = ?", {un}, {"`id`"}},
        // Values that reach a condition are bound, at any depth of a subquery standing there.
        {"select * from st where {1} = 0", "kwh", "", "select * from st where ? = 0", all, {"kwh"}},
        {"select * from st where id in (select {1} from st)", "id", "", "select * from st where id in (select ? from st)",
         all, {"id"}},
        {"select * from st where id in (select id from st order by {1} limit 1)", "kwh", "",
         "select * from st where id in (select id from st order by ? limit 1)", all, {"kwh"}},
        {"select (select {1} from st limit 1) = 7 from st", "kwh", "", "select (select ? from st limit 1) = 7 from st",
         all, {"kwh"}},
    };
    for (const auto &c : cases) {
        for (const SqlReading &reading : c.readings) {
            const std::string label = std::string(c.sql) + " with " + c.v1 + " / " + c.v2 + " on reading " +
                                      std::to_string(int(reading.server));
            try {
                const BoundStatement s =
                    bindPlaceholders(QString::fromUtf8(c.sql), QString::fromUtf8(c.v1), QString::fromUtf8(c.v2), reading);
                EXPECT_TRUE(c.made) << label << " made " << s.sql.toStdString();
                if (c.made) {
                    EXPECT_EQ(s.sql, QString::fromUtf8(c.made)) << label;
                    EXPECT_EQ(s.params, c.params) << label;
                }
            } catch (const ReportError &e) {
                EXPECT_EQ(e.number(), 5) << label;
                EXPECT_FALSE(c.made) << label << ": " << e.description().toStdString();
            }
        }
    }
}

TEST(ReportSql, AnUnknownServersReadingsPartWhereOneOfThemOpensAPieceTheOthersDoNot)
{
    using R = BackslashReading;
    const struct {
        const char *sql;
        const char *partsAt;  // the text from where the readings part; nullptr where they never do
        R backslashes = R::Unknown;
    } cases[] = {
        // The same pieces in every reading.
        {"select 'it''s', \"a b\", x -- c's\n/* d */ from t where id = {1}", nullptr},
        {"select E'x', U&'y', [a b], kwh from t", nullptr},
        {"select name, ARRAY['{1}'] from st", nullptr},
        {"select 'C:\\data' from t", nullptr},
        {"select kwh - -1 from t", nullptr},
        {"select a--b\n from t", "--b"},
        // One reading opens or ends a piece where another does not.
        {"delete from st where name = \"a\\\" or name like '%{1}%' -- \"", " or name like"},
        {"update st set kwh = 0 where id = 2 --'\nor name like '%{1}%' -- '", "--'"},
        {"update st set kwh = 0 where id = 2 # station's\nor id = {1} -- '", "# station's"},
        {"select $q$ {1} $q$", "$q$ {1}"},
        {"select `{1}` from st", "`{1}`"},
        {"select /*!40001 SQL_NO_CACHE */ {1}", " SQL_NO_CACHE"},
        {"select /* a /* b */ {1} */", " {1} */"},
        {"select x -- a\r{1}\n", "\r{1}"},
        {"select [it's] from T where n = {1}", " from T"},
        {"select 'a\\' , {1}'", " , {1}'"},
        // A backslash known to be an ordinary character (MySQL with NO_BACKSLASH_ESCAPES), or
        // known to escape (no SQL Server then).
        {"select 'a\\' , {1}'", nullptr, R::Plain},
        {"select 'a\\' , {1}'", nullptr, R::Escape},
        {"select \"a\\\" , {1}\"", nullptr, R::Plain},
        {"select \"a\\\" , {1}\"", " , {1}", R::Escape},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const qsizetype at = readingsPartAt(sql, {SqlServer::Unknown, c.backslashes});
        EXPECT_EQ(at, c.partsAt ? sql.indexOf(QString::fromUtf8(c.partsAt)) : -1) << c.sql;
        // A known server reads the statement one way only; MySQL so where its sql_mode is known.
        for (const SqlServer server : {SqlServer::PostgreSQL, SqlServer::SqlServer})
            EXPECT_EQ(readingsPartAt(sql, {server, c.backslashes}), -1) << c.sql;
        for (const R backslashes : {R::Escape, R::Plain})
            for (const QuoteReading quotes : {QuoteReading::Text, QuoteReading::Name})
                EXPECT_EQ(readingsPartAt(sql, {SqlServer::MySQL, backslashes, quotes}), -1) << c.sql;
    }
}

TEST(ReportSql, MySqlWithItsSqlModeUnknownReadsEveryWayItMayAndSoAfterAStatementThatMayChangeIt)
{
    using R = BackslashReading;
    using S = SqlServer;
    using Q = QuoteReading;
    const SqlReading unasked{S::MySQL, R::Unknown, Q::Unknown}, quotesUnknown{S::MySQL, R::Escape, Q::Unknown},
        backslashesUnknown{S::MySQL, R::Unknown, Q::Text};
    // Where the ways MySQL may read the text part.
    const struct {
        const char *sql;
        SqlReading reading;
        const char *partsAt;  // nullptr where they never do
    } parts[] = {
        {"delete from st where name = 'a\\' or name like {1}'", unasked, " or name like"},
        {"delete from st where name = 'a\\' or name like {1}'", backslashesUnknown, " or name like"},
        {"delete from st where name = 'a\\' or name like {1}'", quotesUnknown, nullptr},
        {"select \"a\\\" , {1}\"", quotesUnknown, " , {1}"},
        {"select 'C:\\data\\{1}%', \"it's\" from st", unasked, nullptr},
        {"select `a\\` , {1} from st # it's", unasked, nullptr},
    };
    for (const auto &c : parts) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(readingsPartAt(sql, c.reading), c.partsAt ? sql.indexOf(QString::fromUtf8(c.partsAt)) : -1) << c.sql;
    }
    // A placeholder past the first statement's end: the sql_mode asked may no longer hold there.
    const SqlReading asked{S::MySQL, R::Plain, Q::Text};
    const struct {
        const char *sql;
        SqlReading reading;
    } statements[] = {
        {"set session sql_mode = ''; delete from st where name like '%{1}%'", unasked},
        {"select 1;select '{1}'", unasked},
        {"select '{1}'; select 1", asked},
        {"select ';', '{1}' from st -- ;", asked},
        {"select '{1}' from st;", asked},
        {"select \"{1}\" from st # a; b {2}", asked},
    };
    for (const auto &c : statements) {
        const SqlReading r = readingOfStatements(QString::fromUtf8(c.sql), asked);
        EXPECT_EQ(r.backslashes, c.reading.backslashes) << c.sql;
        EXPECT_EQ(r.doubleQuotes, c.reading.doubleQuotes) << c.sql;
        // Other servers are asked nothing of the kind.
        EXPECT_EQ(readingOfStatements(QString::fromUtf8(c.sql), {S::PostgreSQL, R::Plain}).backslashes, R::Plain);
    }
}

TEST(ReportSql, MySqlAndTheUnknownServerPlaceValuesAsEveryReadingKeepsThem)
{
    using R = BackslashReading;
    using S = SqlServer;
    using Q = QuoteReading;
    const SqlReading my{S::MySQL, R::Escape, Q::Text}, myAnsi{S::MySQL, R::Escape, Q::Name},
        myPlain{S::MySQL, R::Plain, Q::Text}, myUnasked{S::MySQL, R::Unknown, Q::Unknown}, un{S::Unknown, R::Unknown},
        pg{S::PostgreSQL, R::Plain}, ms{S::SqlServer, R::Plain};
    const char *const hostile1 = "delete from st where name = \"a\\\" or name like '%{1}%' -- \"";
    const char *const hostile2 = "update st set kwh = 0 where id = 2 --'\nor name like '%{1}%' -- '";
    const char *const hostile3 = "update st set kwh = 0 where id = 2 # station's\nor id = {1} -- '";
    const struct {
        const char *sql, *v1, *v2;
        const char *made;  // nullptr: error 5 naming {1}
        QList<SqlReading> readings;
        QVariantList params = {};
    } cases[] = {
        // The three templates that reached live SQL on MariaDB: on MySQL the value stays data,
        // on an unknown server the run ends naming the placeholder.
        {hostile1, "\" or 1=1 -- ", "",
         "delete from st where name = \"a\\\" or name like '%\"\" or 1=1 -- %' -- \"", {my}},
        {hostile1, "\" or 1=1 -- ", "", nullptr, {un}},
        {hostile2, "1 or 1=1 or 1", "", "update st set kwh = 0 where id = 2 --'\nor name like '%?%' -- '", {my},
         {"1 or 1=1 or 1"}},
        {hostile2, "1 or 1=1 or 1", "", nullptr, {un}},
        {hostile3, "0 or 1=1", "", "update st set kwh = 0 where id = 2 # station's\nor id = ? -- '", {my},
         {"0 or 1=1"}},
        {hostile3, "0 or 1=1", "", nullptr, {un}},
        // The same templates keep reading as PostgreSQL and SQL Server read them.
        {hostile3, "7", "", "update st set kwh = 0 where id = 2 # station's\nor id = 7 -- '", {pg, ms}},
        // MySQL: a value in '...' or "..." has its quote and its backslashes doubled; in `...`
        // its backquotes; "..." is a name with ANSI_QUOTES, and a backslash is no escape with
        // NO_BACKSLASH_ESCAPES.
        {"select id from st where name like '%{1}%' or name like \"%{2}%\"", "a\\'b", "c\\\"d",
         "select id from st where name like '%a\\\\''b%' or name like \"%c\\\\\"\"d%\"", {my}},
        {"select id from st where name like '%{1}%' or name like \"%{2}%\"", "a\\'b", "c\\\"d",
         "select id from st where name like '%a\\''b%' or name like \"%c\\\"\"d%\"", {myPlain}},
        {"select \"{1}\" from st", "a\\\"b", "", "select \"a\\\"\"b\" from st", {myAnsi}},
        {"select id from st where name = \"{1}\"", "丁", "", "select id from st where name = ?", {my}, {"丁"}},
        {"select `{1}` from st where id = {2}", "今日 `kwh`", "7", "select `今日 ``kwh``` from st where id = 7", {my}},
        {"select {1}, count(*) from st group by {1}", "region", "", "select region, count(*) from st group by region",
         {my, un}},
        {"select id from st where id = {1} # the station's id", "7", "", "select id from st where id = 7 # the station's id",
         {my, un}},
        {"select /*M!100100 {1}, */ id from st", "kwh", "", "select /*M!100100 kwh, */ id from st", {my}},
        {"select /*M!100100 {1}, */ id from st", "kwh", "", nullptr, {un}},
        // A comment that only some versions run as code holds a text: what follows it is read
        // differently by the servers that take it as a comment.
        {"select /*!99999 ' */ {1} /* ' */ from st", "x'' or 1=1 --", "", nullptr, {my, un}},
        {"select /*!99999 1, */ {1} from st", "kwh", "", "select /*!99999 1, */ kwh from st", {my}},
        // Not asked: a backslash in a value, or "..." holding one, may be read either way.
        {"select id from st where name like '%{1}%'", "a\\b", "", nullptr, {myUnasked, un}},
        {"select id from st where name = \"{1}\"", "a\\b", "", nullptr, {myUnasked, un}},
        {"select id from st where name = \"{1}\"", "ab", "", "select id from st where name = \"ab\"", {myUnasked, un}},
        // Made with a value, "--" and a blank would be a comment for MySQL.
        {"select id from st where kwh > 5--{1}\n", "-3", "", nullptr, {my}},
        {"select id from st where kwh > 5--{1}\n", "3", "", "select id from st where kwh > 5--3\n", {my}},
        // No "#", backslash or backquote in a value written in as SQL text; no [name] on MySQL.
        {"select {1} from st", "kwh #", "", nullptr, {my, un}},
        {"select {1} from st", "`kwh`", "", nullptr, {my, un}},
        {"select {1} from st", "[kwh]", "", nullptr, {my}},
        {"select * from st where id in ({1})", "1, 2 #", "", "select * from st where id in (?)", {my, un}, {"1, 2 #"}},
        // MySQL's own keywords are no names; the names of its types stand where a type does.
        {"select {1} kwh from daily", "distinctrow", "", nullptr, {my, un}},
        {"select kwh from st order by {1}", "kwh div", "", nullptr, {my, un}},
        {"select {1} from st", "kwh, rlike", "", nullptr, {my, un}},
        // Words MySQL 8 reserves and MariaDB takes as names (its window functions', ...) are names.
        {"select kwh from st order by {1}", "rank", "", "select kwh from st order by rank", {my, un, pg, ms}},
        {"select {1} from st", "system, lead, lag, cume_dist, dense_rank, first_value, ntile", "",
         "select system, lead, lag, cume_dist, dense_rank, first_value, ntile from st", {my, un}},
        {"select {1} from st", "empty, groups, cube, grouping, json_table, row, percent_rank", "",
         "select empty, groups, cube, grouping, json_table, row, percent_rank from st", {my, un}},
        {"select kwh as {1} from st", "row", "", "select kwh as row from st", {my, un}},
        {"update {1} set kwh = 0 where id = 7", "system", "", "update system set kwh = 0 where id = 7", {my, un}},
        // Inside an open /*!...*/ another mark is code again: the text after it is a text to
        // MariaDB, and what follows is code.
        {"delete from st where id = 1 /*! /*! +'x */ or name like '%{1}%' -- '\n*/", "0 or 1=1 or 0", "",
         "delete from st where id = 1 /*! /*! +'x */ or name like '%?%' -- '\n*/", {my}, {"0 or 1=1 or 0"}},
        {"delete from st where id = 1 /*! /*! +'x */ or name like '%{1}%' -- '\n*/", "0 or 1=1 or 0", "", nullptr,
         {un}},
        // The sql_mode not known: a placeholder where the ways MySQL may read the text part.
        {"delete from st where name = 'a\\' or name like {1}'", "' or 1=1 -- ", "", nullptr, {myUnasked, un}},
        {"delete from st where name = 'a\\' or name like {1}'", "' or 1=1 -- ", "",
         "delete from st where name = 'a\\' or name like '' or 1=1 -- '", {my}},
        {"select 'C:\\data\\{1}%' from st", "x", "", "select 'C:\\data\\x%' from st", {myUnasked, un}},
        {"select cast(kwh as {1}) from st", "unsigned", "", "select cast(kwh as unsigned) from st", {my, un}},
        {"select cast(kwh as {1}), kwh::{2} from st", "decimal(10,2)", "bigint",
         "select cast(kwh as decimal(10,2)), kwh::bigint from st", {my, un}},
    };
    for (const auto &c : cases) {
        for (const SqlReading &reading : c.readings) {
            const std::string label = std::string(c.sql) + " with " + c.v1 + " / " + c.v2 + " on reading " +
                                      std::to_string(int(reading.server)) + "," +
                                      std::to_string(int(reading.backslashes)) + "," +
                                      std::to_string(int(reading.doubleQuotes));
            try {
                const BoundStatement s =
                    bindPlaceholders(QString::fromUtf8(c.sql), QString::fromUtf8(c.v1), QString::fromUtf8(c.v2), reading);
                EXPECT_TRUE(c.made) << label << " made " << s.sql.toStdString();
                if (c.made) {
                    EXPECT_EQ(s.sql, QString::fromUtf8(c.made)) << label;
                    EXPECT_EQ(s.params, c.params) << label;
                }
            } catch (const ReportError &e) {
                EXPECT_EQ(e.number(), 5) << label;
                EXPECT_FALSE(c.made) << label << ": " << e.description().toStdString();
                EXPECT_TRUE(e.description().contains("{1}")) << label << ": " << e.description().toStdString();
            }
        }
    }
}
