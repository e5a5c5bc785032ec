#include "app/core/FrmMDI.h"
#include "app/core/Settings.h"
#include "app/core/Windows.h"
#include "app/monitoring/DailyStatsTexts.h"
#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/WinTimer.h"
#include "platform/chart/ChartControl.h"
#include "platform/serial/ReceiveGate.h"
#include "platform/serial/SerialPortControl.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"
#include "tests/support/TimerTicks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace lumaro::test {
namespace {

using monitoring::FrmGlobalMonitoring;
using monitoring::FrmMonitoring1;
using monitoring::FrmRealTimeMonitoring;
using monitoring::LiveCurves;

// What a test waits for comes in a working program; only a broken one would take this
// long, and no check rests on it.
constexpr int kHangGuardMs = TimerTicks::kHangGuardMs;

// With LUMARO_SHOT_DIR set, for a person to look at, the main window showing the daily
// page is saved there, at the size it has maximized on a 1366 × 768 screen below a
// window manager's title bar, so the whole page shows without scrolling.
void saveShotOfDailyPage(core::FrmMDI *main, FrmMonitoring1 *daily, const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMARO_SHOT_DIR");
    if (folder.isEmpty())
        return;
    const QSize size = main->size();
    main->resize(1366, 750);
    main->ShowChild(daily);
    spin(500);
    main->grab().save(folder + u'/' + name);
    main->resize(size);
}

// Counts the poller's cycles from its making on. A value set on the simulator is read
// by the pass of the first cycle that starts after the set, and shows before the next
// cycle starts; on a busy machine an answer can miss its pass, and a later one reads it.
class PollCycles : public QObject {
public:
    PollCycles()
    {
        connect(core::Windows::get<FrmGlobalMonitoring>(), &FrmGlobalMonitoring::cycleStarted, this,
                [this] { ++started; });
    }
    // Until the condition holds or so many cycles have started; the condition's value then.
    bool waitFor(const std::function<bool()> &condition, int cycles)
    {
        waitUntil([&] { return condition() || started >= cycles; }, kHangGuardMs);
        return condition();
    }
    int started = 0;
};

// The program against one simulated bus with two stations whose clock stands still,
// polling every second.
class DailyPageEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = rig.addBus(1, {1, 2}, {"--speed", "0"});
        ASSERT_TRUE(bus);
        rig.setPorts({"COM1,9600"});
        rig.addStation(station1, "COM1,9600", "1");
        rig.addStation(station2, "COM1,9600", "2");
        core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"), QStringLiteral("1"));
        main = rig.openMainWindow();
        daily = core::Windows::get<FrmMonitoring1>();
        live = core::Windows::get<FrmRealTimeMonitoring>();
        ASSERT_TRUE(daily && live);
        // Discovery has asked both controllers for their identification by then.
        ASSERT_TRUE(waitUntil([this] { return daily->Combo1->count() == 2; }, kHangGuardMs));
    }

    // The day registers of device 1 as the daily page words them.
    std::array<QString, 10> simulatorDay()
    {
        const QStringList words = bus->command(QStringLiteral("get 1 010B 10")).split(u' ');
        core::Bytes block(73, 0);
        for (int k = 0; k < 10 && k + 1 < words.size(); ++k) {
            block[25 + 2 * k] = static_cast<std::uint8_t>(words[k + 1].toInt() >> 8);
            block[26 + 2 * k] = static_cast<std::uint8_t>(words[k + 1].toInt() & 0xFF);
        }
        return monitoring::DailyStatsTexts(monitoring::DecodeLiveDataBlock(block)->today);
    }

    std::array<QString, 10> shownDay() const
    {
        return {daily->Text23->text(), daily->Text22->text(), daily->Text21->text(), daily->Text20->text(),
                daily->Text24->text(), daily->Text25->text(), daily->Text26->text(), daily->Text27->text(),
                daily->Text8->text(),  daily->Text12->text()};
    }

    // Identification reads that the simulator has seen, of each controller.
    std::array<int, 2> identificationReadsOf()
    {
        std::array<int, 2> reads{};
        for (int id : {1, 2})
            reads[id - 1] = bus->command(QStringLiteral("reads %1 000A").arg(id)).section(u' ', 1, 1).toInt();
        return reads;
    }
    int identificationReads()
    {
        const auto reads = identificationReadsOf();
        return reads[0] + reads[1];
    }

    // The two automatic-start timers, the daily page's and the live page's: a pending
    // start runs at the next tick of either.
    TimerTicks autoStartTicks() const { return TimerTicks{daily->Timer3, live->Timer6}; }

    bool bothMonitor() const { return daily->isMonitoring() && live->isMonitoring(); }
    bool eitherMonitors() const { return daily->isMonitoring() || live->isMonitoring(); }
    qsizetype startLines() const { return main->logText().count(QString::fromUtf8(" 开始监控")); }

    ProgramRig rig;
    ctrlsim::SimulatorProcess *bus = nullptr;
    core::FrmMDI *main = nullptr;
    FrmMonitoring1 *daily = nullptr;
    FrmRealTimeMonitoring *live = nullptr;
    const QString station1 = QString::fromUtf8("一号站");
    const QString station2 = QString::fromUtf8("二号站");
};

