#include "report/CommandLine.h"
#include "report/ConnectionString.h"
#include "report/FrmMain.h"
#include "report/RangeCoord.h"
#include "report/ReportError.h"
#include "report/SqlTemplate.h"
#include "report/TemplatePath.h"

#include <gtest/gtest.h>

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

TEST(ReportSql, PlaceholdersBecomeBoundValuesThatCannotChangeTheStatement)
{
    const QString hostile = "x' OR '1'='1";
    const QString drop = "1; DROP TABLE T";
    const struct {
        QString sql, v1, v2;
        QString bound;
        QVariantList params;
    } cases[] = {
        {"select * from T where id={1}", "7", "", "select * from T where id=?", {7}},
        {"select * from T where id={1}", drop, "", "select * from T where id=?", {drop}},
        {"select * from T where name='{1}'", hostile, "", "select * from T where name=?", {hostile}},
        {"select * from T where name like 'A{1}%'", hostile, "", "select * from T where name like 'Ax'' OR ''1''=''1%'", {}},
        {"select * from T where a='{2}' and b={1} and c={2}", "1.5", "q", "select * from T where a=? and b=? and c=?",
         {"q", 1.5, "q"}},
        {"select '{1}''s', 'it''s {1}'", "v", "", "select 'v''s', 'it''s v'", {}},
        {"select {1}", "{2}", "boom", "select ?", {"{2}"}},  // a value is never searched again
        {"select 'open {1}", "a'b", "", "select 'open a''b", {}},
        {"update T set x=1", "", "", "update T set x=1", {}},
    };
    for (const auto &c : cases) {
        const BoundStatement s = bindPlaceholders(c.sql, c.v1, c.v2);
        EXPECT_EQ(s.sql, c.bound) << c.sql.toStdString();
        EXPECT_EQ(s.params, c.params) << c.sql.toStdString();
    }
}

TEST(ReportConnection, ValuesAreBracedSoTheyCannotAddKeys)
{
    DriverSettings settings;
    EXPECT_EQ(settings.driver, "FreeTDS");
    const QByteArray previous = qgetenv("REPORT_DB_PASSWORD");
    qunsetenv("REPORT_DB_PASSWORD");
    EXPECT_EQ(connectionString({"srv,1433", "sa", "p;w}d", "db;Driver={Evil}"}, settings),
              "Driver={FreeTDS};Server=srv;Port=1433;Database={db;Driver={Evil}}};Uid=sa;Pwd={p;w}}d};");
    settings.driver = "PostgreSQL Unicode";
    settings.options = "sslmode=disable";
    qputenv("REPORT_DB_PASSWORD", "from env");
    EXPECT_EQ(connectionString({"127.0.0.1:5432", "u", "", "d"}, settings),
              "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=d;Uid=u;Pwd=from env;sslmode=disable;");
    EXPECT_EQ(connectionValue(""), "{}");
    EXPECT_EQ(connectionValue(" x"), "{ x}");
    EXPECT_EQ(connectionValue("a=b"), "{a=b}");
    EXPECT_EQ(connectionString({"host", "u", "given", "d"}, settings),
              "Driver={PostgreSQL Unicode};Server=host;Database=d;Uid=u;Pwd=given;sslmode=disable;");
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
