/*
 * Fills a ChoosaList from recordsets opened on a SQLite database kept in a temporary folder. The
 * Stations fixture creates and fills the station table before each test and removes its connection
 * after it. The open helper asserts that a statement ran, and raised turns a thrown DispatchError
 * into its number. The tests check RecordsetAccess reads first, then ListAddItemFromRs and
 * TableAddItemFromRs on full, empty and failing sets, and that a failed call leaves the earlier
 * items and a later good call whole.
 */
#include "PickoraTestSupport.h"

#include "controls/input/pickora/ChoosaList.h"
#include "platform/data/Recordset.h"
#include "platform/data/RecordsetAccess.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// A SQLite database with the stations the lists are filled from. Codes are keys, names
// the shown texts; two fields hold a NULL.
class Stations : public ::testing::Test {
protected:
    // The connection name is fixed, so TearDown must remove it before the next test adds it again;
    // the database file lives in dir and goes with the fixture.
    void SetUp() override
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pickora_rs"));
        db.setDatabaseName(dir.filePath(QStringLiteral("stations.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE station (code TEXT, name TEXT, site TEXT, kw REAL, note TEXT)")));
        // S2 has no site, S3 has neither name nor kw, and S4's name holds an apostrophe, written
        // doubled inside the SQL literal.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO station VALUES "
                                          "('S1', '东坡站', 'hill', 5.5, 'a'), ('S2', 'Lakeside', NULL, 3, 'b'), "
                                          "('S3', NULL, 'valley', NULL, 'c'), ('S4', 'O''Brien', 'bog', 2, 'd')")));
    }
    // The db handle is reset before removeDatabase because Qt treats a connection as still in use
    // while any QSqlDatabase copy of it lives.
    void TearDown() override
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("pickora_rs"));
    }
    // A failing ASSERT here returns only from this helper; the calling test runs on.
    void open(data::Recordset &rs, const QString &sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(rs.open(db, sql, params)) << rs.lastError().toStdString();
    }

    QTemporaryDir dir;
    QSqlDatabase db;
};

// Gives 0 when f throws nothing; exceptions of other types pass through to the test.
template <typename F>
qint32 raised(F &&f)
{
    try {
        f();
    } catch (const com::DispatchError &e) {
        return e.number();
    }
    return 0;
}

}  // namespace

// The set has four records of three fields, so an unknown name, position 3 (one past the last) and
// -1 all raise 3265.
TEST_F(Stations, RecordsetReadsNullsEmptySetsAndFieldsByNameAndPosition)
{
    data::Recordset rs;
    open(rs, QStringLiteral("SELECT code, name, site FROM station ORDER BY code"));
    const data::RecordsetAccess a(&rs);
    EXPECT_EQ(a.recordCount(), 4);
    EXPECT_EQ(a.fieldCount(), 3);
    EXPECT_EQ(a.fieldName(1), "name");
    EXPECT_EQ(a.value(QStringLiteral("NAME")).toString(), QString::fromUtf8("东坡站"));  // letter case ignored
    EXPECT_EQ(a.value(0).toString(), "S1");
    EXPECT_EQ(raised([&] { a.value(QStringLiteral("kw")); }), 3265);
    EXPECT_EQ(raised([&] { a.value(3); }), 3265);
    EXPECT_EQ(raised([&] { a.value(-1); }), 3265);
    // One step puts the set on S2, whose site is NULL; the next puts it on S3, whose name at
    // position 1 is NULL.
    a.moveNext();
    EXPECT_TRUE(a.value(QStringLiteral("site")).isNull());
    a.moveNext();
    EXPECT_TRUE(a.value(1).isNull());

    // A value with an apostrophe is bound, never spliced into the statement.
    data::Recordset one;
    open(one, QStringLiteral("SELECT code FROM station WHERE name = ?"), {QStringLiteral("O'Brien")});
    EXPECT_EQ(data::RecordsetAccess(&one).value(0).toString(), "S4");

    // A set with no records is both at bof and eof, yet its field count and names still come from
    // the statement.
    data::Recordset empty;
    open(empty, QStringLiteral("SELECT code, name FROM station WHERE code = ?"), {QStringLiteral("none")});
    const data::RecordsetAccess e(&empty);
    EXPECT_TRUE(e.bof());
    EXPECT_TRUE(e.eof());
    EXPECT_EQ(e.recordCount(), 0);
    EXPECT_EQ(e.fieldCount(), 2);
    EXPECT_EQ(e.fieldName(1), "name");
}

