/*
 * Drives the port configuration dialog and its free helpers against a settings file in a temporary
 * home. The fixture points IniPath at that file and registers a poller that records each call.
 * This lets a test see the dialog switch counting off, close the port and switch counting on again
 * around its probe. Dialogs are built with a probe that answers true only for chosen port numbers.
 * Tests press the add/update, delete, OK and cancel handlers directly and read back the list, the
 * settings file and the recorded messages. The last test probes pseudo-terminals linked at COM
 * numbers with the real serial probe.
 */
#include "app/core/CoreState.h"
#include "app/core/FrmPortConfiguration.h"
#include "app/core/PollerControl.h"
#include "app/core/PortList.h"
#include "app/core/Settings.h"
#include "tests/support/EventLoop.h"
#include "tests/serial/PseudoTerminal.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

using namespace lumaro::core;

namespace {

// Keeps every poller call as a short string in call order, so a test compares the whole sequence
// at once; the interval call carries its seconds.
class RecordingPoller : public PollerControl {
public:
    void setCounterEnabled(bool on) override { calls.push_back(on ? "on" : "off"); }
    void closePort() override { calls.push_back("close"); }
    void setPollInterval(int seconds) override { calls.push_back("interval " + std::to_string(seconds)); }
    std::vector<std::string> calls;
};

class PortConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own settings file inside its own temporary home.
        IniPath = home.file("MSCON.DLL");
        SetPoller(&poller);
    }
    // Unregisters the poller, which would otherwise point at this fixture's member after the
    // fixture is destroyed.
    void TearDown() override { SetPoller(nullptr); }
    std::unique_ptr<FrmPortConfiguration> open(std::set<int> openPorts = {})
    {
        // The lambda holds its own copy of the set, so number n counts as present exactly when it
        // was passed in, for as long as the dialog lives.
        return std::make_unique<FrmPortConfiguration>([openPorts](int n) { return openPorts.count(n) > 0; });
    }
    lumaro::test::TempHome home;
    lumaro::test::MessageRecorder messages;
    RecordingPoller poller;
};

}  // namespace