TEST_F(DailyPageEndToEnd, AChoiceOnTheDailyPageStartsBothPagesAndEveryPolledBlockMovesTheCurves)
{
    EXPECT_TRUE(daily->Combo1->currentText().isEmpty()) << "filling the list picks no station";
    // Day registers that the simulator would not choose by itself.
    const std::pair<const char *, int> day[] = {{"010B", 118}, {"010F", 250}, {"0113", 987}};
    for (const auto &[reg, value] : day)
        ASSERT_EQ(bus->command(QStringLiteral("set 1 %1 %2").arg(QLatin1String(reg)).arg(value)), "ok");
    const auto expectedDay = simulatorDay();
    EXPECT_EQ(expectedDay[0], QStringLiteral("11.8"));
    EXPECT_EQ(expectedDay[8], QStringLiteral("0.987"));

    TimerTicks ticks = autoStartTicks();
    daily->Combo1->setCurrentIndex(0);
    emit daily->Combo1->activated(0);
    EXPECT_EQ(live->Combo1->currentText(), station1) << "the live page follows";
    EXPECT_EQ(daily->TextDeviceId->text(), QStringLiteral("1"));
    EXPECT_TRUE(waitUntil([&] { return shownDay() == expectedDay; }, kHangGuardMs));
    ASSERT_TRUE(waitUntil([&] { return !daily->TextSerial->text().isEmpty(); }, kHangGuardMs))
        << "the live page's identification reaches the daily page";
    EXPECT_EQ(daily->TextModel->text(), live->TextModel->text());

    // The automatic start comes at the next tick of either page's timer.
    ASSERT_TRUE(ticks.waitForTotal(1));
    ASSERT_TRUE(bothMonitor());
    EXPECT_TRUE(main->logText().contains(station1 + QString::fromUtf8(" 开始监控")));

    // Each value is held until the curves show it, then the next; every block of the
    // station adds exactly one point, so the curve ends in the values in turn.
    const int values[] = {101, 102, 103, 104};
    for (int value : values) {
        PollCycles cycles;
        ASSERT_EQ(bus->command(QStringLiteral("set 1 0107 %1").arg(value)), "ok");
        ASSERT_TRUE(cycles.waitFor([&] { return daily->MSChart1->data(30, 1) == value / 10.0; }, 4)) << value;
    }
    saveShotOfDailyPage(main, daily, QStringLiteral("daily-page-voltage.png"));
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(daily->MSChart1->data(27 + i, 1), values[i] / 10.0) << "point " << 27 + i;
    EXPECT_GE(daily->MSChart1->valueAxis().maximum, 12) << "at least jiashi of 10.4 V";
    EXPECT_EQ(daily->MSChart1->valueAxis().maximum, live->curves().AxisMax(LiveCurves::Voltage));
    EXPECT_EQ(daily->MSChart1->data(30, 2), live->Text9->text().toDouble()) << "battery voltage";
    EXPECT_DOUBLE_EQ(daily->MSChart3->data(30, 2), live->Text9->text().toDouble() * live->Text13->text().toDouble());

    // Stop on either page stops both.
    daily->Command9->click();
    EXPECT_FALSE(live->isMonitoring());
    EXPECT_TRUE(main->logText().contains(station1 + QString::fromUtf8(" 停止监控")));
    live->Command2->click();
    EXPECT_TRUE(daily->isMonitoring());
    live->Command9->click();
    EXPECT_FALSE(daily->isMonitoring());
    EXPECT_TRUE(daily->Combo1->isEnabled());

    // Stopped, no block reaches the curves: two cycles read the new value and draw nothing.
    const double last = daily->MSChart1->data(30, 1);
    PollCycles cycles;
    ASSERT_EQ(bus->command(QStringLiteral("set 1 0107 150")), "ok");
    EXPECT_FALSE(cycles.waitFor([&] { return daily->MSChart1->data(30, 1) != last; }, 2));
    EXPECT_EQ(cycles.started, 2);
}

