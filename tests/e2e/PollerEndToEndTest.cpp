#include "app/core/FrmMDI.h"
#include "app/core/Windows.h"
#include "app/device/FrmControlParameter.h"
#include "app/device/FrmFactoryOperation.h"
#include "app/device/FrmGeneralGLoadConfiguration.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/grid/FlexGrid.h"
#include "platform/serial/SerialIo.h"
#include "tests/poller/PollerScene.h"
#include "tests/support/EventLoop.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QTreeWidgetItem>
#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using namespace lumaro;
using monitoring::FrmGlobalMonitoring;
using test::PollerScene;
using test::waitUntil;

namespace {

constexpr int kAnswering = 3;
constexpr int kCycleTicks = (PollerScene::kPollInterval + 1) + 2 * (kAnswering + 1);

QStringList itemsOf(const QComboBox *picker)
{
    QStringList items;
    for (int i = 0; i < picker->count(); ++i)
        items << picker->itemText(i);
    return items;
}

// Counts a window timer's ticks. The poller's schedule is made of its timers' ticks,
// so a count stays exact where the machine holds the whole process up for a while;
// only the time the ticks took grows. Each tick notes the interval its timer waited
// for it, so a timer slower than the schedule's tick shows whatever the machine's load.
class TickCounter : public QObject {
public:
    explicit TickCounter(platform::WinTimer *timer)
    {
        connect(timer, &platform::WinTimer::tick, this, [this, timer] {
            ++ticks;
            intervals.insert(timer->effectiveInterval());
        });
    }
    int ticks = 0;
    std::set<int> intervals;
};

// Writes down, in order, each tick of the poller's live-data pass ('1'), its counter
// ('2') and its load-mode pass ('3'), and each cycle start ('|'), with the time of
// each start in milliseconds since it was made and the intervals the timers waited for
// their ticks.
class CycleRecorder : public QObject {
public:
    explicit CycleRecorder(FrmGlobalMonitoring *poller)
    {
        m_clock.start();
        const std::pair<platform::WinTimer *, char> timers[] = {
            {poller->Timer1, '1'}, {poller->Timer2, '2'}, {poller->Timer3, '3'}};
        for (const auto &[timer, mark] : timers)
            connect(timer, &platform::WinTimer::tick, this, [this, timer = timer, mark = mark] {
                ticks += mark;
                intervals.insert(timer->effectiveInterval());
            });
        connect(poller, &FrmGlobalMonitoring::cycleStarted, this, [this] {
            starts.push_back(m_clock.elapsed());
            ticks += '|';
        });
    }
    std::vector<qint64> starts;
    std::string ticks;
    std::set<int> intervals;

    // The ticks between each cycle start and the next.
    std::vector<std::string> cycles() const
    {
        std::vector<std::string> whole;
        std::size_t from = ticks.find('|');
        for (std::size_t to; from != std::string::npos && (to = ticks.find('|', from + 1)) != std::string::npos; from = to)
            whole.push_back(ticks.substr(from + 1, to - from - 1));
        return whole;
    }

    bool waitForMore(std::size_t more, int timeoutMs)
    {
        const std::size_t target = starts.size() + more;
        return waitUntil([&] { return starts.size() >= target; }, timeoutMs);
    }

    // Waits until `condition` holds or the poller has started `more` cycles, and says
    // whether it holds: a limit counted in the poller's own cycles, which a busy machine
    // only makes take longer. The time limit only keeps a poller that stopped from
    // holding the test forever.
    bool holdsWithin(std::size_t more, const std::function<bool()> &condition)
    {
        const std::size_t target = starts.size() + more;
        waitUntil([&] { return condition() || starts.size() >= target; }, 120000);
        return condition();
    }

private:
    QElapsedTimer m_clock;
};

// Checks every few milliseconds, for as long as it lives, that no overview row and
// no logger slot ever holds another station's values, and keeps the first breach.
class WrongRowWatch : public QObject {
public:
    explicit WrongRowWatch(const PollerScene &scene) : m_scene(scene)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start(5);
    }
    QString breach;

    void check()
    {
        for (int row = 1; row <= PollerScene::kStationCount && breach.isEmpty(); ++row) {
            const int shown = m_scene.stationShownIn(row);
            if (shown != 0 && shown != row)
                breach = QStringLiteral("row %1 shows station %2").arg(row).arg(shown);
            if (m_scene.loggerSlotMarker(row) < 0)
                breach = QStringLiteral("the logger's slot of row %1 holds another block").arg(row);
        }
    }

private:
    const PollerScene &m_scene;
    QTimer m_timer;
};

}  // namespace

