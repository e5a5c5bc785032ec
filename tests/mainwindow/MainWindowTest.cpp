/*
 * Drives the program's main window through its station loader, discovery, log box, user rights,
 * child windows, toolbar and dialogs, each test on a fresh home from MainWindowScene and a checked
 * station database. Tests write ports with savePorts and stations with InsertStation before
 * openMain, then wait with waitUntil until loaderDone reports that Timer2 has stopped. Modal
 * dialogs are answered from inside their own loops by onNextModal or a polling timer, and message
 * boxes by the MessageRecorder, so no command blocks. Log expectations read main->logText(), often
 * only the part after the last reload line.
 */
#include "app/core/CoreState.h"
#include "app/core/FrmAddStation.h"
#include "app/core/FrmPortConfiguration.h"
#include "app/core/Login.h"
#include "app/core/FrmMDI.h"
#include "app/core/PortList.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Settings.h"
#include "app/core/StationDatabase.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "app/device/FrmControlParameter.h"
#include "app/device/FrmFactoryOperation.h"
#include "app/device/FrmGeneralGLoadConfiguration.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "platform/grid/FlexGrid.h"
#include "tests/mainwindow/MainWindowScene.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/StationFiles.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QTextDocument>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>

using namespace lumaro::core;
using lumaro::test::waitUntil;
using PollerWindow = lumaro::monitoring::FrmGlobalMonitoring;
using Logger = lumaro::history::FrmMaintenanceRecord;

