/*
 * Exercises the station table functions against a database file in a temporary home. The fixture's
 * SetUp calls CheckDatabase first, so the table functions work on a newly made file. Writes go
 * through InsertStation, UpdateStation and DeleteStation. Lookups by name answer from an in-memory
 * copy that RefreshStationLookups reloads, a page at a time, while the old copy keeps answering.
 * Each read or change also reports whether it went through, met another program's lock, or found
 * the file unusable. Other tests reach the file directly through StationConnection, acting as
 * another program working behind the table's back.
 */
#include "app/core/StationDatabase.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/StationFiles.h"
#include "tests/support/StationLock.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include <cstdio>

using namespace lumaro::core;

namespace {

// The array type, battery type and remarks are the same for every row, and the remarks hold a
// quote and non-ASCII text, so every stored row also tests quoting and text round trips. Tests
// compare whole loaded records with a record built here.
StationRecord station(const QString &name, const QString &port, const QString &id)
{
    StationRecord r;
    r.StationName = name;
    r.Port = port;
    r.DeviceID = id;
    r.ArraysType = "c-Si";
    r.BatteryType = "Gel";
    r.Remarks = QString::fromUtf8("备注 'quoted'");
    return r;
}

class StationTableTest : public ::testing::Test {
protected:
    // SetUp runs after the members are built, so CheckDatabase makes its database in this test's
    // temporary home and not in one left by another test.
    void SetUp() override { CheckDatabase(); }
    lumaro::test::TempHome home;
    lumaro::test::MessageRecorder messages;
};

}  // namespace

TEST_F(StationTableTest, HostileTextIsStoredAndFoundVerbatim)
{
    // Quotes, an injection pattern, Chinese characters, comment markers and outer blanks all have
    // to come back exactly as stored; device ids 1 to 5 follow the order of the names.
    const QString names[] = {"a'b", "x' OR '1'='1", QString::fromUtf8("一号站"), "semi;colon--", "  blanks  "};
    int id = 1;
    for (const QString &name : names)
        ASSERT_TRUE(InsertStation(station(name, "COM1,9600", QString::number(id++)))) << name.toStdString();
    id = 1;
    for (const QString &name : names) {
        EXPECT_EQ(GetPortByStation(name), "COM1,9600") << name.toStdString();
        EXPECT_EQ(GetDeviceIdByStation(name), QString::number(id++));
        const auto lookup = LoadStation(name);
        ASSERT_TRUE(lookup.ok() && lookup.record);
        // The record is rebuilt with the DeviceID it loaded, which was already checked above, so
        // this compares every other field.
        EXPECT_EQ(*lookup.record, station(name, "COM1,9600", lookup.record->DeviceID));
    }
    // The injection text matched nothing but its own row.
    EXPECT_EQ(StationsOnPort("COM1,9600")->size(), std::size(names));
    // "x" begins the injection name but finds nothing, so a lookup matches the whole name and not
    // a prefix or a pattern.
    EXPECT_EQ(GetPortByStation("x"), "");
}

TEST_F(StationTableTest, UnknownNamesGiveEmptyResults)
{
    EXPECT_EQ(GetPortByStation("none"), "");
    EXPECT_EQ(GetDeviceIdByStation("none"), "");
    const auto lookup = LoadStation("none");
    // A missing name is still a read that went through: ok() holds and only the record is absent.
    // A damaged file (see StationTableBroken) fails instead.
    EXPECT_TRUE(lookup.ok());
    EXPECT_FALSE(lookup.record);
}

TEST_F(StationTableTest, StationsOfAPortInStoredOrder)
{
    ASSERT_TRUE(InsertStation(station("b", "COM1,9600", "2")));
    ASSERT_TRUE(InsertStation(station("c", "COM2,9600", "1")));
    ASSERT_TRUE(InsertStation(station("a", "COM1,9600", "1")));
    const auto stations = StationsOnPort("COM1,9600");
    ASSERT_TRUE(stations);
    ASSERT_EQ(stations->size(), 2u);
    // Rows come back in the order they were inserted (b, then a), not by name or device id.
    EXPECT_EQ((*stations)[0].StationName, "b");
    EXPECT_EQ((*stations)[1].StationName, "a");
    // An unused port gives an empty list, not a failed read.
    EXPECT_TRUE(StationsOnPort("COM9,9600")->empty());
}

