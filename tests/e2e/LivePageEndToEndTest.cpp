#include "app/core/FrmMDI.h"
#include "app/core/Settings.h"
#include "app/core/Windows.h"
#include "app/monitoring/DataBlocks.h"
#include "app/monitoring/FrmRealTimeMonitoring.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace lumaro::test {
namespace {

using monitoring::FrmRealTimeMonitoring;

// Long enough for a poll cycle of two stations at a read interval of one second
// ((1 + 1) + 2 × (2 + 1) ticks of 200 ms) and a few of the live page's own reads.
constexpr int kCycleWaitMs = 6000;

// The program against one simulated bus with two stations whose clock stands still,
// polling every second; the live page is loaded by the first station reload.
class LivePageEndToEnd : public ::testing::Test {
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
        live = core::Windows::get<FrmRealTimeMonitoring>();
        ASSERT_TRUE(live);
        // Discovery fills the station box's list with the stations that answer.
        ASSERT_TRUE(waitUntil([this] { return live->Combo1->count() == 2; }, 15000));
    }

    void pick(int index)
    {
        live->Combo1->setCurrentIndex(index);
        emit live->Combo1->activated(index);
    }

    // Sets a live register of device 1 and holds it there.
    void hold(int reg, int value)
    {
        ASSERT_EQ(bus->command(QStringLiteral("set 1 %1 %2").arg(reg, 4, 16, QChar(u'0')).arg(value)), "ok");
    }

    bool loadIsOn(int device)
    {
        const QStringList words = bus->command(QStringLiteral("get %1 0120").arg(device)).split(u' ');
        return words.size() == 2 && (words[1].toInt() & 0x8000) != 0;
    }

    ProgramRig rig;
    ctrlsim::SimulatorProcess *bus = nullptr;
    core::FrmMDI *main = nullptr;
    FrmRealTimeMonitoring *live = nullptr;
    const QString station1 = QString::fromUtf8("一号站");
    const QString station2 = QString::fromUtf8("二号站");
};

TEST_F(LivePageEndToEnd, ShowsTheControllerAndItsStatesWhileMonitoring)
{
    EXPECT_TRUE(live->Combo1->currentText().isEmpty()) << "filling the list picks no station";

    // What the simulator holds as identification, read the way the protocol carries it.
    const QStringList words = bus->command(QStringLiteral("get 1 000A 17")).split(u' ');
    ASSERT_EQ(words.size(), 18);
    core::Bytes block{1, 0x03, 34};
    for (int i = 1; i < words.size(); ++i) {
        block.push_back(static_cast<std::uint8_t>(words[i].toInt() >> 8));
        block.push_back(static_cast<std::uint8_t>(words[i].toInt() & 0xFF));
    }
    const auto expected = monitoring::DecodeProductInfoBlock(block);
    ASSERT_TRUE(expected);

    pick(0);
    ASSERT_TRUE(waitUntil([&] { return live->TextSerial->text() == expected->serialNumber; }, 3000));
    EXPECT_EQ(live->TextDeviceId->text(), QStringLiteral("1"));
    EXPECT_EQ(live->TextModel->text(), expected->model);
    EXPECT_EQ(live->TextVersion->text(), expected->softwareVersion);
    EXPECT_EQ(live->SoftSw->text(), expected->hardwareVersion);
    ASSERT_TRUE(waitUntil([&] { return live->isMonitoring(); }, 3000)) << "the automatic start";
    EXPECT_TRUE(main->logText().contains(station1 + QString::fromUtf8(" 开始监控")));

    // From now on the poller's blocks fill the page.
    const std::pair<int, int> values[] = {{0x0107, 182}, {0x0108, 250}, {0x0109, 45}, {0x0101, 125}, {0x0102, 320},
                                          {0x0100, 77},  {0x0103, 200 << 8 | 25},     {0x0104, 124}, {0x0105, 105},
                                          {0x0106, 13},  {0x0121, 0xFFFF}};
    for (const auto &[reg, value] : values)
        hold(reg, value);
    const std::pair<QLineEdit *, const char *> shown[] = {
        {live->Text3, "18.2"},  {live->Text2, "2.50"},  {live->Text4, "45"},    {live->Text9, "12.5"},
        {live->Text13, "3.20"}, {live->Text11, "77"},   {live->Text18, "-72.0"}, {live->Text7, "25.0"},
        {live->Text16, "12.4"}, {live->Text17, "1.05"}, {live->Text15, "13"},
    };
    const auto allShown = [&] {
        return std::all_of(std::begin(shown), std::end(shown),
                           [](const auto &entry) { return entry.first->text() == QString::fromUtf8(entry.second); });
    };
    EXPECT_TRUE(waitUntil(allShown, kCycleWaitMs));
    for (const auto &[box, text] : shown)
        EXPECT_EQ(box->text(), QString::fromUtf8(text)) << text;

    struct StateCase {
        int status;
        int faults2;
        const char *charging, *battery, *panel, *controller, *load;
    };
    const StateCase cases[] = {
        {0x8002, 0, "MPPT充电", "正常", "正常", "正常", "已打开"},
        {0x0005, 1 << 0 | 1 << 6, "浮充充电", "蓄电池超温", "正常", "正常", "已关闭"},
        {0x0009, 1 << 12 | 1 << 9, "", "正常", "太阳板反接", "正常", "已关闭"},
        {0x8003, 1 << 5 | 1 << 4 | 1 << 2, "均衡充电", "欠压警告", "正常", "设备超温", "负载过流"},
        {0x0006, 1 << 7 | 1 << 3 | 1 << 1, "限流充电", "超压", "超功率", "正常", "负载短路"},
    };
    for (const StateCase &c : cases) {
        hold(0x0120, c.status);
        hold(0x0122, c.faults2);
        const auto matches = [&] {
            return live->Text5->text() == QString::fromUtf8(c.charging) && live->Text10->text() == QString::fromUtf8(c.battery)
                   && live->Text6->text() == QString::fromUtf8(c.panel)
                   && live->Text19->text() == QString::fromUtf8(c.controller)
                   && live->Text14->text() == QString::fromUtf8(c.load);
        };
        EXPECT_TRUE(waitUntil(matches, kCycleWaitMs))
            << "status " << c.status << " faults " << c.faults2 << ": " << live->Text5->text().toStdString() << " / "
            << live->Text10->text().toStdString() << " / " << live->Text6->text().toStdString() << " / "
            << live->Text19->text().toStdString() << " / " << live->Text14->text().toStdString();
    }

    live->Command9->click();
    EXPECT_FALSE(live->isMonitoring());
    EXPECT_TRUE(main->logText().contains(station1 + QString::fromUtf8(" 停止监控")));
}