namespace {

// Only name, port and device ID are set; every other field of the record keeps its default.
StationRecord station(const QString &name, const QString &port, const QString &id)
{
    StationRecord r;
    r.StationName = name;
    r.Port = port;
    r.DeviceID = id;
    return r;
}

class MainWindowTest : public lumaro::test::MainWindowScene {
protected:
    // The scene's SetUp runs first: it points IniPath into the temporary home and resets the
    // registered windows before the database is checked.
    void SetUp() override
    {
        MainWindowScene::SetUp();
        CheckDatabase();
    }
    // QTreeWidgetItemIterator visits every item, collapsed or not, parents before their children,
    // so a whole tree compares as one flat list.
    QStringList treeTexts() const
    {
        QStringList texts;
        for (QTreeWidgetItemIterator it(main->TreeView1); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    }
};

}  // namespace

TEST_F(MainWindowTest, LoaderFillsTreeAndBothGridsInOneOrder)
{
    // The station "stray" uses COM9, which is not in this port list, and "twin" reuses b1's port
    // and ID, so both must be reported rather than listed.
    ASSERT_TRUE(savePorts({"COM1,9600", "COM2,9600", "COM3,9600"}));
    ASSERT_TRUE(InsertStation(station("b1", "COM2,9600", "1")));
    ASSERT_TRUE(InsertStation(station("a1", "COM1,9600", "1")));
    ASSERT_TRUE(InsertStation(station("a2", "COM1,9600", "2")));
    ASSERT_TRUE(InsertStation(station("stray", "COM9,9600", "1")));
    ASSERT_TRUE(InsertStation(station("twin", "COM2,9600", "1")));
    openMain();
    // Right after opening, only the root and the port nodes exist; stations arrive later, tick by
    // tick, while Timer2 runs.
    EXPECT_EQ(treeTexts(), (QStringList{QString::fromUtf8("站点资源管理器"), "COM1,9600", "COM2,9600", "COM3,9600"}));
    EXPECT_TRUE(main->Timer2->isEnabled());
    auto *overview = Windows::get<PollerWindow>()->VsFList1;
    auto *logger = Windows::get<Logger>()->VSFlexGrid1;

    // One port per 300 ms tick.
    ASSERT_TRUE(waitUntil([&] { return main->PortCounter >= 1; }, 2000));
    // After the first tick only COM1's stations are in the overview, even though b1 was inserted
    // before them: rows follow the port list, not insertion order.
    EXPECT_EQ(column(overview, 0), (QStringList{"a1", "a2"}));
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    // With three ports in the list, the counter is expected to end at 4.
    EXPECT_EQ(main->PortCounter, 4);
    const QStringList order{"a1", "a2", "b1"};
    EXPECT_EQ(column(overview, 0), order);
    // The overview holds name and ID in columns 0 and 1, and the logger grid holds them in columns
    // 1 and 2; both must list the same stations in the same row order.
    EXPECT_EQ(column(overview, 1), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(column(logger, 1), order);
    EXPECT_EQ(column(logger, 2), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(treeTexts(), (QStringList{QString::fromUtf8("站点资源管理器"), "COM1,9600", "a1", "a2", "COM2,9600",
                                        "b1", "COM3,9600"}));
    // Station nodes are keyed by port text plus device ID, so "COM1,9600,2" finds a2.
    EXPECT_EQ(main->nodeByKey("COM1,9600,2")->text(0), "a2");
    // The poller is shown and discovery is started after the last port.
    EXPECT_TRUE(Windows::get<PollerWindow>()->Timer4->isEnabled());
    // It is shown behind the live page, which stays in front.
    EXPECT_TRUE(Windows::get<PollerWindow>()->isVisible());
    EXPECT_EQ(main->frontChild()->widget(), Windows::get<lumaro::monitoring::FrmRealTimeMonitoring>());
    // Stations the bus cannot hold are reported, not dropped silently.
    const QString log = main->logText();
    // b1 was inserted before twin, so b1 keeps the address and twin is the one reported.
    EXPECT_TRUE(log.contains(QString::fromUtf8("站点 twin 与站点 b1 的设备ID相同")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("站点 stray 的通讯端口 COM9,9600 未配置")));

    // A reload empties everything and refills it.
    Windows::get<PollerWindow>()->VsFList1->setTextMatrix(1, 14, "1");
    Windows::get<lumaro::monitoring::FrmRealTimeMonitoring>()->Combo1->addItem("a1");
    main->RefreshAllStations->trigger();
    // The emptying happens inside trigger itself: straight after it, both grids hold only their
    // title row, the picker is empty and the port counter is back at 0.
    EXPECT_EQ(overview->rows(), 1);
    EXPECT_EQ(logger->rows(), 1);
    EXPECT_EQ(Windows::get<lumaro::monitoring::FrmRealTimeMonitoring>()->Combo1->count(), 0);
    EXPECT_EQ(main->PortCounter, 0);
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    EXPECT_EQ(column(overview, 0), order);
    // The refilled row 1 is a1 again, but its column 14 mark is gone, so rows are rebuilt rather
    // than reused.
    EXPECT_EQ(overview->textMatrix(1, 14), "");
}

TEST_F(MainWindowTest, StationsThatOneAddressReachesLoadOnce)
{
    // Each of these texts is sent as device 1 or device 2.
    ASSERT_TRUE(savePorts({"COM1,9600"}));
    // The first station inserted for an address keeps it. Here "01", "001", " 1 " and "1e3" all
    // reach address 1, and "2.5" reaches address 2, as the log keys below show.
    const std::pair<const char *, const char *> stations[] = {
        {"one", "1"}, {"zero-one", "01"}, {"two", "2"}, {"triple", "001"}, {"blanks", " 1 "},
        {"exponent", "1e3"}, {"half", "2.5"}, {"three", "3"}};
    for (const auto &[name, id] : stations)
        ASSERT_TRUE(InsertStation(station(name, "COM1,9600", id)));
    openMain();
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    // Only one, two and three each hold an address of their own, so only they appear, in insertion
    // order.
    EXPECT_EQ(column(Windows::get<PollerWindow>()->VsFList1, 0), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(column(Windows::get<Logger>()->VSFlexGrid1, 1), (QStringList{"one", "two", "three"}));
    const QString log = main->logText();
    // Each twin's report names "one" and the key COM1,9600,1, which shows the key uses the address
    // the text reaches rather than the text itself.
    for (const char *twin : {"zero-one", "triple", "blanks", "exponent"})
        EXPECT_TRUE(log.contains(QString::fromUtf8("站点 %1 与站点 one 的设备ID相同（COM1,9600,1）").arg(twin))) << twin;
    EXPECT_TRUE(log.contains(QString::fromUtf8("站点 half 与站点 two 的设备ID相同（COM1,9600,2）")));
}

// Two stations share the name "same" on different ports, so the pickers must list a name once
// while the tree keeps both nodes.
TEST_F(MainWindowTest, DiscoveryResultMarksTreeAndFillsPickers)
{
    ASSERT_TRUE(savePorts({"COM1,9600", "COM2,9600"}));
    ASSERT_TRUE(InsertStation(station("a1", "COM1,9600", "1")));
    ASSERT_TRUE(InsertStation(station("same", "COM1,9600", "2")));
    ASSERT_TRUE(InsertStation(station("same", "COM2,9600", "2")));
    openMain();
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    auto *overview = Windows::get<PollerWindow>()->VsFList1;
    // Rows follow the port list (a1, same on COM1, same on COM2), so rows 1 and 3 are a1 and same
    // on COM2. Marked rows are expected to get picture 2 and the unmarked row picture 3.
    overview->setTextMatrix(1, 14, "1");
    overview->setTextMatrix(3, 14, "1");
    // The node's picture index is read from its UserRole + 1 data.
    auto picture = [&](const QString &key) { return main->nodeByKey(key)->data(0, Qt::UserRole + 1).toInt(); };
    QComboBox *pickers[] = {
        Windows::get<lumaro::monitoring::FrmRealTimeMonitoring>()->Combo1,
        Windows::get<lumaro::monitoring::FrmMonitoring1>()->Combo1,
        Windows::get<lumaro::history::FrmHlstoryMonitoring>()->Combo1,
        Windows::get<lumaro::device::FrmControlParameter>()->Combo1,
        Windows::get<lumaro::device::FrmGeneralGLoadConfiguration>()->Combo1,
        Windows::get<lumaro::device::FrmFactoryOperation>()->Combo1,
    };
    // The spies exist before setStationEnabled fills the pickers, so any index change during the
    // fill is counted.
    std::vector<std::unique_ptr<QSignalSpy>> choices;
    for (QComboBox *picker : pickers)
        choices.push_back(std::make_unique<QSignalSpy>(picker, &QComboBox::currentIndexChanged));
    main->setStationEnabled();
    for (size_t i = 0; i < std::size(pickers); ++i) {
        QComboBox *picker = pickers[i];
        SCOPED_TRACE(picker->window()->windowTitle().toStdString());
        // Two entries for three stations: the two stations named "same" share one.
        ASSERT_EQ(picker->count(), 2);
        EXPECT_EQ(picker->itemText(0), "a1");
        EXPECT_EQ(picker->itemText(1), "same");
        // Filling a picker chooses no station, so no window starts a station choice.
        EXPECT_EQ(picker->currentIndex(), -1);
        EXPECT_EQ(picker->currentText(), "");
        EXPECT_EQ(choices[i]->count(), 0);
    }
    EXPECT_EQ(picture("COM1,9600,1"), 2);
    EXPECT_EQ(picture("COM1,9600,2"), 3);
    EXPECT_EQ(picture("COM2,9600,2"), 2);
    // After discovery the log's last line must be the success report.
    EXPECT_TRUE(main->logText().endsWith(QString::fromUtf8("]刷新所有站点成功")));
}

TEST_F(MainWindowTest, OnlyAReloadThatReadTheStationsReportsSuccess)
{
    // The same port list, first over a usable station database, then over one whose
    // station table is gone: discovery ends both times, only the first reports success.
    ASSERT_TRUE(savePorts({"COM1,9600"}));
    ASSERT_TRUE(InsertStation(station("a1", "COM1,9600", "1")));
    openMain();
    auto *poller = Windows::get<PollerWindow>();
    const QString done = QString::fromUtf8("]刷新所有站点成功");
    // Discovery has ended when the loader has stopped and the poller's Timer4 is off.
    const auto discoveryEnded = [&] { return loaderDone() && !poller->Timer4->isEnabled(); };
    struct Case {
        const char *name;
        const char *spoil;  // statement that makes the database unusable, or none
        bool success;
    };
    // The usable case runs first, on the load that openMain started; only the second case spoils
    // the database and asks for a reload itself.
    for (const Case &c : {Case{"usable", nullptr, true}, Case{"no station table", "drop table Station", false}}) {
        SCOPED_TRACE(c.name);
        if (c.spoil) {
            StationConnection connection;
            ASSERT_TRUE(QSqlQuery(connection.database()).exec(QString::fromLatin1(c.spoil)));
            main->ReloadStations();
        }
        // Up to ten seconds, since discovery may go through several passes before Timer4 stops.
        ASSERT_TRUE(waitUntil(discoveryEnded, 10000));
        // Taking the text after the last reload line keeps the first case's success report out of
        // the second case's check.
        const QString reload = main->logText().section(QString::fromUtf8("刷新所有站点，请稍等..."), -1);
        EXPECT_EQ(reload.contains(done), c.success) << reload.toStdString();
    }
}

// A refresh pressed while the one before still finds which stations answer: the
// earlier discovery may end first, over the new, still empty tree. Only the new
// refresh's own discovery reports, once, and what it says is the new refresh's
// outcome: success over a usable database, and no success once the database file is
// gone, whatever the earlier refresh found.
TEST_F(MainWindowTest, EachRefreshReportsItsOwnOutcomeOnce)
{
    struct Case {
        const char *name;
        bool removeDatabase;
    };
    const QString success = QString::fromUtf8("]刷新所有站点成功");
    // Each case deletes the window and resets Windows and LoggedInFlag by hand. main is set to
    // null so that TearDown's delete does nothing if an assertion ends the case before openMain.
    for (const Case c : {Case{"database kept", false}, Case{"database removed", true}}) {
        SCOPED_TRACE(c.name);
        // Each case on a new main window over a new database.
        delete main;
        main = nullptr;
        Windows::reset();
        LoggedInFlag.clear();
        // The station file is removed and checked again before a1 is inserted, so every case
        // starts from one station on one port.
        QFile::remove(StationDatabasePath());
        CheckDatabase();
        ASSERT_TRUE(savePorts({"COM1,9600"}));
        ASSERT_TRUE(InsertStation(station("a1", "COM1,9600", "1")));
        openMain();
        auto *poller = Windows::get<PollerWindow>();
        // The first refresh (the load's) hands its station to discovery; nothing answers
        // on COM1, so discovery goes on for its three passes.
        ASSERT_TRUE(waitUntil([&] { return loaderDone() && poller->Timer4->isEnabled(); }, 5000));
        // Removing the file while the earlier discovery runs makes the new refresh's outcome
        // differ from what that discovery found.
        if (c.removeDatabase) {
            ASSERT_TRUE(QFile::remove(StationDatabasePath()));
        }
        main->RefreshAllStations->trigger();
        // The earlier discovery's tick comes before the new loader has read a port.
        emit poller->Timer4->tick();
        ASSERT_TRUE(waitUntil([&] { return loaderDone() && !poller->Timer4->isEnabled(); }, 10000));
        // The short spin gives a late report from the earlier discovery time to land before the
        // lines are counted.
        lumaro::test::spin(50);
        const QString second = main->logText().section(QString::fromUtf8("刷新所有站点，请稍等..."), -1);
        // Expecting exactly one report catches both a missing success and a second one coming from
        // the earlier discovery.
        EXPECT_EQ(second.count(success), c.removeDatabase ? 0 : 1) << second.toStdString();
    }
}

// Another station database renamed over MSCONS.DLL while the program runs: the next
// refresh lists its stations, and a station added then is written into it, the file at
// the path, not into the old, deleted one.
TEST_F(MainWindowTest, ADatabaseRenamedOverTheStationFileIsUsedFromTheNextRefresh)
{
    ASSERT_TRUE(savePorts({"COM1,9600"}));
    ASSERT_TRUE(InsertStation(station("old", "COM1,9600", "1")));
    openMain();
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    ASSERT_TRUE(treeTexts().contains("old"));

    const QString path = StationDatabasePath();
    // The replacement is built inside the same home, so rename stays on one file system and
    // replaces the station file at its path in one step.
    const QString replacement = home.file("replacement.db");
    ASSERT_TRUE(lumaro::test::WriteStationDatabase(replacement, {"new1"}));
    ASSERT_EQ(::rename(qPrintable(replacement), qPrintable(path)), 0);
    // The refresh must open the file now at the path; its tree shows new1 and no longer old.
    main->RefreshAllStations->trigger();
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    EXPECT_EQ(treeTexts(), (QStringList{QString::fromUtf8("站点资源管理器"), "COM1,9600", "new1"}));

    // Earlier messages are cleared so that the add's confirmation is the only one recorded.
    messages.clear();
    // The callback fills the dialog inside its modal loop: name, ID and the first port. It clicks
    // Command1, the add button, then rejects so that the AddStation command returns.
    lumaro::test::onNextModal([&](QWidget *window) {
        auto *dialog = qobject_cast<FrmAddStation *>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->StationNameSS->setText("added");
        dialog->DeviceID->setText("2");
        dialog->Port->setCurrentIndex(0);
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        dialog->reject();
    });
    main->AddStation->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("添加站点成功")});
    // Reading the file at the path proves that the added station went into the renamed-in
    // database.
    EXPECT_EQ(lumaro::test::StationNamesIn(path), (QStringList{"new1", "added"}));
    // The program must not still hold the old, deleted station file open.
    EXPECT_FALSE(lumaro::test::HoldsDeletedFile(path));
    // Adding a station starts a reload, so the tree is checked only once the loader has finished.
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    EXPECT_EQ(treeTexts(), (QStringList{QString::fromUtf8("站点资源管理器"), "COM1,9600", "new1", "added"}));
}

TEST_F(MainWindowTest, LogLinesAreAppendedToTheBoxNotRenderedAnew)
{
    openMain();
    // Sixty lines push the log past its length limit, so the box is full before the burst.
    for (int i = 0; i < 60; ++i)
        main->AppendLogLine(QString::fromUtf8("第%1行").arg(i));
    lumaro::test::spin(50);
    ASSERT_GT(main->logText().size(), 1000);
    // What the box is told for a burst of lines on a full log: its front cut and the
    // new lines added at its end, never the whole log again.
    struct Change {
        int position, removed, added;
    };
    std::vector<Change> changes;
    // The listener is connected only after the first lines have been written, so it records the
    // burst's edits alone.
    QObject::connect(main->Text1->document(), &QTextDocument::contentsChange,
                     [&](int position, int removed, int added) { changes.push_back({position, removed, added}); });
    QString burst;
    for (int i = 0; i < 40; ++i) {
        const QString message = QString::fromUtf8("新的第%1行").arg(i);
        main->AppendLogLine(message);
        burst += message;
    }
    ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }, 2000));
    lumaro::test::spin(50);
    int added = 0;
    for (const Change &c : changes) {
        // Each edit either starts at position 0, cutting the front of the log, or removes nothing
        // and so only adds text at the end.
        EXPECT_TRUE(c.position == 0 || c.removed == 0) << c.position << " " << c.removed << " " << c.added;
        added += c.added;
    }
    // At most two edits for forty lines: a front cut and one append for the whole burst.
    EXPECT_LE(changes.size(), 2u);
    // The allowance of 25 characters a line leaves room for what each line adds around its
    // message.
    EXPECT_LE(added, burst.size() + 40 * 25) << "only the new lines are added";
    // Comparing against another plain-text edit passes both sides through the same conversion of
    // the log's line breaks.
    QPlainTextEdit whole;
    whole.setPlainText(main->logText());
    EXPECT_EQ(main->Text1->toPlainText(), whole.toPlainText());
    // The cursor stays at the end, so the box shows the newest line.
    EXPECT_TRUE(main->Text1->textCursor().atEnd());
}