TEST_F(StationTableTest, TwoRowsOfOneNameGiveTheFirst)
{
    ASSERT_TRUE(InsertStation(station("dup", "COM1,9600", "1")));
    ASSERT_TRUE(InsertStation(station("dup", "COM2,9600", "2")));
    // Duplicate names are allowed; lookups answer from the row inserted first (COM1, id 1), and
    // one delete removes both rows.
    EXPECT_EQ(GetPortByStation("dup"), "COM1,9600");
    EXPECT_EQ(LoadStation("dup").record->DeviceID, "1");
    ASSERT_TRUE(DeleteStation("dup"));
    EXPECT_FALSE(LoadStation("dup").record);
}

TEST_F(StationTableTest, UpdateReplacesTheStation)
{
    ASSERT_TRUE(InsertStation(station("old", "COM1,9600", "1")));
    // The update changes the name as well, so the old name must stop resolving.
    ASSERT_TRUE(UpdateStation("old", station("new", "COM2,9600", "5")));
    EXPECT_FALSE(LoadStation("old").record);
    EXPECT_EQ(GetDeviceIdByStation("new"), "5");
}

TEST_F(StationTableTest, UpdateIsAtomic)
{
    ASSERT_TRUE(InsertStation(station("keep", "COM1,9600", "1")));
    {
        StationConnection connection;
        QSqlQuery query(connection.database());
        // The trigger aborts any insert of a row named bad. UpdateStation still fails here, so the
        // update writes its new row by an insert, and the checks below show that nothing it did
        // before that step remains.
        ASSERT_TRUE(query.exec("create trigger refuse before insert on Station when new.StationName = 'bad' "
                               "begin select raise(abort, 'refused'); end"));
    }
    EXPECT_FALSE(UpdateStation("keep", station("bad", "COM1,9600", "1")));
    EXPECT_EQ(GetDeviceIdByStation("keep"), "1");
    EXPECT_EQ(StationsOnPort("COM1,9600")->size(), 1u);
}

