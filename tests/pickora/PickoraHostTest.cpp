#include "PickoraTestSupport.h"

#include "platform/data/Recordset.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro;
using namespace lumaro::test;

namespace {

// A SQLite database file with a small table of stations.
class StationDb {
public:
    StationDb()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("stations.db")));
        EXPECT_TRUE(m_db.open());
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE station (code TEXT, name TEXT, site TEXT, kw REAL)")));
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO station VALUES ('S1', '东坡站', 'hill', 5.5), "
                                          "('S2', 'Lakeside', NULL, 3), ('S3', 'River', 'valley', NULL)")));
    }
    ~StationDb()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    const QSqlDatabase &db() const { return m_db; }

private:
    QTemporaryDir m_dir;
    QString m_name = QStringLiteral("pickora_host");
    QSqlDatabase m_db;
};

}  // namespace

TEST(PickoraHost, RegisteredCreatedByProgramIdentifierAndFilledFromSqlite)
{
    PickoraRig rig;
    rig.add(QStringLiteral("List1"));
    com::Dispatch &list = rig.dispatch(QStringLiteral("List1"));
    EXPECT_EQ(list.classInfo().progId, "Pickora.ChoosaList");
    EXPECT_EQ(list.classInfo().clsid, QUuid("{2E3C989C-903B-46D2-85F6-5CAB9BEDAC38}"));
    EXPECT_EQ(list.get(QStringLiteral("getMaxRows")).value.toInt(), 500);
    EXPECT_EQ(list.get(QStringLiteral("value")).value.toInt(), 4);
    EXPECT_TRUE(list.get(QStringLiteral("CancelChr39")).value.toBool());

    StationDb stations;
    data::Recordset rs;
    ASSERT_TRUE(rs.open(stations.db(), QStringLiteral("SELECT code, name, site FROM station WHERE kw > ? OR kw IS NULL "
                                                      "ORDER BY code"),
                        {1.0}))
        << rs.lastError().toStdString();

    // By field name: the name is the text, the code the key; reading stops at the end.
    QVariantList args{objectArg(&rs), QStringLiteral("name"), QStringLiteral("code")};
    com::DispatchResult r = list.call(QStringLiteral("ListAddItemFromRs"), args);
    ASSERT_TRUE(r.ok()) << r.description.toStdString();
    EXPECT_TRUE(rs.isEof());

    // A field the recordset lacks reaches the host as the recordset's own error.
    rs.MoveFirst();
    args = {objectArg(&rs), QStringLiteral("name"), QStringLiteral("nosuch")};
    EXPECT_EQ(errorOf(list.call(QStringLiteral("ListAddItemFromRs"), args)), 3265);
    // No object, and an object that is no recordset.
    args = {objectArg(nullptr), QStringLiteral("name"), QStringLiteral("code")};
    EXPECT_EQ(errorOf(list.call(QStringLiteral("ListAddItemFromRs"), args)), 91);
    QObject plain;
    args = {objectArg(&plain), QStringLiteral("name"), QStringLiteral("code")};
    EXPECT_EQ(errorOf(list.call(QStringLiteral("ListAddItemFromRs"), args)), 438);

    // The table form: the by-reference search count comes back as 100.
    rs.MoveFirst();
    QVariantList table{objectArg(&rs), 7};
    r = list.call(QStringLiteral("TableAddItemFromRs"), table);
    ASSERT_TRUE(r.ok()) << r.description.toStdString();
    EXPECT_EQ(table.at(1).toInt(), 100);
    EXPECT_TRUE(rs.isEof());

    // The list takes the focus and makes its grid; the grid is the ListItems object.
    EXPECT_EQ(list.get(QStringLiteral("ListItems")).value.value<QObject *>(), nullptr);
    rig.box(QStringLiteral("List1"))->setFocus(Qt::OtherFocusReason);
    QObject *grid = list.get(QStringLiteral("ListItems")).value.value<QObject *>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->objectName(), "lstListData");
    EXPECT_FALSE(qobject_cast<QWidget *>(grid)->isVisible());

    // Opened, the list shows every item read: the stations' names from the list form,
    // then from the table form.
    r = list.call(QStringLiteral("DropList"));
    ASSERT_TRUE(r.ok()) << r.description.toStdString();
    EXPECT_TRUE(list.get(QStringLiteral("Expanded")).value.toBool());
    auto *cells = grid->findChild<QTableWidget *>();
    ASSERT_TRUE(cells);
    QStringList shown;
    for (int row = 0; row < cells->rowCount(); ++row)
        shown << (cells->item(row, 0) ? cells->item(row, 0)->text() : QString());
    const QStringList names{QString::fromUtf8("东坡站"), "Lakeside", "River"};
    EXPECT_EQ(shown, names + names);
    ASSERT_TRUE(list.put(QStringLiteral("Expanded"), false).ok());
    EXPECT_FALSE(qobject_cast<QWidget *>(grid)->isVisible());
}

// Saved with the host's form and loaded again: the saved keys come back, ShowListStyle
// (never saved) starts as ForAll again.
TEST(PickoraHost, ReloadedFormKeepsTheSavedKeysAndLosesShowListStyle)
{
    PickoraRig rig;
    rig.add(QStringLiteral("List1"));
    com::Dispatch &list = rig.dispatch(QStringLiteral("List1"));
    ASSERT_TRUE(list.put(QStringLiteral("ShowListStyle"), 1).ok());
    ASSERT_TRUE(list.put(QStringLiteral("CancelChr39"), false).ok());
    ASSERT_TRUE(list.put(QStringLiteral("Text"), QString::fromUtf8("东坡站")).ok());
    ASSERT_TRUE(list.put(QStringLiteral("ListWidth"), -1).ok());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.json"));
    QString error;
    ASSERT_TRUE(rig.form().save(path, &error)) << error.toStdString();
    ASSERT_TRUE(rig.form().load(path, &error)) << error.toStdString();
    EXPECT_TRUE(rig.form().loadErrors().isEmpty()) << rig.form().loadErrors().join('\n').toStdString();
    com::Dispatch &again = rig.dispatch(QStringLiteral("List1"));
    EXPECT_EQ(again.get(QStringLiteral("ShowListStyle")).value.toInt(), 0);
    EXPECT_FALSE(again.get(QStringLiteral("CancelChr39")).value.toBool());
    EXPECT_EQ(again.get(QStringLiteral("Text")).value.toString(), QString::fromUtf8("东坡站"));
    EXPECT_EQ(again.get(QStringLiteral("ListWidth")).value.toInt(), -1);
    EXPECT_EQ(again.get(QStringLiteral("value")).value.toInt(), 4);
}
