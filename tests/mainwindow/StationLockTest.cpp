// The station database held locked by another program: the window keeps answering, the
// tree and the logger's stations stay until the table can be read, the operator is told
// once when the lock lasts, and the stations come back by themselves when it ends.

#include "app/core/CoreState.h"
#include "app/core/FrmAddStation.h"
#include "app/core/FrmMDI.h"
#include "app/core/PortList.h"
#include "app/core/ProgramWindows.h"
#include "app/core/StationDatabase.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "platform/grid/FlexGrid.h"
#include "tests/mainwindow/MainWindowScene.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LoopStall.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/StationFiles.h"
#include "tests/support/StationLock.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

using namespace lumaro::core;
using lumaro::test::waitUntil;
using Logger = lumaro::history::FrmMaintenanceRecord;

namespace {

// The one line a lasting lock gives.
const QString kLockedLine = QString::fromUtf8("站点数据库被其他程序锁定，无法读取，解除锁定后自动加载站点");
// The longest the event loop may stall while the file is locked: far below the two
// seconds each read used to wait, with room for a loaded machine.
constexpr qint64 kStallBoundMs = 1000;

class StationLockTest : public lumaro::test::MainWindowScene {
protected:
    // A station database with the stations, all on COM1,9600 (device IDs 1, 2, ...).
    void makeDatabase(const QStringList &names)
    {
        ASSERT_TRUE(lumaro::test::WriteStationDatabase(StationDatabasePath(), names));
        ASSERT_TRUE(savePorts({"COM1,9600"}));
    }
    QStringList stationsInTree() const
    {
        QStringList names;
        if (QTreeWidgetItem *port = main->nodeByKey("COM1,9600"))
            for (int i = 0; i < port->childCount(); ++i)
                names << port->child(i)->text(0);
        return names;
    }
    QStringList loggerStations() const { return column(Windows::get<Logger>()->VSFlexGrid1, 1); }
};

}  // namespace

// A refresh while another program holds the file: a short lock is waited out and the
// refresh then lists what the other program added; a lasting one keeps the tree and the
// logger's stations as they were, is reported once, and the stations (with the added
// one) come back by themselves when it ends. The window never stalls meanwhile.
TEST_F(StationLockTest, ARefreshWaitsForTheLockAndKeepsTheStationsMeanwhile)
{
    struct Case {
        const char *name;
        int lockMs;
        bool told;  // the lock outlasts the wait for a short one
    };
    const Case cases[] = {{"short lock", 500, false}, {"lasting lock", 4000, true}};
    const QStringList before{"a1", "a2"};
    const QStringList after{"a1", "a2", "b1"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete main;
        main = nullptr;
        Windows::reset();
        QFile::remove(StationDatabasePath());
        makeDatabase(before);
        CheckDatabase();
        openMain();
        ASSERT_TRUE(waitUntil([&] { return loaderDone() && stationsInTree() == before; }, 5000));
        ASSERT_EQ(loggerStations(), before);

        std::optional<lumaro::test::StationLock> lock(std::in_place, StationDatabasePath(), QStringList{"b1"}, 3);
        ASSERT_TRUE(lock->isHeld());
        lumaro::test::LoopStall stall;
        QElapsedTimer locked;
        locked.start();
        main->RefreshAllStations->trigger();
        // While the lock lasts, nothing is emptied.
        do {
            ASSERT_EQ(stationsInTree(), before) << "after " << locked.elapsed() << " ms";
            ASSERT_EQ(loggerStations(), before) << "after " << locked.elapsed() << " ms";
            lumaro::test::spin(50);
        } while (locked.elapsed() < c.lockMs);
        EXPECT_EQ(main->logText().count(kLockedLine), c.told ? 1 : 0);
        lock.reset();
        ASSERT_TRUE(waitUntil([&] { return loaderDone() && stationsInTree() == after; }, 5000))
            << stationsInTree().join(u',').toStdString();
        EXPECT_EQ(loggerStations(), after);
        EXPECT_EQ(GetPortByStation("b1"), "COM1,9600") << "the look-ups read the table again";
        EXPECT_EQ(main->logText().count(kLockedLine), c.told ? 1 : 0);
        EXPECT_LT(stall.longestMs(), kStallBoundMs);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    }
}

// A lock that sets in while the loader reads the ports: the port's read waits for it
// instead of leaving the rest of the port out.
TEST_F(StationLockTest, ALoadThatMeetsALockGoesOnWhenItEnds)
{
    makeDatabase({"a1", "a2"});
    CheckDatabase();
    std::optional<lumaro::test::StationLock> lock(std::in_place, StationDatabasePath(), QStringList{"b1"}, 3);
    ASSERT_TRUE(lock->isHeld());
    openMain();
    lumaro::test::LoopStall stall;
    lumaro::test::spin(3000);
    EXPECT_TRUE(stationsInTree().isEmpty());
    EXPECT_FALSE(loaderDone()) << "the loader waits for the port";
    EXPECT_EQ(main->logText().count(kLockedLine), 1);
    lock.reset();
    ASSERT_TRUE(waitUntil([&] { return loaderDone(); }, 5000));
    EXPECT_EQ(stationsInTree(), (QStringList{"a1", "a2", "b1"}));
    EXPECT_EQ(loggerStations(), (QStringList{"a1", "a2", "b1"}));
    EXPECT_LT(stall.longestMs(), kStallBoundMs);
}