TEST(StationTableBroken, DamagedDatabaseGivesEmptyResults)
{
    lumaro::test::TempHome home;
    lumaro::test::MessageRecorder messages;
    QFile f(home.file("MSCONS.DLL"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of one repeated value, which is no database, take the place of the database file.
    f.write(QByteArray(4096, '\x5A'));
    f.close();
    // Empty strings cannot tell failure from absence, but StationsOnPort without a value and
    // LoadStation not ok can, and every write fails.
    EXPECT_EQ(GetPortByStation("a"), "");
    EXPECT_EQ(GetDeviceIdByStation("a"), "");
    EXPECT_FALSE(StationsOnPort("COM1,9600"));
    EXPECT_FALSE(LoadStation("a").ok());
    EXPECT_FALSE(InsertStation(station("a", "COM1,9600", "1")));
    EXPECT_FALSE(DeleteStation("a"));
    EXPECT_FALSE(UpdateStation("a", station("b", "COM1,9600", "1")));
}

TEST(StationTableBroken, MissingDatabaseIsNotCreatedByLookups)
{
    // This test has no fixture and so no CheckDatabase: the database was never made, and neither a
    // lookup nor an insert creates it.
    lumaro::test::TempHome home;
    EXPECT_EQ(GetPortByStation("a"), "");
    EXPECT_FALSE(InsertStation(station("a", "COM1,9600", "1")));
    EXPECT_FALSE(QFile::exists(home.file("MSCONS.DLL")));
}

// The table reads and writes the file that is at its path now. A database renamed
// over it while the program runs is the one read and written from the next operation
// on, and the old, deleted file is not held open; a file removed is neither read nor
// made anew by a write; an unchanged file goes on being used.
TEST_F(StationTableTest, TheFileAtThePathIsTheOneReadAndWritten)
{
    const QString path = StationDatabasePath();
    const QString other = home.file("other.db");
    struct Case {
        const char *name;
        std::function<bool()> change;
        bool readable;
        const char *found;  // the station a load finds afterwards, or none
        std::optional<QStringList> fileAfterAdd;
    };
    // found names the only station a load still finds after the change, and fileAfterAdd is the
    // list of names in the file after the insert of added. It is nullopt when no file exists at
    // the path.
    const Case cases[] = {
        {"unchanged", [] { return true; }, true, "first", QStringList{"first", "added"}},
        {"another renamed over it",
         [&] { return lumaro::test::WriteStationDatabase(other, {"other"}) && ::rename(qPrintable(other), qPrintable(path)) == 0; },
         true, "other", QStringList{"other", "added"}},
        {"removed", [&] { return QFile::remove(path); }, false, nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with a new file that holds only first, and the checks below leave the
        // connection open on it before the change.
        QFile::remove(path);
        CheckDatabase();
        ASSERT_TRUE(InsertStation(station("first", "COM1,9600", "1")));
        ASSERT_TRUE(LoadStation("first").record) << "the connection is open on the first file";
        ASSERT_EQ(GetPortByStation("first"), "COM1,9600");

        ASSERT_TRUE(c.change());
        const StationLookup first = LoadStation("first");
        EXPECT_EQ(first.ok(), c.readable);
        // first is found only in the unchanged case; after the rename the file holds only other,
        // and after removal nothing is read.
        EXPECT_EQ(first.record.has_value(), c.found && QLatin1String(c.found) == QLatin1String("first"));
        EXPECT_EQ(LoadStation("other").record.has_value(), c.found && QLatin1String(c.found) == QLatin1String("other"));
        EXPECT_EQ(RefreshStationLookups(), c.readable);
        // Looks up the station the case expects to find, or first when there is none. The removed
        // case must give an empty port.
        EXPECT_EQ(GetPortByStation(c.found ? QString::fromLatin1(c.found) : QStringLiteral("first")),
                  c.found ? QStringLiteral("COM1,9600") : QString());
        EXPECT_EQ(StationsOnPort("COM1,9600").has_value(), c.readable);
        // After a rename or removal, the table must hold no open handle on the deleted file at
        // this path.
        EXPECT_FALSE(lumaro::test::HoldsDeletedFile(path)) << "the file that was replaced or removed is let go";

        EXPECT_EQ(InsertStation(station("added", "COM1,9600", "2")).ok(), c.readable);
        // In the removed case the insert fails and no file is made again, so the names in the file
        // are nullopt rather than an empty list.
        EXPECT_EQ(lumaro::test::StationNamesIn(path), c.fileAfterAdd);
        EXPECT_EQ(GetPortByStation("added"), c.readable ? QStringLiteral("COM1,9600") : QString());
        EXPECT_FALSE(lumaro::test::HoldsDeletedFile(path));
    }
}

TEST_F(StationTableTest, LookUpsAnswerFromACopyThatReloadsAndChangesRenew)
{
    ASSERT_TRUE(InsertStation(station("a", "COM1,9600", "1")));
    ASSERT_EQ(GetPortByStation("a"), "COM1,9600");

    // A change made to the file behind the program's back shows from the next reload on.
    {
        StationConnection connection;
        QSqlQuery query(connection.database());
        ASSERT_TRUE(query.exec("update Station set Port = 'COM3,4800', DeviceID = '7' where StationName = 'a'"));
        ASSERT_TRUE(query.exec("insert into Station (StationName, Port, DeviceID) values ('b', 'COM2,9600', '2')"));
    }
    // These direct writes are not yet in the copy: a still shows the old port and b is unknown
    // until the refresh.
    EXPECT_EQ(GetPortByStation("a"), "COM1,9600");
    EXPECT_EQ(GetDeviceIdByStation("b"), "");
    ASSERT_TRUE(RefreshStationLookups());
    EXPECT_EQ(GetPortByStation("a"), "COM3,4800");
    EXPECT_EQ(GetDeviceIdByStation("a"), "7");
    EXPECT_EQ(GetPortByStation("b"), "COM2,9600");

    // Every change through the table's own functions shows at once.
    struct Step {
        const char *what;
        std::function<bool()> change;
        const char *name;
        const char *port;
        const char *deviceId;
    };
    // Each step's name is the one looked up afterwards. After the rename, c must give empty
    // results and d, checked below, answers with 9.
    const Step steps[] = {
        {"insert", [] { return InsertStation(station("c", "COM4,9600", "4")).ok(); }, "c", "COM4,9600", "4"},
        {"update", [] { return UpdateStation("c", station("c", "COM5,9600", "9")).ok(); }, "c", "COM5,9600", "9"},
        {"rename", [] { return UpdateStation("c", station("d", "COM5,9600", "9")).ok(); }, "c", "", ""},
        {"delete", [] { return DeleteStation("b").ok(); }, "b", "", ""},
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(s.change()) << s.what;
        EXPECT_EQ(GetPortByStation(s.name), s.port) << s.what;
        EXPECT_EQ(GetDeviceIdByStation(s.name), s.deviceId) << s.what;
    }
    EXPECT_EQ(GetDeviceIdByStation("d"), "9");

    // Another program folder has its own stations: the copy of this one is not used there.
    {
        lumaro::test::TempHome other;
        // The new home starts without a database, so CheckDatabase makes one. None of the first
        // home's stations appear, and the insert of a goes to this file only.
        CheckDatabase();
        EXPECT_EQ(GetPortByStation("a"), "");
        ASSERT_TRUE(InsertStation(station("a", "COM9,9600", "3")));
        EXPECT_EQ(GetPortByStation("a"), "COM9,9600");
    }
    // Once the inner home is gone, the first home's copy answers again with the port set before.
    EXPECT_EQ(GetPortByStation("a"), "COM3,4800");
}

TEST_F(StationTableTest, AReloadOfManyStationsIsReadAPageAtATimeBehindTheCopyBefore)
{
    {
        StationConnection connection;
        QSqlQuery query(connection.database());
        ASSERT_TRUE(connection.database().transaction());
        ASSERT_TRUE(query.prepare("insert into Station (StationName, Port, DeviceID) values (?, 'COM1,9600', ?)"));
        for (int i = 1; i <= 2500; ++i) {
            query.addBindValue(QStringLiteral("s%1").arg(i));
            // Device ids cycle through 1 to 247; for s2400, 2400 % 247 is 177, so the id is 178.
            query.addBindValue(QString::number(i % 247 + 1));
            ASSERT_TRUE(query.exec());
        }
        ASSERT_TRUE(connection.database().commit());
    }
    ASSERT_EQ(GetDeviceIdByStation("s2400"), QString::number(2400 % 247 + 1));

    // Behind the program's back: one station changed, one added late in the table with
    // the name of an early one (the early row still answers), one new.
    {
        StationConnection connection;
        QSqlQuery query(connection.database());
        ASSERT_TRUE(query.exec("update Station set Port = 'COM2,4800' where StationName = 's2400'"));
        ASSERT_TRUE(query.exec("insert into Station (StationName, Port, DeviceID) values ('s5', 'COM9,9600', '9')"));
        ASSERT_TRUE(query.exec("insert into Station (StationName, Port, DeviceID) values ('new', 'COM3,9600', '3')"));
    }
    ASSERT_TRUE(RefreshStationLookups());
    // The reload is still reading pages when RefreshStationLookups returns, and lookups answer
    // from the previous copy until it ends.
    ASSERT_TRUE(StationLookupsRefreshing());
    EXPECT_EQ(GetPortByStation("s2400"), "COM1,9600");  // the copy before, until the new one is read
    EXPECT_EQ(GetPortByStation("new"), "");
    ASSERT_TRUE(lumaro::test::waitUntil([] { return !StationLookupsRefreshing(); }, 10000));
    EXPECT_EQ(GetPortByStation("s2400"), "COM2,4800");
    EXPECT_EQ(GetPortByStation("new"), "COM3,9600");
    // The second s5 row comes late in the table, yet the early row still answers after the paged
    // read.
    EXPECT_EQ(GetPortByStation("s5"), "COM1,9600");
    EXPECT_EQ(GetPortByStation("s2500"), "COM1,9600");

    // A change through the table while a refresh reads overtakes it and shows at once.
    ASSERT_TRUE(RefreshStationLookups());
    ASSERT_TRUE(StationLookupsRefreshing());
    ASSERT_TRUE(InsertStation(station("later", "COM4,9600", "4")));
    // A change through the table while a reload reads ends that reload, and its result shows at
    // once together with what the earlier reload had found.
    EXPECT_FALSE(StationLookupsRefreshing());
    EXPECT_EQ(GetPortByStation("later"), "COM4,9600");
    EXPECT_EQ(GetPortByStation("s2400"), "COM2,4800");
}

// Each read and change says in its own result why it did not go through: another
// program's lock on a sound file, or a file that cannot be used. The answer of one
// operation is not carried over to the next (a lock met before says nothing about a
// damaged file after it), and once the lock has ended the same operation goes through.
TEST_F(StationTableTest, EachResultSaysWhetherALockOrAnUnusableFileStoppedIt)
{
    const QString path = StationDatabasePath();
    struct Operation {
        const char *name;
        std::function<StationStatus()> run;
    };
    const Operation operations[] = {
        {"readable", [] { return StationTableReadable(); }},
        {"stations on a port", [] { return StationStatus(StationsOnPort("COM1,9600")); }},
        {"a page of a port", [] { return StationStatus(StationsOnPortPage("COM1,9600", 0, 10)); }},
        {"all stations", [] { return StationStatus(AllStations()); }},
        {"stations on no port", [] { return StationStatus(StationsNotOnPorts({"COM2,9600"})); }},
        {"load", [] { return StationStatus(LoadStation("a")); }},
        {"insert", [] { return InsertStation(station("b", "COM1,9600", "2")); }},
        {"delete", [] { return DeleteStation("a"); }},
        {"update", [] { return UpdateStation("a", station("c", "COM1,9600", "3")); }},
    };
    enum class File { Sound, Locked, Damaged };
    // Locked expects Locked, Damaged expects Failed, and Sound expects Done, whichever operation
    // runs.
    const std::pair<File, StationOutcome> files[] = {
        {File::Locked, StationOutcome::Locked},
        {File::Damaged, StationOutcome::Failed},
        {File::Sound, StationOutcome::Done},
    };
    for (const Operation &op : operations) {
        for (const auto &[file, outcome] : files) {
            SCOPED_TRACE(std::string(op.name) + (file == File::Locked ? ", locked" : file == File::Damaged ? ", damaged" : ", sound"));
            // Each pair starts from a new file holding only a, so the result of one run cannot be
            // carried into the next.
            QFile::remove(path);
            CheckDatabase();
            ASSERT_TRUE(InsertStation(station("a", "COM1,9600", "1")));
            if (file == File::Damaged) {
                // The sound file is removed first so that the junk bytes replace it rather than
                // overwrite it in place.
                ASSERT_TRUE(QFile::remove(path));
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(4096, '\x5A'));
            }
            std::optional<lumaro::test::StationLock> lock;
            if (file == File::Locked) {
                lock.emplace(path);
                ASSERT_TRUE(lock->isHeld());
            }
            const StationStatus result = op.run();
            EXPECT_EQ(result.outcome(), outcome);
            EXPECT_EQ(result.ok(), outcome == StationOutcome::Done);
            EXPECT_EQ(result.locked(), outcome == StationOutcome::Locked);
            // Only a lock has an end to wait for; a damaged file or a sound one needs no second
            // run.
            if (file != File::Locked)
                continue;
            // The lock is released before the checks: the file still holds only a, so no change
            // was written while it was held, and running the same operation again now gives Done.
            lock.reset();
            EXPECT_EQ(lumaro::test::StationNamesIn(path), QStringList{"a"}) << "nothing was changed during the lock";
            EXPECT_EQ(op.run().outcome(), StationOutcome::Done) << "the same operation once the lock has ended";
        }
    }
}

// A result holds the value read, or none at all when the read failed.
TEST(StationResult, HoldsTheValueOnlyWhenTheReadWentThrough)
{
    const StationResult<std::vector<int>> read(std::vector<int>{1, 2});
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read->size(), 2u);
    for (const StationOutcome failure : {StationOutcome::Locked, StationOutcome::Failed}) {
        const StationResult<std::vector<int>> failed(failure);
        EXPECT_FALSE(failed.has_value());
        // A failed result is false as a bool and has no value, yet it still reports which failure
        // stopped it.
        EXPECT_FALSE(failed);
        EXPECT_EQ(failed.outcome(), failure);
    }
    // Done without a value cannot pass for a read that went through.
    const StationResult<int> noValue(StationOutcome::Done);
    EXPECT_FALSE(noValue.has_value());
    // A result built as Done but given no value reports Failed, so only a real value counts as a
    // read that went through.
    EXPECT_EQ(noValue.outcome(), StationOutcome::Failed);
}
