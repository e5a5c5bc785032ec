/*
 * Checks the load switch on the live page. Picture9 is enabled by a 5-byte mode reply of 15, and a
 * station change locks it again until the new mode is read. A mouse press on Option1 or Option2
 * sends one switch command and starts the lock-out timer Timer5, and further presses send nothing
 * until it ends. The keyboard never sends, a press makes the awaited identification reply be
 * ignored, and a station deleted from the table gets no command.
 */
#include "app/core/StationTable.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/WinTimer.h"
#include "tests/livepage/LivePageFixture.h"
#include "tests/livepage/Replies.h"
#include "tests/support/EventLoop.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace lumaro::test {
namespace {

using core::request::kLoadOff;
using core::request::kLoadOn;
using core::request::kReadProductInfo;

TEST_F(LivePageTest, LoadModeFifteenAloneOpensTheSwitch)
{
    EXPECT_FALSE(page->Picture9->isEnabled()) << "locked when the page opens";
    struct Step {
        core::Bytes reply;
        bool enabledAfter;
    };
    // Each step builds on the one before, since a reply that is ignored keeps the previous state.
    const Step steps[] = {
        {LoadModeReply(15), true},
        {core::Bytes{1, 3, 6, 0, 0, 0, 0, 0, 0}, true},  // a 9-byte reply changes nothing
        {LiveBlock({}), true},                          // nor does a 73-byte one
        {LoadModeReply(0), false},
        {LoadModeReply(15), true},
        {LoadModeReply(14), false},
        {core::Bytes{1, 3, 6, 0, 15, 0, 0, 0, 0}, false},
        {LoadModeReply(15), true},
        {LoadModeReply(16), false},
        {LoadModeReply(15), true},
        {LoadModeReply(17), false},
    };
    for (const Step &step : steps) {
        page->readDatasA3(step.reply);
        EXPECT_EQ(page->Picture9->isEnabled(), step.enabledAfter) << "after a reply of " << step.reply.size();
    }
}

TEST_F(LivePageTest, AChangeOfStationLocksTheSwitchUntilItsModeIsRead)
{
    chooseStation(station1);
    page->readDatasA3(LoadModeReply(15));
    ASSERT_TRUE(page->Picture9->isEnabled());
    waitForSwitchLockout();

    chooseStation(station2);
    EXPECT_FALSE(page->Picture9->isEnabled());
    // Left and right button alike are refused while the switch is locked.
    QTest::mouseClick(page->Option1, Qt::LeftButton);
    QTest::mouseClick(page->Option2, Qt::RightButton);
    EXPECT_TRUE(com7.collectFor(100).empty()) << "no switch command before the new station's mode is known";

    page->readDatasA3(LoadModeReply(15));
    page->Command9Click();
    EXPECT_TRUE(page->Picture9->isEnabled()) << "stopping keeps what the last reply said";
}

TEST_F(LivePageTest, OnePressPerLockout)
{
    chooseStation(station1);
    page->readDatasA3(LoadModeReply(15));
    waitForSwitchLockout();

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(page->Option1, Qt::LeftButton);
    EXPECT_TRUE(page->Option1->isChecked()) << "pressed at once";
    // CommState 4 marks the switch command as sent.
    EXPECT_EQ(page->CommState, 4);
    EXPECT_EQ(com7.readExactly(8, 1000), Request("1", kLoadOn));

    // 150 ms in, Timer5 still runs, so the lock-out is in force.
    spin(150);
    ASSERT_TRUE(page->Timer5->isEnabled());
    QTest::mouseClick(page->Option2, Qt::LeftButton);
    EXPECT_TRUE(com7.collectFor(50).empty()) << "a second press within the lock-out sends nothing";
    // The radio button still checks and only the command is held back, so the display may differ
    // from the controller until the next live block.
    EXPECT_TRUE(page->Option2->isChecked());

    // The lock-out keeps the end that the first press gave it.
    waitForSwitchLockout();
    // Under 800 ms from the first press, so the second press did not restart the lock-out.
    EXPECT_LT(clock.elapsed(), 800);
    EXPECT_FALSE(page->MSComm1->port().portOpen()) << "the end of the lock-out gives the port up";
    QTest::mouseClick(page->Option2, Qt::RightButton);
    EXPECT_EQ(com7.readExactly(8, 1000), Request("1", kLoadOff)) << "any mouse button switches";

    // The next live block shows what the controller really did.
    page->readDatasA2(LiveBlock({{0x0120, 0x8000}}));
    EXPECT_TRUE(page->Option1->isChecked());
    EXPECT_EQ(page->Text14->text(), QString::fromUtf8("已打开"));
}

TEST_F(LivePageTest, TheKeyboardNeverSwitches)
{
    chooseStation(station1);
    page->readDatasA3(LoadModeReply(15));
    waitForSwitchLockout();
    page->Option2->setFocus();
    // Space checks a focused radio button as Qt does, but no command goes out.
    QTest::keyClick(page->Option2, Qt::Key_Space);
    EXPECT_TRUE(page->Option2->isChecked());
    EXPECT_TRUE(com7.collectFor(100).empty());
}

TEST_F(LivePageTest, APressMakesThePendingReplyBeIgnored)
{
    waitForSwitchLockout();
    page->readDatasA3(LoadModeReply(15));
    page->Combo1->setEditText(station1);
    ASSERT_EQ(com7.readExactly(8, 1000), Request("1", kReadProductInfo));
    // The mode is read again after the choice, since choosing locks the switch.
    page->readDatasA3(LoadModeReply(15));
    QTest::mouseClick(page->Option2, Qt::LeftButton);
    // The press is sent while the identification is still awaited.
    ASSERT_EQ(com7.readExactly(8, 1000), Request("1", kLoadOff));
    ASSERT_TRUE(com7.write(OnTheLine(ProductInfoBlock(QStringLiteral("MPPT"), {1, 0, 0}, {1, 0, 0}, {1, 2, 3, 4}))));
    spin(250);
    // The late identification is not shown, because the press replaced the awaited request.
    EXPECT_TRUE(page->TextModel->text().isEmpty());
}

TEST_F(LivePageTest, DeletedStationGetsNoSwitchCommand)
{
    chooseStation(station1);
    page->readDatasA3(LoadModeReply(15));
    page->Command2Click();
    waitForSwitchLockout();
    // The station is removed after it was chosen and started, while the page still shows it.
    ASSERT_TRUE(core::DeleteStation(station1));

    QTest::mouseClick(page->Option1, Qt::LeftButton);
    // The press finds no station and sends nothing.
    EXPECT_TRUE(com7.collectFor(100).empty());
    // The poller's blocks still show.
    page->readDatasA2(LiveBlock({{0x0107, 182}}));
    EXPECT_EQ(page->Text3->text(), QStringLiteral("18.2"));
}

}  // namespace
}  // namespace lumaro::test
