#include "MariaDbServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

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

}  // namespace