// The real program finds the answering controllers on two buses, marks them, fills
// the pickers and then keeps the overview and the logger's slots current, cycle by
// cycle, in (P + 1) + 2(s + 1) ticks. Lengths are counted in the timers' own ticks, each
// tick one interval of its timer; the time they took may only be longer, by whatever the
// machine held the test up, and is no measure of the program (bench/poll measures how
// long its event loop stalls).
TEST(PollerEndToEnd, DiscoveryMarksTheAnsweringStationsAndEachCycleFillsTheirRows)
{
    PollerScene scene;
    ASSERT_TRUE(scene.open());
    FrmGlobalMonitoring *poller = scene.poller();
    WrongRowWatch watch(scene);
    TickCounter discoveryTicks(poller->Timer4);

    ASSERT_TRUE(waitUntil([&] { return poller->Timer4->isEnabled(); }, 10000));
    QElapsedTimer discovery;
    discovery.start();
    ASSERT_TRUE(scene.waitForDiscovery());
    // Four rows, one silent: (4 + 1) + (1 + 1) + (1 + 1) ticks.
    EXPECT_EQ(discoveryTicks.ticks, 9);
    const double discoveryTime = double(discovery.elapsed()) / scene.tickMs();
    EXPECT_GE(discoveryTime, 8.0);
    EXPECT_EQ(discoveryTicks.intervals, std::set<int>{scene.tickMs()});
    EXPECT_FALSE(poller->Timer4->isEnabled());

    for (int row = 1; row <= PollerScene::kStationCount; ++row)
        EXPECT_EQ(scene.cell(row, "wwwwww"), row == PollerScene::kSilentRow ? "" : "1") << row;
    core::FrmMDI *main = scene.rig().mainWindow();
    auto picture = [&](const char *key) { return main->nodeByKey(QLatin1String(key))->data(0, Qt::UserRole + 1).toInt(); };
    EXPECT_EQ(picture("COM1,9600,1"), 2);
    EXPECT_EQ(picture("COM1,9600,2"), 2);
    EXPECT_EQ(picture("COM2,9600,1"), 2);
    EXPECT_EQ(picture("COM2,9600,3"), 3);
    const QStringList answering{QString::fromUtf8("东山站"), QString::fromUtf8("西山站"), QString::fromUtf8("南湖站")};
    using core::Windows;
    const QComboBox *pickers[] = {
        Windows::get<monitoring::FrmRealTimeMonitoring>()->Combo1, Windows::get<monitoring::FrmMonitoring1>()->Combo1,
        Windows::get<history::FrmHlstoryMonitoring>()->Combo1,     Windows::get<device::FrmControlParameter>()->Combo1,
        Windows::get<device::FrmGeneralGLoadConfiguration>()->Combo1, Windows::get<device::FrmFactoryOperation>()->Combo1};
    for (const QComboBox *picker : pickers)
        EXPECT_EQ(itemsOf(picker), answering);

    CycleRecorder cycles(poller);
    // The first whole cycle after discovery fills the rows.
    ASSERT_TRUE(cycles.holdsWithin(2, [&] { return scene.rowShows(1, 1) && scene.rowShows(2, 1) && scene.rowShows(3, 1); }))
        << scene.cell(1, "Total work days").toStdString() << " " << scene.cell(2, "Total work days").toStdString()
        << " " << scene.cell(3, "Total work days").toStdString();
    EXPECT_TRUE(scene.rowIsEmpty(PollerScene::kSilentRow));
    for (int row = 1; row < PollerScene::kSilentRow; ++row) {
        EXPECT_EQ(scene.loggerSlotMarker(row), 1) << row;
        // The overview keeps the same copy in its own row.
        EXPECT_EQ(poller->VsFList1->cellData(row, 0).value<core::Bytes>(),
                  scene.logger()->VSFlexGrid1->cellData(row, 0).value<core::Bytes>());
    }
    EXPECT_EQ(scene.loggerSlotMarker(PollerScene::kSilentRow), 0);

    // Changed values reach the rows in the next whole cycle.
    for (int row = 1; row < PollerScene::kSilentRow; ++row)
        ASSERT_TRUE(scene.holdMarker(row, 2));
    ASSERT_TRUE(cycles.holdsWithin(2, [&] { return scene.rowShows(1, 2) && scene.rowShows(2, 2) && scene.rowShows(3, 2); }));
    for (int row = 1; row < PollerScene::kSilentRow; ++row)
        EXPECT_EQ(scene.loggerSlotMarker(row), 2) << row;

    ASSERT_TRUE(cycles.waitForMore(3, 30000));
    // A cycle is s + 1 ticks of each pass and then P + 1 of the counter, the tick that
    // starts the next cycle included (it is written down after the start).
    ASSERT_GE(cycles.cycles().size(), 2u) << cycles.ticks;
    for (const std::string &cycle : cycles.cycles()) {
        EXPECT_EQ(std::count(cycle.begin(), cycle.end(), '1'), kAnswering + 1) << cycle;
        EXPECT_EQ(std::count(cycle.begin(), cycle.end(), '3'), kAnswering + 1) << cycle;
        const std::size_t counterAfterPasses = cycle.size() - cycle.find_last_of('3') - 1;
        EXPECT_EQ(counterAfterPasses + 1, std::size_t(PollerScene::kPollInterval + 1)) << cycle;
    }
    for (std::size_t i = 1; i < cycles.starts.size(); ++i) {
        const double cycleTime = double(cycles.starts[i] - cycles.starts[i - 1]) / scene.tickMs();
        EXPECT_GE(cycleTime, kCycleTicks - 1.0) << "cycle " << i;
    }
    EXPECT_EQ(cycles.intervals, std::set<int>{scene.tickMs()});
    watch.check();
    EXPECT_TRUE(watch.breach.isEmpty()) << watch.breach.toStdString();
}