TEST_F(MainWindowTest, APortOfManyStationsLoadsPageByPage)
{
    // 2600 stations on COM1, most of which share 20 addresses, two on COM2, one on no
    // port: every page of COM1 is listed or reported in order before COM2 is taken.
    ASSERT_TRUE(savePorts({"COM1,9600", "COM2,9600"}));
    {
        StationConnection connection;
        QSqlDatabase db = connection.database();
        ASSERT_TRUE(db.transaction());
        QSqlQuery insert(db);
        insert.prepare("insert into Station (StationName, Port, DeviceID) values (?, ?, ?)");
        const auto add = [&](const QString &name, const QString &port, const QString &id) {
            insert.addBindValue(name);
            insert.addBindValue(port);
            insert.addBindValue(id);
            return insert.exec();
        };
        // The last hundred have addresses of their own: the third page lists them.
        for (int i = 0; i < 2600; ++i)
            ASSERT_TRUE(add(QStringLiteral("s%1").arg(i), "COM1,9600", QString::number(i < 2500 ? i % 20 + 1 : i - 2479)));
        ASSERT_TRUE(add("b1", "COM2,9600", "1"));
        ASSERT_TRUE(add("b2", "COM2,9600", "2"));
        ASSERT_TRUE(add("stray", "COM7,9600", "1"));
        ASSERT_TRUE(db.commit());
    }
    openMain();
    // Twenty seconds, because COM1 is read page by page over several ticks.
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 20000));
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("s%1").arg(i);
    for (int i = 2500; i < 2600; ++i)
        expected << QStringLiteral("s%1").arg(i);
    expected << "b1" << "b2";
    EXPECT_EQ(column(Windows::get<PollerWindow>()->VsFList1, 0), expected);
    EXPECT_EQ(column(Windows::get<Logger>()->VSFlexGrid1, 1), expected);
    // The 20 owners of IDs 1 to 20 plus the 100 stations with IDs 21 to 120 make 120 station
    // nodes.
    EXPECT_EQ(main->nodeByKey("COM1,9600")->childCount(), 120);
    const QString log = main->logText();
    // s2499 has ID 2499 % 20 + 1 = 20, the same as s19 (19 % 20 + 1), so the report shows that
    // late pages are checked too.
    EXPECT_TRUE(log.contains(QString::fromUtf8("站点 s2499 与站点 s19 的设备ID相同（COM1,9600,20）"))) << "the third page too";
    EXPECT_TRUE(log.contains(QString::fromUtf8("站点 stray 的通讯端口 COM7,9600 未配置")));
    // Discovery starts only after every page of both ports.
    EXPECT_TRUE(Windows::get<PollerWindow>()->Timer4->isEnabled());

    // A reload while a port's pages are still being added starts over: nothing of the
    // earlier load is added twice.
    main->RebuildStationTree();
    // Reading COM1 by hand adds its first page straight away; that page's distinct addresses are
    // s0 to s19, so 20 nodes.
    main->getStations("COM1,9600");
    EXPECT_EQ(main->nodeByKey("COM1,9600")->childCount(), 20) << "the first page at once";
    // The reload starts while COM1's later pages are still pending; if any were added on top of
    // the restarted load, the count would exceed 120.
    main->ReloadStations();
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 20000));
    // The spin lets any leftover page from the interrupted load arrive before the counts are
    // checked.
    lumaro::test::spin(50);
    EXPECT_EQ(column(Windows::get<PollerWindow>()->VsFList1, 0), expected);
    EXPECT_EQ(main->nodeByKey("COM1,9600")->childCount(), 120);
}