TEST_F(DailyPageEndToEnd, AStationTypedThatIsNoStationSendsNothing)
{
    ASSERT_EQ(bus->command(QStringLiteral("frames")).section(u' ', 0, 0), QStringLiteral("ok"));
    TimerTicks ticks = autoStartTicks();
    daily->Combo1->setEditText(QString::fromUtf8("无此站"));
    EXPECT_TRUE(daily->TextDeviceId->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return daily->CommState == 2; }, kHangGuardMs));
    // The automatic start runs all the same, with that text.
    ASSERT_TRUE(ticks.waitForTotal(1));
    ASSERT_TRUE(live->isMonitoring());
    EXPECT_EQ(live->Combo1->currentText(), QString::fromUtf8("无此站"));
    EXPECT_TRUE(live->Text3->text().isEmpty());
    // The poller goes on polling the bus.
    const QString before = bus->command(QStringLiteral("frames")).section(u' ', 1, 1);
    EXPECT_TRUE(waitUntil([&] { return bus->command(QStringLiteral("frames")).section(u' ', 1, 1) != before; },
                          kHangGuardMs));
}


// What the picker of the daily page goes through after a station was chosen, monitored
// and stopped, and the stations were reloaded (which empties the pickers). Emptying a
// picker is no station choice: nothing starts and no box asks for a station. A click
// in either page's list and a typed text still are choices, and the automatic start
// that a typed empty text arms says "选择一个可用的站点名", as Start does on an
// emptied picker.
enum class ChosenOn { DailyPage, LivePage };

struct AfterReload {
    const char *name;
    ChosenOn chosenOn;  // where the station was chosen before the reload
    void (*act)(FrmMonitoring1 *daily, FrmRealTimeMonitoring *live);
    bool choice;      // the act armed the automatic start
    bool monitoring;  // both pages monitor two ticks of each automatic-start timer later
    int boxes;        // "选择一个可用的站点名" boxes from the reload on
};