// While the live page monitors a station, the poller hands that station's live
// blocks and load-mode replies to it, and nothing of the other stations.
TEST(PollerEndToEnd, TheMonitoredStationsRepliesReachTheLivePage)
{
    PollerScene scene;
    ASSERT_TRUE(scene.open());
    ASSERT_TRUE(scene.waitForDiscovery());
    ASSERT_EQ(scene.bus(2)->command("set 1 0100 11"), "ok");
    auto *live = core::Windows::get<monitoring::FrmRealTimeMonitoring>();
    live->Combo1->setEditText(QString::fromUtf8("南湖站"));
    live->Command2Click();
    ASSERT_TRUE(live->isMonitoring());
    // The page reads the station once by itself after the choice; from then on only
    // the poller brings it news.
    ASSERT_TRUE(waitUntil([&] { return live->Text11->text() == "11"; }, 20000)) << live->Text11->text().toStdString();

    ASSERT_EQ(scene.bus(2)->command("set 1 0100 77"), "ok");
    EXPECT_TRUE(waitUntil([&] { return live->Text11->text() == "77"; }, 20000)) << live->Text11->text().toStdString();
    // The choice locked the load switch; the load mode read by the poller (manual)
    // unlocks it, and another mode locks it again.
    EXPECT_TRUE(waitUntil([&] { return live->Picture9->isEnabled(); }, 20000));
    ASSERT_EQ(scene.bus(2)->command("set 1 E01D 0"), "ok");
    EXPECT_TRUE(waitUntil([&] { return !live->Picture9->isEnabled(); }, 20000));

    // 东山站 on the other bus has the same device ID; its blocks stay away from the page.
    ASSERT_EQ(scene.bus(1)->command("set 1 0100 33"), "ok");
    ASSERT_EQ(scene.bus(1)->command("set 1 E01D 15"), "ok");
    CycleRecorder cycles(scene.poller());
    ASSERT_TRUE(cycles.waitForMore(2, 30000));
    EXPECT_EQ(live->Text11->text(), "77");
    EXPECT_FALSE(live->Picture9->isEnabled());
}