TEST_F(MainWindowTest, LoggerSettingsTimerSetsThePollInterval)
{
    openMain();
    auto *poller = Windows::get<PollerWindow>();
    // Missing "Read Interval" reads as 10.
    ASSERT_TRUE(waitUntil([&] { return poller->PollInterval == 10; }, 3000));
    EXPECT_TRUE(poller->Timer2->isEnabled());
    ASSERT_TRUE(PutIniString("Maintenance Record", "Read Interval", "25"));
    // Enabling the logger window's Timer1 makes it apply the stored settings on its next tick.
    Windows::get<Logger>()->Timer1->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return poller->PollInterval == 25; }, 3000));
    ASSERT_TRUE(PutIniString("Maintenance Record", "Read Interval", "0"));
    // An interval of 0 stops the poller's Timer2 but leaves the last interval in place.
    Windows::get<Logger>()->ApplyLoggerSettings();
    EXPECT_EQ(poller->PollInterval, 25);
    EXPECT_FALSE(poller->Timer2->isEnabled());
}

TEST_F(MainWindowTest, RightsOfAdministratorAndGuest)
{
    ASSERT_TRUE(savePorts({"COM1,9600"}));
    ASSERT_TRUE(InsertStation(station("a1", "COM1,9600", "1")));
    openMain();
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    struct Case {
        QString user;
        bool adminItems;
    };
    // upUsers alone sets the menu and toolbar rights here, while CurrentUser stays the
    // administrator throughout this loop.
    for (const Case &c : {Case{kAdministrator, true}, Case{kGuest, false}}) {
        SCOPED_TRACE(c.user.toStdString());
        main->upUsers(c.user);
        for (QAction *item : {main->LogOff, main->ChangePassword, main->AddStation})
            EXPECT_EQ(item->isEnabled(), c.adminItems) << item->text().toStdString();
        for (QMenu *menu : {main->Communication, main->Parameter, main->Maintenance})
            EXPECT_EQ(menu->menuAction()->isEnabled(), c.adminItems) << menu->title().toStdString();
        EXPECT_EQ(main->toolbarButton("Port Configuration")->isEnabled(), c.adminItems);
        EXPECT_EQ(main->toolbarButton("Data Save Seting")->isEnabled(), c.adminItems);
        for (QAction *always : {main->UserSwitch, main->Exit, main->RealTimeMonitoring, main->About})
            EXPECT_TRUE(always->isEnabled());
        EXPECT_TRUE(main->toolbarButton("User Switch")->isEnabled());
        // The clock item is expected to be disabled for both users.
        EXPECT_FALSE(main->RealTimeClock->isEnabled());
    }

    // The tree's pop-up stays open to a guest (the station dialog checks the right
    // itself), while the administrator's dialogs stay shut however they are reached.
    CurrentUser = kGuest;
    main->upUsers(kGuest);
    for (QAction *item : {main->ViewStation, main->AddStation1, main->EditStation1, main->DeleteStation})
        EXPECT_TRUE(item->isEnabled());
    int dialogs = 0;
    QTimer closer;
    // The timer rejects any visible dialog from inside its modal loop, so a wrongly opened dialog
    // is counted rather than blocking the test.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible()) {
                ++dialogs;
                dialog->reject();
            }
    });
    closer.start(10);
    main->Toolbar1ButtonClick("Port Configuration");
    main->Toolbar1ButtonClick("Data Save Seting");
    main->PortConfigurationClick();
    main->ControlParameter->trigger();
    closer.stop();
    // None of the four paths, two toolbar keys, the click handler and the menu action, may open a
    // dialog for a guest.
    EXPECT_EQ(dialogs, 0);
}

