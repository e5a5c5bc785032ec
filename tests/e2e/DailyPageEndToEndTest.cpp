#include "app/core/FrmMDI.h"
#include "app/core/Settings.h"
#include "app/core/Windows.h"
#include "app/monitoring/DailyStatsTexts.h"
#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/FrmMonitoring1.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "platform/base/WinTimer.h"
#include "platform/chart/ChartControl.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace lumaro::test {
namespace {

using monitoring::FrmMonitoring1;
using monitoring::FrmRealTimeMonitoring;
using monitoring::LiveCurves;

// A poll cycle of two stations at a read interval of one second lasts (1 + 1) + 2 × (2 + 1)
// ticks of 200 ms; this leaves room for a few.
constexpr int kCycleWaitMs = 8000;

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
        ASSERT_TRUE(waitUntil([this] { return daily->Combo1->count() == 2; }, 15000));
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

    daily->Combo1->setCurrentIndex(0);
    emit daily->Combo1->activated(0);
    EXPECT_EQ(live->Combo1->currentText(), station1) << "the live page follows";
    EXPECT_EQ(daily->TextDeviceId->text(), QStringLiteral("1"));
    // On a loaded machine the first answers can take longer than a few seconds: they are
    // given a whole cycle's wait, like the curves below.
    EXPECT_TRUE(waitUntil([&] { return shownDay() == expectedDay; }, kCycleWaitMs));
    ASSERT_TRUE(waitUntil([&] { return !daily->TextSerial->text().isEmpty(); }, kCycleWaitMs))
        << "the live page's identification reaches the daily page";
    EXPECT_EQ(daily->TextModel->text(), live->TextModel->text());

    // The automatic start comes within one tick of 5 s (1 s at this time scale).
    ASSERT_TRUE(waitUntil([&] { return daily->isMonitoring() && live->isMonitoring(); }, 2500));
    EXPECT_TRUE(main->logText().contains(station1 + QString::fromUtf8(" 开始监控")));

    // Each value is held until the curves show it, then the next; every block of the
    // station adds exactly one point, so the curve ends in the values in turn.
    const int values[] = {101, 102, 103, 104};
    for (int value : values) {
        ASSERT_EQ(bus->command(QStringLiteral("set 1 0107 %1").arg(value)), "ok");
        ASSERT_TRUE(waitUntil([&] { return daily->MSChart1->data(30, 1) == value / 10.0; }, kCycleWaitMs)) << value;
    }
    spin(50);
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

    // Stopped, no block reaches the curves.
    const double last = daily->MSChart1->data(30, 1);
    ASSERT_EQ(bus->command(QStringLiteral("set 1 0107 150")), "ok");
    spin(kCycleWaitMs / 2);
    EXPECT_EQ(daily->MSChart1->data(30, 1), last);
}

TEST_F(DailyPageEndToEnd, AStationTypedThatIsNoStationSendsNothing)
{
    ASSERT_EQ(bus->command(QStringLiteral("frames")).section(u' ', 0, 0), QStringLiteral("ok"));
    daily->Combo1->setEditText(QString::fromUtf8("无此站"));
    EXPECT_TRUE(daily->TextDeviceId->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return daily->CommState == 2; }, 3000));
    // The automatic start runs all the same, with that text.
    ASSERT_TRUE(waitUntil([&] { return live->isMonitoring(); }, 2500));
    EXPECT_EQ(live->Combo1->currentText(), QString::fromUtf8("无此站"));
    EXPECT_TRUE(live->Text3->text().isEmpty());
    // The poller goes on polling the bus.
    const QString before = bus->command(QStringLiteral("frames")).section(u' ', 1, 1);
    EXPECT_TRUE(waitUntil([&] { return bus->command(QStringLiteral("frames")).section(u' ', 1, 1) != before; },
                          kCycleWaitMs));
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
    bool choice;      // the daily page took the act as a station choice
    bool monitoring;  // both pages monitor 6 s later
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
    // Both pages' automatic starts run with the empty text, and each says so.
    {"TextTypedAndErased", ChosenOn::DailyPage,
     [](FrmMonitoring1 *daily, FrmRealTimeMonitoring *) {
         daily->Combo1->setEditText(QString::fromUtf8("二"));
         daily->Combo1->setEditText(QString());
     },
     true, false, 2},
};

void PrintTo(const AfterReload &c, std::ostream *os)
{
    *os << c.name;
}

class PickerAfterReload : public DailyPageEndToEnd, public ::testing::WithParamInterface<AfterReload> {};

TEST_P(PickerAfterReload, OnlyAStationChoiceArmsTheAutomaticStart)
{
    const AfterReload &c = GetParam();
    pick(c.chosenOn == ChosenOn::DailyPage ? daily->Combo1 : live->Combo1, 0);
    ASSERT_EQ(daily->Combo1->currentText(), station1);
    ASSERT_TRUE(waitUntil([&] { return daily->isMonitoring() && live->isMonitoring(); }, 5000));
    daily->Command9->click();
    ASSERT_FALSE(live->isMonitoring());

    const QString box = QString::fromUtf8("选择一个可用的站点名");
    rig.messages().clear();
    main->RefreshAllStations->trigger();
    EXPECT_TRUE(daily->Combo1->currentText().isEmpty());
    EXPECT_TRUE(live->Combo1->currentText().isEmpty());
    ASSERT_TRUE(waitUntil([this] { return daily->Combo1->count() == 2; }, 15000));
    EXPECT_TRUE(daily->Combo1->currentText().isEmpty()) << "filling the list picks no station";

    c.act(daily, live);
    EXPECT_EQ(daily->AutoStartFlag == 1, c.choice);
    spin(6000);
    EXPECT_EQ(rig.messages().texts(), QStringList(c.boxes, box));
    EXPECT_EQ(daily->isMonitoring(), c.monitoring);
    EXPECT_EQ(live->isMonitoring(), c.monitoring);
}