TEST_F(Stations, ListsReadFromTheCurrentRecordToTheEndWithNullsAsEmptyTexts)
{
    ListRig rig;
    input::ChoosaList &list = rig.list();
    data::Recordset rs;
    open(rs, QStringLiteral("SELECT code, name, site, kw FROM station ORDER BY code"));
    // The set now stands on S2, so three items are read, S2 to S4, and S3's NULL name becomes an
    // empty text.
    rs.MoveNext();  // the first record is not read: reading starts where the set stands
    QObject *rsObject = &rs;
    QVariantList args{objectArg(rsObject), QStringLiteral("name"), QStringLiteral("code")};
    ASSERT_TRUE(rig.d().call(u"ListAddItemFromRs", args).ok());
    EXPECT_TRUE(rs.isEof());
    EXPECT_EQ(list.itemTexts(), QStringList({"Lakeside", "", "O'Brien"}));
    EXPECT_EQ(list.itemKeys(), QStringList({"S2", "S3", "S4"}));
    EXPECT_FALSE(list.tableMode());

    // The table form: field 0 the key, field 1 the text, the rest further columns titled
    // by their names; the search count comes back as 100 whatever the caller passed.
    for (const QVariant &given : {QVariant(0), QVariant(-5), QVariant(1000), QVariant()}) {
        ASSERT_TRUE(rig.d().call(u"Clear").ok());
        rs.MoveFirst();
        QVariantList table{objectArg(rsObject)};
        if (given.isValid())
            table << given;
        const com::DispatchResult r = rig.d().call(u"TableAddItemFromRs", table);
        ASSERT_TRUE(r.ok()) << r.description.toStdString();
        // The second argument is read back after the call, as the method writes 100 into it.
        if (given.isValid()) {
            EXPECT_EQ(table.at(1).toInt(), 100) << given.toInt();
        }
    }
    EXPECT_TRUE(list.tableMode());
    EXPECT_EQ(list.lastItem(), 3);
    EXPECT_EQ(list.extraColumns(), 2);
    EXPECT_EQ(list.searchColumns(), 2);
    EXPECT_EQ(list.shownColumns(), 3);
    EXPECT_EQ(list.columnTitles(), QStringList({"name", "site", "kw"}));
    EXPECT_EQ(list.itemTexts().at(0), QString::fromUtf8("东坡站"));
    EXPECT_EQ(list.itemKeys().at(2), "S3");
    // itemCell takes the column first, then the row: column 0 is site and column 1 is kw, so row 0
    // (S1) has kw 5.5, while row 1 (S2) and row 2 (S3) hold NULLs.
    EXPECT_EQ(list.itemCell(0, 1), "");     // NULL site
    EXPECT_EQ(list.itemCell(1, 0), "5.5");
    EXPECT_EQ(list.itemCell(1, 2), "");     // NULL kw
}

// The table item fixes one extra column; the empty set adds nothing, so lastItem stays 0, yet the
// list call still clears table mode, the table call sets it again, and the titles come from the
// field names.
TEST_F(Stations, EmptySetsAddNothingAndSetTheModeAsTheMethodDoes)
{
    ListRig rig;
    input::ChoosaList &list = rig.list();
    data::Recordset empty;
    open(empty, QStringLiteral("SELECT code, name, site FROM station WHERE 0"));
    QObject *rsObject = &empty;
    ASSERT_TRUE(rig.d().call(u"TableAddItem", {QStringLiteral("'t','c'")}).ok());
    QVariantList args{objectArg(rsObject), QStringLiteral("name"), QStringLiteral("code")};
    ASSERT_TRUE(rig.d().call(u"ListAddItemFromRs", args).ok());
    EXPECT_FALSE(list.tableMode());
    EXPECT_EQ(list.lastItem(), 0);
    QVariantList table{objectArg(rsObject)};
    ASSERT_TRUE(rig.d().call(u"TableAddItemFromRs", table).ok());
    EXPECT_TRUE(list.tableMode());
    EXPECT_EQ(list.lastItem(), 0);
    EXPECT_EQ(list.columnTitles(), QStringList({"name", "site"}));
}