TEST_F(MainWindowTest, LogOffAndStartLines)
{
    openMain();
    // Log lines are joined by "\r\n". A fresh window has exactly two: the reload notice first,
    // then the start line.
    const QStringList lines = main->logText().split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith('['));
    EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8("]刷新所有站点，请稍等...")));
    EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("]Lumaro启动")));
    main->LogOffClick();
    // Logging off makes the current user the guest and removes the administrator's items.
    EXPECT_EQ(CurrentUser, kGuest);
    EXPECT_FALSE(main->LogOff->isEnabled());
    EXPECT_EQ(messages.texts().last(), QString::fromUtf8("注销成功"));
    EXPECT_TRUE(main->logText().endsWith(QString::fromUtf8("]切换用户成功")));
    for (int i = 0; i < 80; ++i)
        main->AppendLogLine(QString::fromUtf8("第%1行").arg(i));
    // Eighty more lines push past the limit; the log is cut from the front so it stays within
    // about 1000 characters and still ends with the last line.
    EXPECT_LE(main->logText().size(), 1000 + 30);
    EXPECT_TRUE(main->logText().endsWith(QString::fromUtf8("]第79行")));
    EXPECT_TRUE(main->Text1->textCursor().atEnd());
}

TEST_F(MainWindowTest, ViewTogglesAndExitQuestions)
{
    openMain();
    // Each view command toggles one pane: the toolbar, the station tree pane and the log pane.
    main->ToolBar->trigger();
    main->StationExplorer->trigger();
    main->MessageWindow->trigger();
    EXPECT_FALSE(main->Toolbar1->isVisible());
    EXPECT_FALSE(main->Picture1->isVisible());
    EXPECT_FALSE(main->Picture14->isVisible());
    main->MessageWindow->trigger();
    EXPECT_TRUE(main->Picture14->isVisible());

    // Each answer is queued before its prompt, one per message box; answering No keeps the program
    // running.
    messages.queueAnswer(lumaro::platform::MessageAnswer::No);
    main->ExitClick();
    EXPECT_EQ(messages.texts().last(), QString::fromUtf8("确定退出?"));
    messages.queueAnswer(lumaro::platform::MessageAnswer::No);
    // Closing the window asks its own question, and the No answer makes close() return false.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages.texts().last(), QString::fromUtf8("确定要退出?"));
    EXPECT_TRUE(main->isVisible());
}

TEST_F(MainWindowTest, ChildWindowsHideInsteadOfClosing)
{
    openMain();
    auto *live = Windows::get<lumaro::monitoring::FrmRealTimeMonitoring>();
    EXPECT_TRUE(live->isVisible());
    QMdiSubWindow *frame = main->MdiArea->activeSubWindow();
    ASSERT_NE(frame, nullptr);
    // The close box hides the frame rather than destroying it, so the same frame can be shown
    // again.
    frame->close();
    EXPECT_FALSE(frame->isVisible());
    main->RealTimeMonitoring->trigger();
    // The command shows the same frame again and makes it the active child.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(main->MdiArea->activeSubWindow(), frame);
}

TEST_F(MainWindowTest, ScreenshotShowsChineseMenus)
{
    openMain();
    main->resize(1000, 700);
    // The menu bar is grabbed as an image; more than eight distinct colours means text was drawn,
    // not a blank bar.
    const QImage shot = main->menuBar()->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // The & before the Chinese title marks the menu's mnemonic.
    EXPECT_EQ(main->System->title(), QString::fromUtf8("&系统"));
}

namespace {

// Every shown child window is maximized and fills the client area, and the one in front
// is the active one.
void expectChildrenFillTheArea(FrmMDI *main, QWidget *front)
{
    // Subwindow geometry is relative to the area's viewport, so a filling child equals the
    // viewport's own rect.
    const QRect area = main->MdiArea->viewport()->rect();
    ASSERT_NE(main->frontChild(), nullptr);
    EXPECT_EQ(main->frontChild()->widget(), front) << front->windowTitle().toStdString();
    EXPECT_EQ(main->MdiArea->activeSubWindow(), main->frontChild());
    for (QMdiSubWindow *child : main->MdiArea->subWindowList()) {
        // Hidden children are skipped, because the close box only hides them.
        if (child->isHidden())
            continue;
        SCOPED_TRACE(child->widget()->windowTitle().toStdString());
        EXPECT_TRUE(child->isMaximized());
        EXPECT_EQ(child->geometry(), area);
    }
}

}  // namespace