void pick(QComboBox *picker, int index)
{
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

const AfterReload kAfterReload[] = {
    {"NothingAfterAChoiceOnTheDailyPage", ChosenOn::DailyPage, [](FrmMonitoring1 *, FrmRealTimeMonitoring *) {},
     false, false, 0},
    {"NothingAfterAChoiceOnTheLivePage", ChosenOn::LivePage, [](FrmMonitoring1 *, FrmRealTimeMonitoring *) {},
     false, false, 0},
    {"StartOnTheEmptiedPicker", ChosenOn::DailyPage,
     [](FrmMonitoring1 *daily, FrmRealTimeMonitoring *) { daily->Command2->click(); }, false, false, 1},
    {"ClickInTheList", ChosenOn::DailyPage,
     [](FrmMonitoring1 *daily, FrmRealTimeMonitoring *) { pick(daily->Combo1, 1); }, true, true, 0},
    {"TextSetByTheLivePage", ChosenOn::LivePage,
     [](FrmMonitoring1 *, FrmRealTimeMonitoring *live) { pick(live->Combo1, 1); }, true, true, 0},
    {"StationTyped", ChosenOn::DailyPage,
     [](FrmMonitoring1 *daily, FrmRealTimeMonitoring *) { daily->Combo1->setEditText(QString::fromUtf8("二号站")); },
     true, true, 0},
    // The one automatic start that both pages share runs Start once, with the empty
    // text, and that says so once.
    {"TextTypedAndErased", ChosenOn::DailyPage,
     [](FrmMonitoring1 *daily, FrmRealTimeMonitoring *) {
         daily->Combo1->setEditText(QString::fromUtf8("二"));
         daily->Combo1->setEditText(QString());
     },
     true, false, 1},
};

void PrintTo(const AfterReload &c, std::ostream *os)
{
    *os << c.name;
}

class PickerAfterReload : public DailyPageEndToEnd, public ::testing::WithParamInterface<AfterReload> {};

TEST_P(PickerAfterReload, OnlyAStationChoiceArmsTheAutomaticStart)
{
    const AfterReload &c = GetParam();
    TimerTicks first = autoStartTicks();
    pick(c.chosenOn == ChosenOn::DailyPage ? daily->Combo1 : live->Combo1, 0);
    ASSERT_EQ(daily->Combo1->currentText(), station1);
    ASSERT_TRUE(first.waitForTotal(1));
    ASSERT_TRUE(bothMonitor());
    daily->Command9->click();
    ASSERT_FALSE(live->isMonitoring());

    const QString box = QString::fromUtf8("选择一个可用的站点名");
    rig.messages().clear();
    main->RefreshAllStations->trigger();
    EXPECT_TRUE(daily->Combo1->currentText().isEmpty());
    EXPECT_TRUE(live->Combo1->currentText().isEmpty());
    ASSERT_TRUE(waitUntil([this] { return daily->Combo1->count() == 2; }, kHangGuardMs));
    EXPECT_TRUE(daily->Combo1->currentText().isEmpty()) << "filling the list picks no station";

    TimerTicks ticks = autoStartTicks();
    c.act(daily, live);
    EXPECT_EQ(live->AutoStartFlag == 1, c.choice);
    // Two ticks of each automatic-start timer: any start has run by then.
    ASSERT_TRUE(ticks.waitForEach(2));
    EXPECT_EQ(rig.messages().texts(), QStringList(c.boxes, box));
    EXPECT_EQ(daily->isMonitoring(), c.monitoring);
    EXPECT_EQ(live->isMonitoring(), c.monitoring);
}

INSTANTIATE_TEST_SUITE_P(DailyPageEndToEnd, PickerAfterReload, ::testing::ValuesIn(kAfterReload),
                         [](const auto &info) { return std::string(info.param.name); });

// What follows a station choice in the 5 s before its automatic start. Both pages share
// one pending start. Alone, the choice starts both pages at the next tick of either
// page's timer, once: one start line and one identification read, and the start
// disables the pickers, which is no new choice. A Start or a Stop on either page and a
// station reload (which stops both pages) drop that start, and the reload asks nobody
// for a station. A choice after a Stop arms the start again.
struct BeforeTheAutomaticStart {
    const char *name;
    ChosenOn chosenOn;
    // Runs in the same turn of the event loop as the choice, before any tick.
    void (*act)(core::FrmMDI *main, FrmMonitoring1 *daily, FrmRealTimeMonitoring *live);
    bool starts;  // both pages monitor after the next tick
    // Identification reads of each controller: one for each choice of its station, one
    // for the discovery after a reload; -1 for a choice that a later choice in the same
    // turn of the event loop ends before its request may have reached the line.
    std::array<int, 2> reads;
};

const BeforeTheAutomaticStart kBeforeTheAutomaticStart[] = {
    {"ChoiceOnTheDailyPageAlone", ChosenOn::DailyPage, [](core::FrmMDI *, FrmMonitoring1 *, FrmRealTimeMonitoring *) {},
     true, {1, 0}},
    {"ChoiceOnTheLivePageAlone", ChosenOn::LivePage, [](core::FrmMDI *, FrmMonitoring1 *, FrmRealTimeMonitoring *) {},
     true, {1, 0}},
    {"StartThenStopOnTheDailyPage", ChosenOn::DailyPage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *) {
         daily->Command2->click();
         daily->Command9->click();
     },
     false, {1, 0}},
    {"StartThenStopOnTheLivePage", ChosenOn::LivePage,
     [](core::FrmMDI *, FrmMonitoring1 *, FrmRealTimeMonitoring *live) {
         live->Command2->click();
         live->Command9->click();
     },
     false, {1, 0}},
    // As the main window stops the pages when it opens the station dialog (both Stop
    // buttons are disabled while the pages are idle).
    {"Command9ClickOfTheDailyPage", ChosenOn::DailyPage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *) { daily->Command9Click(); }, false, {1, 0}},
    {"Command9ClickOfTheDailyPageAfterAChoiceOnTheLivePage", ChosenOn::LivePage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *) { daily->Command9Click(); }, false, {1, 0}},
    {"StartThenStopOnTheLivePageAfterAChoiceOnTheDailyPage", ChosenOn::DailyPage,
     [](core::FrmMDI *, FrmMonitoring1 *, FrmRealTimeMonitoring *live) {
         live->Command2->click();
         live->Command9->click();
     },
     false, {1, 0}},
    {"StartOnTheDailyPageThenStopOnTheLivePage", ChosenOn::LivePage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *live) {
         daily->Command2->click();
         live->Command9->click();
     },
     false, {1, 0}},
    // As the main window stops the pages after the port list dialog.
    {"Command9ClickOfTheLivePage", ChosenOn::DailyPage,
     [](core::FrmMDI *, FrmMonitoring1 *, FrmRealTimeMonitoring *live) { live->Command9Click(); }, false, {1, 0}},
    {"ReloadAfterAChoiceOnTheDailyPage", ChosenOn::DailyPage,
     [](core::FrmMDI *main, FrmMonitoring1 *, FrmRealTimeMonitoring *) { main->RefreshAllStations->trigger(); },
     false, {2, 1}},
    {"ReloadAfterAChoiceOnTheLivePage", ChosenOn::LivePage,
     [](core::FrmMDI *main, FrmMonitoring1 *, FrmRealTimeMonitoring *) { main->RefreshAllStations->trigger(); },
     false, {2, 1}},
    {"StartAndStopThenAnotherChoice", ChosenOn::DailyPage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *) {
         daily->Command2->click();
         daily->Command9->click();
         pick(daily->Combo1, 1);
     },
     true, {-1, 1}},
    {"StartAndStopOnTheLivePageThenAnotherChoiceThere", ChosenOn::LivePage,
     [](core::FrmMDI *, FrmMonitoring1 *, FrmRealTimeMonitoring *live) {
         live->Command2->click();
         live->Command9->click();
         pick(live->Combo1, 1);
     },
     true, {-1, 1}},
};

