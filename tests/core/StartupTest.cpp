/*
 * Checks the start-up steps. CheckDatabase creates a missing station database with its Station
 * table, keeps an existing one, and reports an unusable file while leaving it untouched. Main sets
 * the settings path in the program folder and opens the login window. Each test uses its own
 * temporary home and records the messages shown.
 */
#include "app/core/CoreState.h"
#include "app/core/StationDatabase.h"
#include "app/core/Startup.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace lumaro::core;

TEST(Startup, MissingDatabaseIsCreatedWithItsTable)
{
    lumaro::test::TempHome home;
    lumaro::test::MessageRecorder messages;
    CheckDatabase();
    EXPECT_TRUE(messages.texts().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(home.file("MSCONS.DLL")));
    StationConnection connection;
    ASSERT_TRUE(connection.isOpen());
    QSqlQuery query(connection.database());
    // Selecting every column by name fails if any column is missing, and the new table has no
    // rows.
    ASSERT_TRUE(query.exec("select ArraysType,BatteryType,Capacity,DeviceID,LoadType,PeakPower,Port,Power,"
                           "Remarks,StationName,Vmp,Voc,Voltage from Station"));
    EXPECT_FALSE(query.next());
}

TEST(Startup, ExistingDatabaseIsKept)
{
    lumaro::test::TempHome home;
    lumaro::test::MessageRecorder messages;
    CheckDatabase();
    {
        StationConnection connection;
        QSqlQuery query(connection.database());
        ASSERT_TRUE(query.exec("insert into Station (StationName, Port) values ('a', 'COM1,9600')"));
    }
    CheckDatabase();
    EXPECT_TRUE(messages.texts().isEmpty());
    StationConnection connection;
    QSqlQuery query(connection.database());
    ASSERT_TRUE(query.exec("select count(*) from Station"));
    ASSERT_TRUE(query.next());
    // A count of 1 shows the second check kept the inserted row.
    EXPECT_EQ(query.value(0).toInt(), 1);
}

TEST(Startup, UnusableDatabaseIsReportedAndLeftAlone)
{
    lumaro::test::TempHome home;
    lumaro::test::MessageRecorder messages;
    const QByteArray garbage("this is not a database, and it must not be overwritten");
    {
        QFile f(home.file("MSCONS.DLL"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    CheckDatabase();
    // Exactly one message names the file, and the file's bytes come back unchanged.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("MSCONS.DLL"));
    QFile f(home.file("MSCONS.DLL"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
}

TEST(Startup, MainSetsTheSettingsPathInTheProgramFolder)
{
    lumaro::test::TempHome home;
    lumaro::test::MessageRecorder messages;
    IniPath.clear();
    ASSERT_TRUE(Main());
    // The login window is found by its title among visible top-level windows, since it need not be
    // the active modal one, and is deleted so it does not outlive the test.
    QWidget *login = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8("登录"))
            login = w;
    ASSERT_NE(login, nullptr);
    delete login;
    EXPECT_EQ(IniPath, home.file("MSCON.DLL"));
    // After Main, nobody is logged in yet.
    EXPECT_TRUE(CurrentUser.isEmpty());
    EXPECT_TRUE(LoggedInFlag.isEmpty());
}