TEST_F(PortConfigurationTest, MatchRule)
{
    struct Case {
        QStringList entries;
        QString port;
        std::optional<int> match;
    };
    // The port is compared in full and case-sensitively with the text before the comma: COM1
    // matches the second entry (index 1), not COM11. With two COM2 entries the first one wins
    // (index 0).
    const Case cases[] = {
        {{"COM11,9600", "COM1,4800"}, "COM1", 1},
        {{"COM1,9600"}, "com1", std::nullopt},
        {{"COM1,9600"}, "", 0},
        {{}, "COM1", std::nullopt},
        {{"COM2,9600", "COM2,4800"}, "COM2", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchingEntry(c.entries, c.port), c.match) << c.port.toStdString();
}

TEST_F(PortConfigurationTest, TypedTextsAreChecked)
{
    for (const char *good : {"COM1", "COM7", "COM100"})
        EXPECT_FALSE(portTextProblem(good)) << good;
    // Ports must be COM followed by 1 to 100 without leading zeros or spaces; bauds must be a
    // positive decimal integer with no sign, point, leading zero or space.
    for (const char *bad : {"", "com1", "COM0", "COM101", "COM01", "COM1 ", "COM-1", "COMx", "/dev/ttyS0"})
        EXPECT_TRUE(portTextProblem(bad)) << bad;
    for (const char *good : {"9600", "115200", "1"})
        EXPECT_FALSE(baudTextProblem(good)) << good;
    for (const char *bad : {"", "0", "-9600", "96OO", "9600.5", "09600", " 9600"})
        EXPECT_TRUE(baudTextProblem(bad)) << bad;
}

TEST_F(PortConfigurationTest, LoadProbesPausesThePollerAndReadsTheList)
{
    // The list is stored before the dialog is built, because the dialog reads it while it is
    // constructed.
    ASSERT_TRUE(savePorts({"COM3,9600", "COM7,4800"}));
    auto dialog = open({3, 7});
    // Probing happens during construction, with counting paused and the port closed first and
    // counting resumed afterwards.
    EXPECT_EQ(poller.calls, (std::vector<std::string>{"off", "close", "on"}));
    ASSERT_EQ(dialog->Combo1->count(), 2);
    EXPECT_EQ(dialog->Combo1->itemText(0), "COM3");
    EXPECT_EQ(dialog->Combo1->itemText(1), "COM7");
    // The first found port is selected and its stored baud filled in; since COM3 matches an entry,
    // the button reads update and MatchIndex is 0.
    EXPECT_EQ(dialog->Combo1->currentText(), "COM3");
    EXPECT_EQ(dialog->Combo2->currentText(), "9600");
    EXPECT_EQ(dialog->List1->count(), 2);
    EXPECT_EQ(dialog->Command1->text(), QString::fromUtf8("更新"));
    EXPECT_EQ(dialog->MatchIndex, 0);
}

TEST_F(PortConfigurationTest, NoPortOpensLeavesThePortBoxEmpty)
{
    auto dialog = open();
    // With the probe answering false for every number, the port box has no items and the button
    // offers adding.
    EXPECT_EQ(dialog->Combo1->count(), 0);
    EXPECT_TRUE(dialog->Combo1->currentText().isEmpty());
    EXPECT_EQ(dialog->Command1->text(), QString::fromUtf8("添加"));
}

TEST_F(PortConfigurationTest, AddUpdateDeleteAndOk)
{
    ASSERT_TRUE(savePorts({"COM1,9600", "COM2,9600", "COM3,9600", "COM4,9600", "COM5,9600"}));
    auto dialog = open({8});
    // Clearing the visible list leaves the file as it is; only OK writes, as the checks after it
    // show.
    dialog->List1->clear();
    dialog->Combo1->setEditText("COM8");
    dialog->Combo2->setEditText("19200");
    // COM8 matches no entry, so this adds COM8,19200, and the button then reads update because the
    // text now matches.
    dialog->Command1Click();
    EXPECT_EQ(dialog->Command1->text(), QString::fromUtf8("更新"));
    dialog->Combo2->setEditText("4800");
    dialog->Command1Click();  // update replaces the matching entry
    // COM9 matches nothing, so a new entry is added with the baud still in the box, 4800.
    dialog->Combo1->setEditText("COM9");
    dialog->Command1Click();
    ASSERT_EQ(dialog->List1->count(), 2);
    EXPECT_EQ(dialog->List1->item(0)->text(), "COM8,4800");
    EXPECT_EQ(dialog->List1->item(1)->text(), "COM9,4800");
    dialog->Command2Click();  // nothing selected: nothing removed
    EXPECT_EQ(dialog->List1->count(), 2);
    dialog->List1->setCurrentRow(1);
    dialog->Command2Click();
    EXPECT_EQ(dialog->List1->count(), 1);
    poller.calls.clear();
    // Clearing first leaves only what OK does: the list is stored and counting resumes with
    // exactly one call.
    dialog->Command3Click();
    EXPECT_TRUE(dialog->changed);
    EXPECT_EQ(poller.calls, std::vector<std::string>{"on"});
    EXPECT_EQ(GetIniInt("COMS", "ListCount"), 1);
    EXPECT_EQ(GetIniString("COMS", "1"), "COM8,4800");
    EXPECT_EQ(GetIniString("COMS", "3"), "COM3,9600");  // keys above the count stay
    // loadPorts stops at ListCount, so the stale key 3 is not read back.
    EXPECT_EQ(loadPorts(), QStringList{"COM8,4800"});
}

TEST_F(PortConfigurationTest, BadTextsAreRefusedAndNothingIsStored)
{
    auto dialog = open();
    // Each pair has one bad text: lower-case port, non-numeric baud, port past 100, negative baud.
    // Each press must show exactly one message and add nothing.
    const std::pair<const char *, const char *> bad[] = {
        {"com3", "9600"}, {"COM3", "fast"}, {"COM101", "9600"}, {"COM3", "-1"}};
    for (const auto &[port, baud] : bad) {
        messages.clear();
        dialog->Combo1->setEditText(port);
        dialog->Combo2->setEditText(baud);
        dialog->Command1Click();
        EXPECT_EQ(messages.texts().size(), 1) << port << " " << baud;
        EXPECT_EQ(dialog->List1->count(), 0);
    }
    // An empty box adds nothing and says nothing.
    messages.clear();
    dialog->Combo1->setEditText("COM3");
    dialog->Combo2->setEditText("");
    dialog->Command1Click();
    EXPECT_EQ(dialog->List1->count(), 0);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(PortConfigurationTest, CancelStoresNothing)
{
    ASSERT_TRUE(savePorts({"COM1,9600"}));
    auto dialog = open({2});
    dialog->Combo1->setEditText("COM2");
    dialog->Command1Click();
    poller.calls.clear();
    // Cancel also resumes counting but writes nothing, so the COM2 entry added in the dialog is
    // lost.
    dialog->Command4Click();
    EXPECT_FALSE(dialog->changed);
    EXPECT_EQ(poller.calls, std::vector<std::string>{"on"});
    EXPECT_EQ(loadPorts(), QStringList{"COM1,9600"});
}

TEST_F(PortConfigurationTest, OkIsDisabledForAnEmptyList)
{
    auto dialog = open();
    dialog->show();
    // waitUntil lets the event loop run for up to 2000 ms until OK is disabled; adding one entry
    // must then enable it.
    EXPECT_TRUE(lumaro::test::waitUntil([&] { return !dialog->Command3->isEnabled(); }, 2000));
    dialog->Combo1->setEditText("COM1");
    dialog->Command1Click();
    EXPECT_TRUE(lumaro::test::waitUntil([&] { return dialog->Command3->isEnabled(); }, 2000));
}

TEST_F(PortConfigurationTest, RendersItsChineseTexts)
{
    auto dialog = open();
    dialog->show();
    // The grab is sampled at every other pixel in each direction; more than 8 distinct colours
    // shows that text and controls were drawn, not a flat window.
    const QImage shot = dialog->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("通讯端口配置"));
}

TEST_F(PortConfigurationTest, ProbeFindsExactlyTheLinkedPorts)
{
    // Every other number points nowhere, so no serial device of the machine running the
    // test can answer for it.
    for (int n = 1; n <= 100; ++n)
        ASSERT_TRUE(lumaro::test::linkComPort(n, home.file("no-device")));
    lumaro::test::PseudoTerminal bus7;
    lumaro::test::PseudoTerminal bus42;
    // Only COM7 and COM42 lead to pseudo-terminals, so the probe must list exactly these, COM7
    // first.
    ASSERT_TRUE(lumaro::test::linkComPort(7, bus7.slavePath()));
    ASSERT_TRUE(lumaro::test::linkComPort(42, bus42.slavePath()));
    ASSERT_TRUE(savePorts({"COM7,9600"}));

    // Uses the real serial probe instead of the fixture's set-based one.
    FrmPortConfiguration dialog(ProbeSerialPort);
    ASSERT_EQ(dialog.Combo1->count(), 2);
    EXPECT_EQ(dialog.Combo1->itemText(0), "COM7");
    EXPECT_EQ(dialog.Combo1->itemText(1), "COM42");
    EXPECT_EQ(poller.calls.front(), "off");

    // Choosing COM42 with a new baud adds a second entry, and OK saves both in list order.
    dialog.Combo1->setCurrentIndex(1);
    dialog.Combo2->setEditText("19200");
    dialog.Command1Click();
    dialog.Command3Click();
    EXPECT_EQ(GetIniInt("COMS", "ListCount"), 2);
    EXPECT_EQ(loadPorts(), (QStringList{"COM7,9600", "COM42,19200"}));
}