void PrintTo(const BeforeTheAutomaticStart &c, std::ostream *os)
{
    *os << c.name;
}

class ChoiceBeforeTheAutomaticStart : public DailyPageEndToEnd,
                                      public ::testing::WithParamInterface<BeforeTheAutomaticStart> {};

TEST_P(ChoiceBeforeTheAutomaticStart, OnlyAStartAStopOrAReloadDropsTheStart)
{
    const BeforeTheAutomaticStart &c = GetParam();
    // The live page's timer runs on from the first choice; it is put half a tick ahead
    // of the daily page's, and the choice is made right after a tick of the daily
    // page's, so that the live page's tick comes first and the daily page's follows.
    {
        TimerTicks dailyTick{daily->Timer3};
        ASSERT_TRUE(dailyTick.waitForTotal(1));
        QThread::msleep(daily->Timer3->effectiveInterval() / 2);
        pick(daily->Combo1, 1);
        daily->Command9->click();
        TimerTicks nextDailyTick{daily->Timer3};
        ASSERT_TRUE(nextDailyTick.waitForTotal(1));
    }
    rig.messages().clear();
    const qsizetype startsBefore = startLines();
    const std::array<int, 2> readsBefore = identificationReadsOf();
    const auto readsSince = [&](std::size_t i) { return identificationReadsOf()[i] - readsBefore[i]; };

    TimerTicks ticks = autoStartTicks();
    pick(c.chosenOn == ChosenOn::DailyPage ? daily->Combo1 : live->Combo1, 0);
    ASSERT_EQ(live->AutoStartFlag, 1) << "the choice arms the automatic start";
    c.act(main, daily, live);
    EXPECT_EQ(live->AutoStartFlag, c.starts ? 1 : 0) << "a Start, a Stop or a reload drops the pending start";
    EXPECT_FALSE(eitherMonitors()) << "nothing has started yet";
    const qsizetype startsOfTheAct = startLines() - startsBefore;

    if (c.starts) {
        ASSERT_TRUE(ticks.waitForTotal(1));
        EXPECT_TRUE(bothMonitor()) << "at the next tick";
        EXPECT_TRUE(daily->Command9->isEnabled());
        EXPECT_FALSE(live->Combo1->isEnabled());
    }
    // Each choice asks its controller for its identification once, at the choice.
    EXPECT_TRUE(waitUntil([&] { return readsSince(0) >= c.reads[0] && readsSince(1) >= c.reads[1]; }, kHangGuardMs));
    // Two ticks of each automatic-start timer: the pending start, and any second one,
    // has run by then.
    ASSERT_TRUE(ticks.waitForEach(2));
    EXPECT_EQ(bothMonitor(), c.starts);
    EXPECT_EQ(eitherMonitors(), c.starts);
    EXPECT_EQ(startLines() - startsBefore, startsOfTheAct + (c.starts ? 1 : 0)) << "start lines";
    for (std::size_t i = 0; i < 2; ++i) {
        if (c.reads[i] >= 0) {
            EXPECT_EQ(readsSince(i), c.reads[i]) << "identification reads of controller " << i + 1;
        }
    }
    EXPECT_TRUE(rig.messages().texts().isEmpty()) << rig.messages().texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(DailyPageEndToEnd, ChoiceBeforeTheAutomaticStart,
                         ::testing::ValuesIn(kBeforeTheAutomaticStart),
                         [](const auto &info) { return std::string(info.param.name); });

// The first station choice on the daily page after the program starts, made while an
// answer to the poller is coming in, with the program then held up past the live page's
// one-shot read (as the first showing of the page's charts, or a busy machine, holds it
// up). The live page's identification read then goes out only once that answer has been
// handled, and the live read, whose tick has come meanwhile, follows the
// identification's answer: it neither cuts the identification request off the line nor
// drops its answer. Every first choice reads the identification once and shows it.
TEST_F(DailyPageEndToEnd, TheFirstChoiceAfterEachRestartReadsAndShowsTheIdentification)
{
    constexpr int kRestarts = 24;
    // Longer than the live page's one-shot read waits after a choice (300 ms).
    constexpr int kHeldUpMs = 400;
    int reads = 0;
    int shown = 0;
    for (int run = 0; run < kRestarts; ++run) {
        main = rig.restartProgram();
        daily = core::Windows::get<FrmMonitoring1>();
        live = core::Windows::get<FrmRealTimeMonitoring>();
        ASSERT_TRUE(waitUntil([this] { return daily->Combo1->count() == 2; }, kHangGuardMs));
        main->ShowChild(daily);
        ASSERT_TRUE(waitUntil([] { return platform::ReceiveGate::instance().isBusy(); }, kHangGuardMs))
            << "an answer to the poller is coming in";
        const int before = identificationReads();
        pick(daily->Combo1, 0);
        QThread::msleep(kHeldUpMs);
        // Settled: both pages' reads have gone out (the live page's after its identification
        // read, on the same line), and the live page's port is closed, its answer handled.
        ASSERT_TRUE(waitUntil(
            [this] {
                return live->CommState == 2 && daily->CommState == 2 && !live->MSComm1->port().portOpen()
                    && !platform::ReceiveGate::instance().isBusy();
            },
            kHangGuardMs));
        reads += identificationReads() - before;
        shown += daily->TextSerial->text().isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(reads, kRestarts) << "identification reads";
    EXPECT_EQ(shown, kRestarts) << "identifications shown on the daily page";
}

}  // namespace
}  // namespace lumaro::test