// The start-up check over files that cannot be read at once: a lock is checked again
// until it ends and is no reason for the "无法使用" box, whether it ends before the
// main window loads or after; a file that is really unusable still gets the box at once.
TEST_F(StationLockTest, AtStartUpOnlyAnUnusableFileIsReported)
{
    enum class File { Sound, Locked, NotADatabase, NoStationTable };
    struct Case {
        const char *name;
        File file;
        int lockMs;       // how long the lock is held after the check began
        bool reported;    // the "无法使用" box
        bool told;        // the main window's line on a lasting lock
    };
    const Case cases[] = {
        {"sound file", File::Sound, 0, false, false},
        {"short lock", File::Locked, 600, false, false},
        {"lasting lock", File::Locked, 4000, false, true},
        {"not a database", File::NotADatabase, 0, true, false},
        {"no station table", File::NoStationTable, 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete main;
        main = nullptr;
        Windows::reset();
        messages.clear();
        const QString path = StationDatabasePath();
        QFile::remove(path);
        ASSERT_TRUE(savePorts({"COM1,9600"}));
        const QByteArray garbage("this is not a database, and it must not be overwritten");
        if (c.file == File::NotADatabase) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        } else if (c.file == File::NoStationTable) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "no-station-table");
                db.setDatabaseName(path);
                ASSERT_TRUE(db.open());
                ASSERT_TRUE(QSqlQuery(db).exec("create table Other (x text)"));
                db.close();
            }
            QSqlDatabase::removeDatabase("no-station-table");
        } else {
            makeDatabase({"a1"});
        }
        std::optional<lumaro::test::StationLock> lock;
        if (c.file == File::Locked) {
            lock.emplace(path, QStringList{"b1"}, 2);
            ASSERT_TRUE(lock->isHeld());
        }
        QElapsedTimer started;
        started.start();
        CheckDatabase();
        EXPECT_LT(started.elapsed(), kStallBoundMs) << "the check does not wait for the lock";
        EXPECT_EQ(messages.texts().size(), c.reported ? 1 : 0);
        openMain();
        lumaro::test::LoopStall stall;
        ASSERT_TRUE(waitUntil([&] { return started.elapsed() >= c.lockMs; }, c.lockMs + 1000));
        lock.reset();
        ASSERT_TRUE(waitUntil([&] { return !DatabaseCheckPending() && loaderDone(); }, 5000));
        lumaro::test::spin(50);
        EXPECT_EQ(messages.texts().size(), c.reported ? 1 : 0) << messages.texts().join(u'|').toStdString();
        if (c.reported) {
            EXPECT_TRUE(messages.texts().value(0).contains(QString::fromUtf8("无法使用")));
            EXPECT_TRUE(stationsInTree().isEmpty());
        } else {
            const QStringList expected = c.file == File::Locked ? QStringList{"a1", "b1"} : QStringList{"a1"};
            EXPECT_EQ(stationsInTree(), expected);
        }
        if (c.file == File::NotADatabase) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), garbage);
        }
        EXPECT_EQ(main->logText().count(kLockedLine), c.told ? 1 : 0);
        EXPECT_LT(stall.longestMs(), kStallBoundMs);
    }
}

// Opening a station while another program holds the database: a double click on the
// station, and its view, edit and delete items, each say that the database is locked
// and to try again, instead of showing nothing; once the lock has ended the same
// command opens the station.
TEST_F(StationLockTest, OpeningAStationDuringALockSaysSoAndOpensItOnceTheLockEnds)
{
    const QString stationKey = QStringLiteral("COM1,9600,1");
    const QString lockedText = QString::fromUtf8("站点数据库 \"%1\" 被其他程序锁定，站点未打开。\n请稍后再试。")
                                   .arg(QDir::toNativeSeparators(StationDatabasePath()));
    makeDatabase({"a1"});
    CheckDatabase();
    openMain();
    main->resize(1366, 768);
    // The names of the station dialogs shown meanwhile, each closed at once.
    QStringList opened;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<FrmAddStation *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            opened << dialog->StationNameSS->text();
            dialog->reject();
        }
    });
    watch.start(10);
    struct Case {
        const char *name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"double click",
         [&] {
             QWidget *viewport = main->TreeView1->viewport();
             main->TreeView1->expandAll();
             const QPoint point = main->TreeView1->visualItemRect(main->nodeByKey(stationKey)).center();
             QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
             QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
         }},
        {"view", [&] { main->SelectedNode = main->nodeByKey(stationKey); main->ViewStation->trigger(); }},
        {"edit", [&] { main->SelectedNode = main->nodeByKey(stationKey); main->EditStation1->trigger(); }},
        {"delete", [&] { main->SelectedNode = main->nodeByKey(stationKey); main->DeleteStation->trigger(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(waitUntil([&] { return loaderDone() && stationsInTree() == QStringList{"a1"}; }, 5000));
        messages.clear();
        opened.clear();
        std::optional<lumaro::test::StationLock> lock(std::in_place, StationDatabasePath());
        ASSERT_TRUE(lock->isHeld());
        c.open();
        lumaro::test::spin(100);
        EXPECT_EQ(messages.texts(), QStringList{lockedText});
        EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();
        lock.reset();

        // The reload that follows every opening waits for the lock and then runs.
        ASSERT_TRUE(waitUntil([&] { return loaderDone() && stationsInTree() == QStringList{"a1"}; }, 5000));
        messages.clear();
        c.open();
        ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 5000));
        EXPECT_EQ(opened, QStringList{"a1"});
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    }
}