// With one extra column fixed before, a five-field set brings three extra columns and fails with
// 9; a set with one field also fails with 9; no object gives 91 and a plain QObject gives 438.
TEST_F(Stations, FailingRecordsetCallsStoreNothingOfTheFailingItemAndTheListGoesOn)
{
    struct Case {
        const char *name;
        const char *sql;          // empty: no object
        const char *method;
        int error;
    };
    const Case cases[] = {
        {"a field name the set lacks", "SELECT code, name FROM station ORDER BY code", "list:name,nosuch", 3265},
        {"the key field missing", "SELECT code, name FROM station ORDER BY code", "list:nosuch,code", 3265},
        {"more fields than the columns fixed before", "SELECT code, name, site, kw, note FROM station", "table", 9},
        {"a set with one field", "SELECT code FROM station", "table", 9},
        {"no object", "", "list:name,code", 91},
        {"no object, table", "", "table", 91},
        {"an object that is no recordset", "plain", "list:name,code", 438},
        {"an object that is no recordset, table", "plain", "table", 438},
    };
    for (const Case &c : cases) {
        ListRig rig;
        input::ChoosaList &list = rig.list();
        // Items before the failing call: one list item and one table item with one column.
        ASSERT_TRUE(rig.d().call(u"ListAddItem", {QStringLiteral("first"), QStringLiteral("k0")}).ok());
        ASSERT_TRUE(rig.d().call(u"TableAddItem", {QStringLiteral("'second','s'"), QStringLiteral("k1")}).ok());
        data::Recordset rs;
        QObject plain;
        QObject *object = nullptr;
        // The word plain picks an object that is no recordset, and an empty statement leaves the
        // object null.
        if (QLatin1String(c.sql) == QLatin1String("plain")) {
            object = &plain;
        } else if (*c.sql) {
            open(rs, QString::fromLatin1(c.sql));
            object = &rs;
        }
        const QString method = QString::fromLatin1(c.method);
        com::DispatchResult r;
        if (method.startsWith("list:")) {
            const QStringList names = method.mid(5).split(',');
            QVariantList args{objectArg(object), names.at(0), names.at(1)};
            r = rig.d().call(u"ListAddItemFromRs", args);
        } else {
            QVariantList args{objectArg(object)};
            r = rig.d().call(u"TableAddItemFromRs", args);
        }
        EXPECT_EQ(errorOf(r), c.error) << c.name;
        EXPECT_EQ(list.lastItem(), 1) << c.name;
        EXPECT_EQ(list.itemTexts(), QStringList({"first", "second"})) << c.name;
        EXPECT_EQ(list.itemKeys(), QStringList({"k0", "k1"})) << c.name;
        EXPECT_EQ(list.itemCell(0, 1), "s") << c.name;
        // The list still works: an item and a good recordset are stored whole.
        ASSERT_TRUE(rig.d().call(u"ListAddItem", {QStringLiteral("third"), QStringLiteral("k2")}).ok()) << c.name;
        // Three fields give one extra column, the count already fixed, so all four records are
        // added: rows 3 to 6, lastItem 6, and row 6 is S4 with site bog.
        data::Recordset good;
        open(good, QStringLiteral("SELECT code, name, site FROM station ORDER BY code"));
        QObject *goodObject = &good;
        QVariantList args{objectArg(goodObject)};
        ASSERT_TRUE(rig.d().call(u"TableAddItemFromRs", args).ok()) << c.name;
        EXPECT_EQ(list.lastItem(), 6) << c.name;
        EXPECT_EQ(list.itemTexts().size(), 7) << c.name;
        EXPECT_EQ(list.itemKeys().size(), 7) << c.name;
        EXPECT_EQ(list.itemCell(0, 6), "bog") << c.name;
        // Dropping the list with the focus checks that its grid can still be built and opened
        // after the failure.
        rig.focusList();
        EXPECT_TRUE(rig.d().call(u"DropList").ok()) << c.name;
        rig.focusOther();
    }
}