TEST_F(MainWindowTest, ChildWindowsStayMaximizedWhenAnotherOneHides)
{
    openMain();
    main->resize(1366, 768);
    auto *live = Windows::get<lumaro::monitoring::FrmRealTimeMonitoring>();
    auto *daily = Windows::get<lumaro::monitoring::FrmMonitoring1>();
    auto *overview = Windows::get<PollerWindow>();
    auto *historyViewer = Windows::get<lumaro::history::FrmHlstoryMonitoring>();
    // The commands run in this order, which stacks the children from back to front: overview,
    // daily, history, live.
    for (QAction *command : {main->GlobalMonitoring, main->Monitoring1, main->HlstoryMonitoring, main->RealTimeMonitoring})
        command->trigger();
    expectChildrenFillTheArea(main, live);

    // The operator closes the child in front, one after the other (the close box hides
    // it): the child that was behind it comes forward, maximized.
    struct Step {
        QWidget *closed;
        QWidget *nextInFront;
    };
    // Closing the front child each time walks that stack backwards: live, then history, then
    // daily, leaving the overview in front.
    for (const Step &step : {Step{live, historyViewer}, Step{historyViewer, daily}, Step{daily, overview}}) {
        SCOPED_TRACE(step.closed->windowTitle().toStdString());
        main->frontChild()->close();
        EXPECT_FALSE(step.closed->isVisible());
        expectChildrenFillTheArea(main, step.nextInFront);
    }
    // A command shows a closed child again, maximized and in front; the client area
    // growing or shrinking keeps every child filling it.
    main->Monitoring1->trigger();
    expectChildrenFillTheArea(main, daily);
    main->RealTimeMonitoring->trigger();
    // Hiding the log and tree panes grows the client area, and showing the log again shrinks it;
    // the children must follow both changes.
    main->MessageWindow->trigger();
    main->StationExplorer->trigger();
    expectChildrenFillTheArea(main, live);
    main->MessageWindow->trigger();
    expectChildrenFillTheArea(main, live);
    // None of those commands shows the history viewer, which stays closed.
    EXPECT_FALSE(historyViewer->isVisible());
}

TEST_F(MainWindowTest, AReloadKeepsTheChildInFront)
{
    ASSERT_TRUE(savePorts({"COM1,9600"}));
    ASSERT_TRUE(InsertStation(station("a1", "COM1,9600", "1")));
    openMain();
    main->resize(1366, 768);
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    auto *overview = Windows::get<PollerWindow>();
    auto *daily = Windows::get<lumaro::monitoring::FrmMonitoring1>();
    main->Monitoring1->trigger();
    // The first pass reloads with the overview already open behind daily. The second closes the
    // overview first, so the loader must show it again without raising it.
    for (bool overviewClosedBefore : {false, true}) {
        SCOPED_TRACE(overviewClosedBefore ? "overview closed" : "overview open");
        if (overviewClosedBefore) {
            main->GlobalMonitoring->trigger();
            // Triggering the overview brings it in front, and closing it at once leaves daily in
            // front and the overview hidden.
            main->frontChild()->close();
        }
        ASSERT_EQ(main->frontChild()->widget(), daily);
        main->RefreshAllStations->trigger();
        ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
        // The loader shows the overview, behind the page the operator is on.
        EXPECT_TRUE(overview->isVisible());
        expectChildrenFillTheArea(main, daily);
    }
}

TEST_F(MainWindowTest, HidingAPaneThatHoldsTheFocusKeepsTheChildInFront)
{
    openMain();
    main->resize(1366, 768);
    // hasFocus only holds for a widget in the active window, so the main window is made active
    // first.
    QApplication::setActiveWindow(main);
    for (QAction *command : {main->GlobalMonitoring, main->RealTimeMonitoring, main->HlstoryMonitoring})
        command->trigger();
    auto *historyViewer = Windows::get<lumaro::history::FrmHlstoryMonitoring>();
    struct Case {
        const char *name;
        QAction *toggle;
        QWidget *focus;
    };
    for (const Case &c : {Case{"log", main->MessageWindow, main->Text1}, Case{"tree", main->StationExplorer, main->TreeView1}}) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus();
        ASSERT_TRUE(waitUntil([&] { return c.focus->hasFocus(); }, 2000));
        c.toggle->trigger();
        // The first toggle hides the pane that holds the focus; the child in front must stay the
        // history viewer, maximized.
        EXPECT_FALSE(c.toggle->isChecked());
        expectChildrenFillTheArea(main, historyViewer);
        c.toggle->trigger();
        expectChildrenFillTheArea(main, historyViewer);
    }
}

TEST_F(MainWindowTest, ToolbarPicturesAreDrawnAtTheButtonSize)
{
    openMain();
    // The toolbar's icons are asked for at 48 by 48.
    EXPECT_EQ(main->Toolbar1->iconSize(), QSize(48, 48));
    QList<QImage> seen;
    for (const char *key : {"User Switch", "Port Configuration", "Real Time Monitoring", "Daily Monitoring",
                            "Global Monitoring", "History Monitoring", "Data Save Seting"}) {
        SCOPED_TRACE(key);
        const QIcon icon = main->toolbarButton(key)->icon();
        const QImage picture = icon.pixmap(QSize(48, 48)).toImage();
        ASSERT_EQ(picture.size(), QSize(48, 48));
        // The drawing covers the button, not a small picture in its middle.
        QRect drawn;
        // The union of every non-transparent pixel gives the drawing's bounding box; at least 44
        // of 48 pixels each way means the drawing fills the button.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 0)
                    drawn |= QRect(x, y, 1, 1);
        EXPECT_GE(drawn.width(), 44);
        EXPECT_GE(drawn.height(), 44);
        // Each button's picture must differ from every one before it, and its disabled form must
        // differ from the normal form.
        EXPECT_FALSE(seen.contains(picture)) << "the same picture as another button";
        seen << picture;
        EXPECT_NE(icon.pixmap(QSize(48, 48), QIcon::Disabled).toImage(), picture);
    }
}