TEST_F(LivePageEndToEnd, SwitchesTheLoadOnlyInManualMode)
{
    ASSERT_EQ(bus->command(QStringLiteral("set 1 E01D 15")), "ok");
    ASSERT_TRUE(loadIsOn(1)) << "the controller starts with its load on";

    pick(0);
    EXPECT_FALSE(live->Picture9->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return live->Picture9->isEnabled(); }, 3000 + kCycleWaitMs))
        << "the poller reads manual mode once the page monitors";

    // In manual mode the load follows each switch command at once, so the
    // controller's load tells which presses were sent.
    QTest::mouseClick(live->Option2, Qt::LeftButton);
    QTest::mouseClick(live->Option1, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !loadIsOn(1); }, 1000));
    spin(300);
    EXPECT_FALSE(loadIsOn(1)) << "a press within the lock-out sends nothing";
    ASSERT_TRUE(waitUntil([&] { return live->Option2->isChecked(); }, kCycleWaitMs))
        << "the next live block shows the load off";

    spin(500);
    QTest::mouseClick(live->Option1, Qt::RightButton);
    EXPECT_TRUE(waitUntil([&] { return loadIsOn(1); }, 1000));

    // Out of manual mode the switch closes with the next load-mode read. The controller
    // keeps a switch command it got meanwhile and follows it when manual mode returns.
    ASSERT_EQ(bus->command(QStringLiteral("set 1 E01D 0")), "ok");
    ASSERT_TRUE(waitUntil([&] { return !live->Picture9->isEnabled(); }, kCycleWaitMs));
    spin(500);
    QTest::mouseClick(live->Option2, Qt::LeftButton);
    spin(300);
    ASSERT_EQ(bus->command(QStringLiteral("set 1 E01D 15")), "ok");
    EXPECT_TRUE(loadIsOn(1)) << "no switch command outside manual mode";

    // A change of station closes the switch at once, before the new station's mode is read.
    ASSERT_TRUE(waitUntil([&] { return live->Picture9->isEnabled(); }, kCycleWaitMs));
    ASSERT_TRUE(loadIsOn(2));
    live->Command9->click();
    pick(1);
    EXPECT_FALSE(live->Picture9->isEnabled());
    QTest::mouseClick(live->Option2, Qt::LeftButton);
    spin(300);
    EXPECT_TRUE(loadIsOn(2)) << "no switch command to the new station";
    EXPECT_TRUE(loadIsOn(1));
}

}  // namespace
}  // namespace lumaro::test