namespace {

enum class Outcome { Updated, NotUpdated, Either };

struct FaultCommand {
    int com;
    const char *text;
};

// Rows 1 and 2 are 东山站 (ID 1) and 西山站 (ID 2) on COM1, row 3 南湖站 (ID 1) on COM2
// beside the silent 北坡站 (ID 3).
struct FaultCase {
    const char *name;
    std::vector<FaultCommand> commands;
    std::array<Outcome, 3> rows;
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class PollerFaults : public testing::TestWithParam<FaultCase> {};

}  // namespace

// Faults of controllers (or of a bus) after discovery: a row never takes a value its
// station did not send, no value lands in another row, and the stations that answer
// go on being polled on both buses.
TEST_P(PollerFaults, NoRowTakesAValueItsStationDidNotSend)
{
    const FaultCase &c = GetParam();
    PollerScene scene;
    ASSERT_TRUE(scene.open());
    WrongRowWatch watch(scene);
    ASSERT_TRUE(scene.waitForDiscovery());
    for (int row = 1; row < PollerScene::kSilentRow; ++row)
        ASSERT_EQ(scene.cell(row, "wwwwww"), "1");

    for (const FaultCommand &command : c.commands)
        ASSERT_EQ(scene.bus(command.com)->command(QString::fromLatin1(command.text)), "ok");
    for (int row = 1; row < PollerScene::kSilentRow; ++row)
        ASSERT_TRUE(scene.holdMarker(row, 2));
    auto updated = [&] {
        for (int row = 1; row < PollerScene::kSilentRow; ++row)
            if (c.rows[row - 1] == Outcome::Updated && !(scene.rowShows(row, 2) && scene.loggerSlotMarker(row) == 2))
                return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(updated, 40000));

    // Two more cycles, so every station has been asked again since.
    CycleRecorder cycles(scene.poller());
    ASSERT_TRUE(cycles.waitForMore(2, 30000));
    for (int row = 1; row < PollerScene::kSilentRow; ++row) {
        if (c.rows[row - 1] == Outcome::NotUpdated) {
            EXPECT_FALSE(scene.rowShows(row, 2)) << row;
            EXPECT_NE(scene.loggerSlotMarker(row), 2) << row;
        }
        // A station that answered discovery stays answering whatever it replies later.
        EXPECT_EQ(scene.cell(row, "wwwwww"), "1") << row;
    }
    EXPECT_TRUE(scene.rowIsEmpty(PollerScene::kSilentRow));
    EXPECT_EQ(scene.loggerSlotMarker(PollerScene::kSilentRow), 0);
    watch.check();
    EXPECT_TRUE(watch.breach.isEmpty()) << watch.breach.toStdString();
}

constexpr Outcome kUpdated = Outcome::Updated;
constexpr Outcome kNotUpdated = Outcome::NotUpdated;
constexpr Outcome kEither = Outcome::Either;

INSTANTIATE_TEST_SUITE_P(
    EachFaultKind, PollerFaults,
    testing::Values(FaultCase{"silent", {{1, "fault 2:silent"}}, {kUpdated, kNotUpdated, kUpdated}},
                    FaultCase{"badcrc", {{1, "fault 2:badcrc"}}, {kUpdated, kNotUpdated, kUpdated}},
                    FaultCase{"garbage", {{1, "fault 2:garbage"}}, {kUpdated, kNotUpdated, kUpdated}},
                    FaultCase{"truncated", {{1, "fault 2:truncated"}}, {kUpdated, kNotUpdated, kUpdated}},
                    FaultCase{"exception", {{1, "fault 2:exception"}}, {kUpdated, kNotUpdated, kUpdated}},
                    // From address 3, which no station of the bus has.
                    FaultCase{"wrongaddr", {{1, "fault 2:wrongaddr"}}, {kUpdated, kNotUpdated, kUpdated}},
                    // From the address of 东山站 on the same bus.
                    FaultCase{"wrongaddr_of_neighbour", {{1, "fault 2:wrongaddr:1"}}, {kUpdated, kNotUpdated, kUpdated}},
                    // From the address of the silent 北坡站 on the same bus.
                    FaultCase{"wrongaddr_of_silent_station", {{2, "fault 1:wrongaddr:3"}}, {kUpdated, kUpdated, kNotUpdated}},
                    FaultCase{"split_within_the_wait", {{1, "fault 2:split:20"}}, {kUpdated, kUpdated, kUpdated}},
                    // The first part fails its check; the rest finds the port closed.
                    FaultCase{"split_beyond_the_wait", {{1, "fault 2:split:250"}}, {kUpdated, kEither, kUpdated}},
                    FaultCase{"slow_within_the_wait", {{1, "fault 2:slow:30"}}, {kUpdated, kUpdated, kUpdated}},
                    // The reply comes after the next request has gone to the other bus.
                    FaultCase{"slow_beyond_the_tick", {{1, "fault 2:slow:400"}}, {kUpdated, kEither, kUpdated}},
                    // 东山站's late reply arrives whole while the port waits for silent 西山站.
                    FaultCase{"late_reply_in_a_silent_neighbours_turn", {{1, "fault 1:slow:300"}, {1, "fault 2:silent"}},
                              {kEither, kNotUpdated, kUpdated}},
                    FaultCase{"noise_between_frames", {{1, "fault bus:noise:1000"}}, {kUpdated, kUpdated, kUpdated}}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

// A bus whose pseudo-terminal vanishes while the poller has its port open (an adapter
// pulled out): the other bus goes on, the vanished bus's rows keep their values, and
// the bus that comes back is polled again.
TEST(PollerEndToEnd, ABusThatVanishesMidCycleIsUsedAgainWhenItComesBack)
{
    PollerScene scene;
    ASSERT_TRUE(scene.open());
    WrongRowWatch watch(scene);
    ASSERT_TRUE(scene.waitForDiscovery());
    ASSERT_TRUE(waitUntil([&] { return scene.rowShows(1, 1) && scene.rowShows(2, 1) && scene.rowShows(3, 1); }, 20000));

    const platform::SerialPortControl &port = scene.poller()->MSComm1->port();
    ASSERT_TRUE(waitUntil([&] { return port.portOpen() && port.commPort() == 2; }, 20000));
    ASSERT_TRUE(scene.bus(2)->stop());

    ASSERT_TRUE(scene.holdMarker(1, 2));
    ASSERT_TRUE(scene.holdMarker(2, 2));
    ASSERT_TRUE(waitUntil([&] { return scene.rowShows(1, 2) && scene.rowShows(2, 2); }, 20000));
    CycleRecorder cycles(scene.poller());
    ASSERT_TRUE(cycles.waitForMore(1, 30000));
    EXPECT_TRUE(scene.rowShows(3, 1));
    EXPECT_EQ(scene.cell(3, "wwwwww"), "1");

    ASSERT_TRUE(scene.restartBus(2, 2));
    EXPECT_TRUE(waitUntil([&] { return scene.rowShows(3, 2); }, 20000));
    EXPECT_EQ(scene.loggerSlotMarker(3), 2);
    watch.check();
    EXPECT_TRUE(watch.breach.isEmpty()) << watch.breach.toStdString();
}

// Station reloads while the poller waits for a reply (东山站 answers late, within the
// wait): nothing crashes, no reply of a request made before a reload lands in a row
// it does not belong to, the silent station's row stays empty, and after the last
// discovery every answering station is polled again.
TEST(PollerEndToEnd, AReloadWhileARequestIsInFlightCreditsNoReplyToTheWrongRow)
{
    PollerScene scene;
    ASSERT_TRUE(scene.open());
    WrongRowWatch watch(scene);
    ASSERT_TRUE(scene.waitForDiscovery());
    ASSERT_TRUE(waitUntil([&] { return scene.rowShows(1, 1) && scene.rowShows(2, 1) && scene.rowShows(3, 1); }, 20000));

    ASSERT_EQ(scene.bus(1)->command("fault 1:slow:60"), "ok");
    for (int row = 1; row < PollerScene::kSilentRow; ++row)
        ASSERT_TRUE(scene.holdMarker(row, 2));
    core::FrmMDI *main = scene.rig().mainWindow();
    const platform::SerialPortControl &port = scene.poller()->MSComm1->port();
    const QString done = QString::fromUtf8("刷新所有站点成功");
    for (int reload = 0; reload < 3; ++reload) {
        SCOPED_TRACE(reload);
        ASSERT_TRUE(waitUntil([&] { return port.portOpen(); }, 20000)) << "a request in flight";
        const int reloadsDone = main->logText().count(done);
        main->ReloadStations();
        ASSERT_TRUE(waitUntil([&] { return main->logText().count(done) > reloadsDone; }, 20000)) << "discovery again";
    }
    EXPECT_TRUE(waitUntil([&] { return scene.rowShows(1, 2) && scene.rowShows(2, 2) && scene.rowShows(3, 2); }, 30000));
    for (int row = 1; row < PollerScene::kSilentRow; ++row)
        EXPECT_EQ(scene.cell(row, "wwwwww"), "1") << row;
    EXPECT_TRUE(scene.rowIsEmpty(PollerScene::kSilentRow));
    EXPECT_EQ(scene.loggerSlotMarker(PollerScene::kSilentRow), 0);
    watch.check();
    EXPECT_TRUE(watch.breach.isEmpty()) << watch.breach.toStdString();
}

namespace {

// How long a released port's device stays open, for one test.
class IdleRelease {
public:
    explicit IdleRelease(int ms) { platform::SerialIo::setIdleReleaseMs(ms); }
    ~IdleRelease() { platform::SerialIo::setIdleReleaseMs(platform::SerialIo::kDefaultIdleReleaseMs); }
    IdleRelease(const IdleRelease &) = delete;
    IdleRelease &operator=(const IdleRelease &) = delete;
};

QString rowsNotShowing(const PollerScene &scene, int marker)
{
    QString rows;
    for (int row = 1; row < PollerScene::kSilentRow; ++row)
        if (!scene.rowShows(row, marker))
            rows += QStringLiteral(" %1").arg(row);
    return rows;
}

}  // namespace

// Noise on both buses, and devices released after a short idle time, so the first
// request on a bus after a gap between cycles opens its device afresh while the
// stray bytes of the gap wait on the line: the replies that follow reach every row,
// the first station's after a gap as those of the others, round after round.
TEST(PollerEndToEnd, NoiseWhileAPortIsLetGoNeverSpoilsTheNextReply)
{
    // Well below the gap between two cycles, so each cycle opens its buses afresh.
    IdleRelease shortRelease(150);
    PollerScene scene;
    ASSERT_TRUE(scene.open());
    WrongRowWatch watch(scene);
    ASSERT_TRUE(scene.waitForDiscovery());
    // Shorter than a gap between cycles, so stray bytes wait on every line that is let
    // go; not a multiple of the tick, so no station's reply is always followed by them.
    for (int com = 1; com <= 2; ++com)
        ASSERT_EQ(scene.bus(com)->command("fault bus:noise:300"), "ok");

    for (int marker = 2; marker <= 4; ++marker) {
        SCOPED_TRACE(marker);
        for (int row = 1; row < PollerScene::kSilentRow; ++row)
            ASSERT_TRUE(scene.holdMarker(row, marker));
        EXPECT_TRUE(waitUntil([&] { return rowsNotShowing(scene, marker).isEmpty(); }, 30000))
            << "rows without their station's reply:" << rowsNotShowing(scene, marker).toStdString();
    }
    watch.check();
    EXPECT_TRUE(watch.breach.isEmpty()) << watch.breach.toStdString();
}

// COM1's link pointed at another simulator of its controllers while the poller polls
// (a simulator started anew on the same link): the next requests reach the new bus,
// the old one hears nothing more, and the old device is let go with its lock file long
// before its idle time would end.
TEST(PollerEndToEnd, ALinkPointedAtAnotherBusIsFollowedAndTheOldDeviceLetGo)
{
    IdleRelease longRelease(10 * 60 * 1000);
    PollerScene scene;
    ASSERT_TRUE(scene.open());
    WrongRowWatch watch(scene);
    ASSERT_TRUE(scene.waitForDiscovery());
    ASSERT_TRUE(waitUntil([&] { return rowsNotShowing(scene, 1).isEmpty(); }, 20000));
    ctrlsim::SimulatorProcess *old = scene.bus(1);
    const QString oldDevice = QFileInfo(old->linkPath()).canonicalFilePath();
    const QString oldLock = test::ProgramRig::lockFileOf(old->linkPath());
    ASSERT_TRUE(QFile::exists(oldLock)) << "the poller holds COM1 " << oldLock.toStdString();

    ASSERT_TRUE(scene.restartBus(1, 2));
    ASSERT_NE(QFileInfo(scene.bus(1)->linkPath()).canonicalFilePath(), oldDevice);
    EXPECT_TRUE(waitUntil([&] { return scene.rowShows(1, 2) && scene.rowShows(2, 2); }, 20000))
        << "the new bus's replies: row 1 " << scene.rowShows(1, 2) << ", row 2 " << scene.rowShows(2, 2);
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(oldLock); }, 10000)) << oldLock.toStdString();
    {
        QSerialPort other(oldDevice);
        EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    }

    const QString heardByOld = old->command("frames");
    CycleRecorder cycles(scene.poller());
    ASSERT_TRUE(cycles.waitForMore(2, 30000));
    EXPECT_EQ(old->command("frames"), heardByOld);
    EXPECT_TRUE(scene.rowShows(1, 2) && scene.rowShows(2, 2) && scene.rowShows(3, 1));
    watch.check();
    EXPECT_TRUE(watch.breach.isEmpty()) << watch.breach.toStdString();
}
