/*
 * Checks the recordset through RecordsetAccess: the tests call its navigation and field methods,
 * while the Recordset itself is only opened or configured directly. The fixture opens three
 * in-memory rows before each of its tests. The other tests build their own recordset, from no
 * rows, with a forward-only cursor, or from a SQLite file with bound parameters. Each error is
 * caught by wrapping the call in errorOf and comparing the code it yields with an error constant
 * or a plain number.
 */
#include "platform/com/Dispatch.h"
#include "platform/data/Recordset.h"
#include "platform/data/RecordsetAccess.h"
#include "tests/support/DispatchErrorOf.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro::data;
using lumaro::test::errorOf;

namespace {

// Fixture rows include a slash in a code, non-ASCII names and a null integer, so each test starts
// on the first of three records.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second row's Qty is an invalid QVariant typed as int, which reads back as null once
        // the cursor is on that row.
        rs.openRows({"Code", "Name", "Qty"}, {{"A/1", QString::fromUtf8("甲"), 3},
                                          {"B", QString::fromUtf8("乙"), QVariant(QMetaType::fromType<int>())},
                                          {"C", "c", 7}});
    }
    Recordset rs;
    // Declared after rs, so the pointer it takes refers to a member already constructed, since
    // members are built in declaration order.
    RecordsetAccess access{&rs};
};

}  // namespace

TEST_F(RecordsetTest, MovesOverTheRowsReadIntoMemory)
{
    EXPECT_EQ(access.recordCount(), 3);
    EXPECT_FALSE(access.bof());
    EXPECT_EQ(access.value("Name").toString(), QString::fromUtf8("甲"));
    // From row 0, move(2) lands on row 2, "C"; the lookup by "code" shows field names match
    // regardless of case.
    access.move(2);
    EXPECT_EQ(access.value("code").toString(), "C");
    access.moveNext();
    EXPECT_TRUE(access.eof());
    // Past the end, both reading a field and moving further raise NoCurrentRecord.
    EXPECT_EQ(errorOf([&] { access.value("Code"); }), error::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { access.moveNext(); }), error::NoCurrentRecord);
    access.moveFirst();
    access.move(1);
    EXPECT_TRUE(access.value("Qty").isNull());
    EXPECT_EQ(access.value(0).toString(), "B");
    // From row 1, move(-5) overshoots to before the first row and sets bof instead of raising;
    // move(10) from row 0 likewise ends at eof.
    access.move(-5);
    EXPECT_TRUE(access.bof());
    access.moveFirst();
    access.move(10);
    EXPECT_TRUE(access.eof());
}

TEST_F(RecordsetTest, FieldsByNameAndPositionAndMissingFieldRaises3265)
{
    EXPECT_EQ(access.fieldCount(), 3);
    EXPECT_EQ(access.fieldName(2), "Qty");
    // Positions 3 and -1 fall outside the three fields and an empty name matches none, so each
    // raises ItemNotFound; a differently cased name and an in-range position give 0, meaning no
    // error.
    const struct {
        QVariant index;
        qint32 error;
    } cases[] = {{"Nope", error::ItemNotFound}, {3, error::ItemNotFound}, {-1, error::ItemNotFound},
                 {"", error::ItemNotFound},     {"NAME", 0},              {2, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(errorOf([&] { access.value(c.index); }), c.error) << c.index.toString().toStdString();
}

TEST(Recordset, EmptyAndClosedAndForwardOnly)
{
    Recordset rs;
    RecordsetAccess access(&rs);
    // Before any open, even counting rows raises ObjectClosed.
    EXPECT_EQ(errorOf([&] { access.recordCount(); }), error::ObjectClosed);

    // With no rows, bof and eof hold at once and moveFirst is allowed, yet there is still no
    // current record to read.
    rs.openRows({"x"}, {});
    EXPECT_TRUE(access.bof());
    EXPECT_TRUE(access.eof());
    EXPECT_EQ(access.recordCount(), 0);
    access.moveFirst();
    EXPECT_EQ(errorOf([&] { access.value("x"); }), error::NoCurrentRecord);

    // Set before the reopen; the forward-only recordset then reports -1 as its count and refuses
    // moveFirst once it has moved on.
    rs.setCursorType(Recordset::ForwardOnly);
    rs.openRows({"x"}, {{1}, {2}});
    EXPECT_EQ(access.recordCount(), -1);
    access.moveNext();
    EXPECT_EQ(access.value("x").toInt(), 2);
    EXPECT_EQ(errorOf([&] { access.moveFirst(); }), error::CannotFetchBackward);
}

TEST(Recordset, ReadsAQueryWithBoundParametersOnce)
{
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rs");
        db.setDatabaseName(dir.filePath("t.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table T (id integer, name text, d date)"));
        ASSERT_TRUE(q.exec(QString::fromUtf8("insert into T values (1, '站一', '2024-02-29'), (2, 'x'' OR ''1''=''1', null)")));

        Recordset rs;
        // The text is bound rather than spliced into the SQL, so its quotes match the second row's
        // name literally and only id 2 comes back, with its null date.
        ASSERT_TRUE(rs.open(db, "select id, name, d from T where name = ? order by id", {"x' OR '1'='1"}));
        RecordsetAccess access(&rs);
        EXPECT_EQ(access.recordCount(), 1);
        EXPECT_EQ(access.value("id").toInt(), 2);
        EXPECT_TRUE(access.value("d").isNull());

        ASSERT_TRUE(rs.open(db, "select * from T order by id"));
        EXPECT_EQ(access.recordCount(), 2);
        EXPECT_EQ(access.value("name").toString(), QString::fromUtf8("站一"));

        // A failed open leaves an error text and a closed recordset, so the same access object now
        // raises ObjectClosed.
        EXPECT_FALSE(rs.open(db, "select * from Missing"));
        EXPECT_FALSE(rs.lastError().isEmpty());
        EXPECT_EQ(errorOf([&] { access.recordCount(); }), error::ObjectClosed);
    }
    // Called after the scope has closed, so no QSqlDatabase or QSqlQuery on the "rs" connection is
    // still alive when it is removed.
    QSqlDatabase::removeDatabase("rs");
}

TEST(RecordsetAccess, AnObjectWithoutTheMembersRaisesInsteadOfCrashing)
{
    QObject plain;
    RecordsetAccess access(&plain);
    // Neither case crashes: an object lacking the recordset members yields 438 from each call, and
    // a null target yields 424.
    EXPECT_EQ(errorOf([&] { access.recordCount(); }), 438);
    EXPECT_EQ(errorOf([&] { access.moveFirst(); }), 438);
    RecordsetAccess none(nullptr);
    EXPECT_EQ(errorOf([&] { none.eof(); }), 424);
}