TEST_F(MainWindowTest, RestoredFromMaximizedTheWindowLiesInsideTheScreen)
{
    // The window is built by hand instead of by openMain, so that it opens maximized rather than
    // through show(); TearDown still deletes it.
    main = new FrmMDI;
    RegisterProgramWindows(main);
    main->OpenMaximized();
    main->Load();
    const QRect area = main->screen()->availableGeometry();
    ASSERT_TRUE(waitUntil([&] { return main->isMaximized(); }, 2000));
    EXPECT_GE(main->frameGeometry().width(), area.width());
    main->showNormal();
    // Once restored, the frame must be narrower than the screen's free area, lie fully inside it,
    // be lower than it and stay at least half its width.
    ASSERT_TRUE(waitUntil([&] { return main->frameGeometry().width() < area.width(); }, 2000));
    EXPECT_TRUE(area.contains(main->frameGeometry()));
    EXPECT_LT(main->frameGeometry().height(), area.height());
    EXPECT_GE(main->width(), area.width() / 2);
}

namespace {

int reloadLines(const FrmMDI *main)
{
    // Each reload writes one such notice, so a difference in counts tells how many reloads ran.
    return main->logText().count(QString::fromUtf8("刷新所有站点，请稍等..."));
}

// What the station dialog looked like when a command opened it.
struct OpenedStation {
    QString name;
    // add, update and remove record whether Command1, Command3 and Command4 were enabled; fields
    // records whether the name box could be edited.
    bool add, update, remove, fields;
    bool operator==(const OpenedStation &) const = default;
};

// Records every station dialog that opens while it lives and closes it.
class StationDialogWatch {
public:
    // The poll runs inside the dialog's own modal loop. It records the first visible station
    // dialog and rejects it so that the command that opened it returns. Polling stops when the
    // watch is destroyed.
    StationDialogWatch()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<FrmAddStation *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            opened.push_back({dialog->StationNameSS->text(), dialog->Command1->isEnabled(),
                              dialog->Command3->isEnabled(), dialog->Command4->isEnabled(),
                              dialog->StationNameSS->isEnabled()});
            dialog->reject();
        });
        m_poll.start(10);
    }
    std::vector<OpenedStation> opened;

private:
    QTimer m_poll;
};

}  // namespace

TEST_F(MainWindowTest, UserSwitchThroughTheModalLogin)
{
    openMain();
    struct Case {
        const char *name;
        QString before;
        QString chosen;  // typed into the user list
        bool typePassword;
        bool cancel;
        QString after;
    };
    const Case cases[] = {
        {"administrator to guest", kAdministrator, kGuest, false, false, kGuest},
        {"guest to administrator", kGuest, kAdministrator, true, false, kAdministrator},
        {"cancelled", kAdministrator, kGuest, false, true, kAdministrator},
        {"cancelled as guest", kGuest, kAdministrator, false, true, kGuest},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser = c.before;
        // CurrentUser and the menus are both set to the case's starting user before the switch.
        main->upUsers(c.before);
        const int switchLines = main->logText().count(QString::fromUtf8("切换用户成功"));
        bool modal = false;
        // The login runs modally; the callback types the chosen user into the editable user list.
        // It types the password only when switching to the administrator, and presses Command2 to
        // cancel or Command1 to log in.
        lumaro::test::onNextModal([&](QWidget *window) {
            auto *login = qobject_cast<Login *>(window);
            ASSERT_NE(login, nullptr);
            modal = login->isModal();
            login->Combo1->setFocus();
            QTest::keyClicks(login->Combo1, c.chosen);
            ASSERT_EQ(login->Combo1->currentText(), c.chosen);
            if (c.typePassword) {
                login->Text1->clear();
                QTest::keyClicks(login->Text1, DefaultAdminPassword());
            }
            QTest::mouseClick(c.cancel ? login->Command2 : login->Command1, Qt::LeftButton);
        });
        // The toolbar button is clicked as a widget, so the switch goes through the path a real
        // click takes.
        QTest::mouseClick(main->Toolbar1->widgetForAction(main->toolbarButton("User Switch")), Qt::LeftButton);
        EXPECT_TRUE(modal);
        EXPECT_EQ(CurrentUser, c.after);
        const bool admin = c.after == kAdministrator;
        EXPECT_EQ(main->LogOff->isEnabled(), admin);
        EXPECT_EQ(main->Communication->menuAction()->isEnabled(), admin);
        EXPECT_EQ(main->toolbarButton("Data Save Seting")->isEnabled(), admin);
        // Each case, cancelled ones included, adds exactly one switch line and ends the log with
        // it.
        EXPECT_EQ(main->logText().count(QString::fromUtf8("切换用户成功")), switchLines + 1);
        EXPECT_TRUE(main->logText().endsWith(QString::fromUtf8("]切换用户成功")));
    }
}