INSTANTIATE_TEST_SUITE_P(DailyPageEndToEnd, PickerAfterReload, ::testing::ValuesIn(kAfterReload),
                         [](const auto &info) { return std::string(info.param.name); });

// What follows a station choice in the 5 s before its automatic start. Alone, the
// choice starts both pages at the next tick, and once only: the start disables the
// pickers, and the one with the focus then reports its text again, which is no choice.
// A Stop on the daily page (after a Start or without one) and a station reload (which
// stops both pages) drop that start, and the reload asks nobody for a station. A choice
// after a Stop arms the start again.
struct BeforeTheAutomaticStart {
    const char *name;
    ChosenOn chosenOn;
    // Runs in the same turn of the event loop as the choice, before any tick.
    void (*act)(core::FrmMDI *main, FrmMonitoring1 *daily, FrmRealTimeMonitoring *live);
    bool starts;  // both pages monitor after the next tick
};

const BeforeTheAutomaticStart kBeforeTheAutomaticStart[] = {
    {"ChoiceOnTheDailyPageAlone", ChosenOn::DailyPage, [](core::FrmMDI *, FrmMonitoring1 *, FrmRealTimeMonitoring *) {},
     true},
    {"ChoiceOnTheLivePageAlone", ChosenOn::LivePage, [](core::FrmMDI *, FrmMonitoring1 *, FrmRealTimeMonitoring *) {},
     true},
    {"StartThenStopOnTheDailyPage", ChosenOn::DailyPage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *) {
         daily->Command2->click();
         daily->Command9->click();
     },
     false},
    {"StopOnTheDailyPage", ChosenOn::DailyPage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *) { daily->Command9->click(); }, false},
    {"StopOnTheDailyPageAfterAChoiceOnTheLivePage", ChosenOn::LivePage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *) { daily->Command9->click(); }, false},
    {"ReloadAfterAChoiceOnTheDailyPage", ChosenOn::DailyPage,
     [](core::FrmMDI *main, FrmMonitoring1 *, FrmRealTimeMonitoring *) { main->RefreshAllStations->trigger(); },
     false},
    {"ReloadAfterAChoiceOnTheLivePage", ChosenOn::LivePage,
     [](core::FrmMDI *main, FrmMonitoring1 *, FrmRealTimeMonitoring *) { main->RefreshAllStations->trigger(); },
     false},
    {"StopThenAnotherChoice", ChosenOn::DailyPage,
     [](core::FrmMDI *, FrmMonitoring1 *daily, FrmRealTimeMonitoring *) {
         daily->Command9->click();
         pick(daily->Combo1, 1);
     },
     true},
};

void PrintTo(const BeforeTheAutomaticStart &c, std::ostream *os)
{
    *os << c.name;
}

class ChoiceBeforeTheAutomaticStart : public DailyPageEndToEnd,
                                      public ::testing::WithParamInterface<BeforeTheAutomaticStart> {};

TEST_P(ChoiceBeforeTheAutomaticStart, OnlyAStopOrAReloadDropsTheStart)
{
    const BeforeTheAutomaticStart &c = GetParam();
    rig.messages().clear();
    const QString startLine = QString::fromUtf8(" 开始监控");
    const qsizetype startsBefore = main->logText().count(startLine);

    pick(c.chosenOn == ChosenOn::DailyPage ? daily->Combo1 : live->Combo1, 0);
    ASSERT_EQ(daily->AutoStartFlag, 1) << "the choice arms the automatic start";
    c.act(main, daily, live);
    const bool startedByHand = daily->isMonitoring() || live->isMonitoring();
    EXPECT_FALSE(startedByHand) << "nothing has started yet";
    const qsizetype startsOfTheAct = main->logText().count(startLine) - startsBefore;

    const auto bothMonitor = [this] { return daily->isMonitoring() && live->isMonitoring(); };
    const auto eitherMonitors = [this] { return daily->isMonitoring() || live->isMonitoring(); };
    if (c.starts) {
        // At the next tick, 0 to 5 s after the choice; a loaded machine may be late.
        EXPECT_TRUE(waitUntil(bothMonitor, platform::WinTimer::scaled(5000) + 3000));
        EXPECT_TRUE(daily->Command9->isEnabled());
        EXPECT_FALSE(live->Combo1->isEnabled());
        // Disabling the pickers is no new choice: no second start follows, two ticks on.
        spin(platform::WinTimer::scaled(10000));
        EXPECT_EQ(main->logText().count(startLine) - startsBefore, 1) << "one start line";
    } else {
        // Two ticks of the automatic start.
        EXPECT_FALSE(waitUntil(eitherMonitors, platform::WinTimer::scaled(10000)));
        EXPECT_EQ(main->logText().count(startLine) - startsBefore, startsOfTheAct) << "no start line either";
    }
    EXPECT_TRUE(rig.messages().texts().isEmpty()) << rig.messages().texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(DailyPageEndToEnd, ChoiceBeforeTheAutomaticStart,
                         ::testing::ValuesIn(kBeforeTheAutomaticStart),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::test