TEST_F(MainWindowTest, PortListDialogReloadsOnlyAfterAChange)
{
    ASSERT_TRUE(savePorts({"COM1,9600"}));
    openMain();
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    struct Case {
        const char *name;
        QString added;  // a port typed and added before the button
        bool ok;
        bool reloads;
    };
    const Case cases[] = {
        {"cancel", {}, false, false},
        {"added then cancelled", QStringLiteral("COM5"), false, false},
        {"added and confirmed", QStringLiteral("COM7"), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int reloads = reloadLines(main);
        const QStringList treeBefore = treeTexts();
        lumaro::test::onNextModal([&](QWidget *window) {
            auto *dialog = qobject_cast<FrmPortConfiguration *>(window);
            ASSERT_NE(dialog, nullptr);
            if (!c.added.isEmpty()) {
                // The typed port replaces the box's text; Command1 adds it to the dialog's list,
                // then Command3 confirms or Command4 cancels.
                dialog->Combo1->lineEdit()->selectAll();
                QTest::keyClicks(dialog->Combo1->lineEdit(), c.added);
                QTest::mouseClick(dialog->Command1, Qt::LeftButton);
            }
            QTest::mouseClick(c.ok ? dialog->Command3 : dialog->Command4, Qt::LeftButton);
        });
        main->PortConfiguration->trigger();
        // Only a confirmed change reloads: one more reload notice, and Timer2 already running when
        // the command returns.
        EXPECT_EQ(reloadLines(main), reloads + (c.reloads ? 1 : 0));
        EXPECT_EQ(main->Timer2->isEnabled(), c.reloads);
        if (c.reloads) {
            EXPECT_EQ(main->PortCounter, 0);
            // The tree gains the new port node at once, with ",9600" added to the typed name,
            // before any station is read.
            EXPECT_EQ(treeTexts(), treeBefore + QStringList{c.added + QStringLiteral(",9600")});
            ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
        } else {
            EXPECT_EQ(treeTexts(), treeBefore);
            // Cancelling after an add leaves the saved port list as it was.
            EXPECT_EQ(loadPorts(), QStringList{"COM1,9600"});
        }
    }
}

TEST_F(MainWindowTest, TreeMouseHandlingWithRealClicks)
{
    ASSERT_TRUE(savePorts({"COM1,9600"}));
    ASSERT_TRUE(InsertStation(station("a1", "COM1,9600", "1")));
    openMain();
    main->resize(1366, 768);
    QApplication::setActiveWindow(main);
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    QWidget *viewport = main->TreeView1->viewport();
    auto at = [&](const QString &key) {
        // A double click folds a node up; every node is unfolded again before the next click.
        main->TreeView1->expandAll();
        const QRect rect = main->TreeView1->visualItemRect(main->nodeByKey(key));
        EXPECT_TRUE(viewport->rect().contains(rect)) << key.toStdString();
        return rect.center();
    };
    auto rightClick = [&](const QString &key) {
        // A left click first selects the node; then a right click opens the pop-up, whose
        // visibility is the result.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at(key));
        QTest::mouseClick(viewport, Qt::RightButton, {}, at(key));
        return main->EditStation->isVisible();
    };
    const QString stationKey = QStringLiteral("COM1,9600,1");
    const QString portKey = QStringLiteral("COM1,9600");
    const QString rootKey = QStringLiteral("n1");
    const OpenedStation view{"a1", false, false, false, false};
    const OpenedStation edit{"a1", false, true, false, true};
    const OpenedStation remove{"a1", false, false, true, true};
    const OpenedStation add{"", true, false, false, true};

    // The pop-up on a station and on a port node, each item clicked in the menu.
    struct PopupCase {
        QString node;
        QAction *item;
        std::vector<OpenedStation> opens;
    };
    const PopupCase popups[] = {
        {stationKey, main->ViewStation, {view}},   {stationKey, main->EditStation1, {edit}},
        {stationKey, main->DeleteStation, {remove}}, {stationKey, main->AddStation1, {add}},
        {portKey, main->AddStation1, {add}},       {portKey, main->ViewStation, {}},
        {portKey, main->EditStation1, {}},         {portKey, main->DeleteStation, {}},
    };
    for (const PopupCase &c : popups) {
        SCOPED_TRACE((c.node + " " + c.item->text()).toStdString());
        // A dialog shown by the case before starts a reload, so each case waits for the loader
        // first.
        ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
        ASSERT_TRUE(rightClick(c.node));
        const int reloads = reloadLines(main);
        StationDialogWatch watch;
        // The item is clicked at its place in the menu, so the menu closes as it would for an
        // operator.
        QTest::mouseClick(main->EditStation, Qt::LeftButton, {}, main->EditStation->actionGeometry(c.item).center());
        EXPECT_FALSE(main->EditStation->isVisible());
        EXPECT_EQ(watch.opened, c.opens);
        // Every station dialog that was shown is followed by a reload; nothing else is.
        EXPECT_EQ(reloadLines(main), reloads + static_cast<int>(c.opens.size()));
    }

    // No pop-up on the root; double click opens the view of a station only.
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    // A right click on the root must leave the pop-up shut.
    EXPECT_FALSE(rightClick(rootKey));
    struct DoubleClickCase {
        QString node;
        std::vector<OpenedStation> opens;
    };
    for (const DoubleClickCase &c : {DoubleClickCase{rootKey, {}}, DoubleClickCase{portKey, {}},
                                     DoubleClickCase{stationKey, {view}}}) {
        SCOPED_TRACE(c.node.toStdString());
        ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
        const int reloads = reloadLines(main);
        StationDialogWatch watch;
        // What the window system sends for a double click.
        const QPoint point = at(c.node);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        EXPECT_EQ(watch.opened, c.opens);
        EXPECT_EQ(reloadLines(main), reloads + static_cast<int>(c.opens.size()));
    }
}

TEST_F(MainWindowTest, TheTitleNamesTheChildInFront)
{
    openMain();
    main->resize(1366, 768);
    struct Step {
        QAction *command;
        bool closeFront;
        QString title;
    };
    // The overview has no caption: with it in front the title is the program's name.
    // Each title is checked once the events of the step have run: the client area
    // rewrites the title after a child is activated, not while it is shown.
    const Step steps[] = {
        {main->RealTimeMonitoring, false, QString::fromUtf8("Lumaro - [实时监控]")},
        {main->Monitoring1, false, QString::fromUtf8("Lumaro - [日常监控]")},
        {main->RealTimeMonitoring, false, QString::fromUtf8("Lumaro - [实时监控]")},
        {main->GlobalMonitoring, false, QStringLiteral("Lumaro")},
        {main->Monitoring1, false, QString::fromUtf8("Lumaro - [日常监控]")},
        {main->HlstoryMonitoring, false, QString::fromUtf8("Lumaro - [历史监控]")},
        {main->GlobalMonitoring, false, QStringLiteral("Lumaro")},
        {main->RealTimeMonitoring, false, QString::fromUtf8("Lumaro - [实时监控]")},
        {nullptr, true, QStringLiteral("Lumaro")},
        {nullptr, true, QString::fromUtf8("Lumaro - [历史监控]")},
        {nullptr, true, QString::fromUtf8("Lumaro - [日常监控]")},
        {nullptr, true, QStringLiteral("Lumaro")},
        {main->Monitoring1, false, QString::fromUtf8("Lumaro - [日常监控]")},
        {main->RefreshAllStations, false, QString::fromUtf8("Lumaro - [日常监控]")},
    };
    // The step index is traced, because several steps expect the same title.
    int i = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(i++);
        if (step.command)
            step.command->trigger();
        if (step.closeFront)
            main->frontChild()->close();
        EXPECT_EQ(main->windowTitle(), step.title);
        lumaro::test::spin(100);
        EXPECT_EQ(main->windowTitle(), step.title);
    }
    // The loader shows the overview behind the page in front.
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 3000));
    lumaro::test::spin(100);
    // The loader shows the overview behind daily, so the title still names daily.
    EXPECT_EQ(main->windowTitle(), QString::fromUtf8("Lumaro - [日常监控]"));
}
