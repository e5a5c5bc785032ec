/*
 * Drives the live page through its window. Choosing a station sends an identification read and,
 * 300 ms later, a live read; a reply is taken only if its length and controller address match the
 * request awaited. The daily page follows the choice, the identification, and the start and stop
 * buttons. Direct calls to readDatasA2, DecodeProductInfo, readDatasA3 and ClearAll check boxes,
 * curves and the switch without the bus. Other tests cover bus sharing with a separate channel and
 * the version peek armed by the down arrow.
 */
#include "app/core/StationTable.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/WinTimer.h"
#include "tests/livepage/LivePageFixture.h"
#include "tests/livepage/Replies.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TimerTicks.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace lumaro::test {
namespace {

using core::request::kReadLiveData;
using core::request::kReadProductInfo;

const core::Bytes kIdentification = ProductInfoBlock(QStringLiteral("  MPPT-4215 "), {1, 0, 5}, {2, 10, 0}, {12, 3, 45, 67});

// 0x0120 = 0x8002: bit 15 shows the load on and low byte 2 gives the charging text; no temperature
// or fault register is set.
const core::Bytes kPanelBlock = LiveBlock({{0x0107, 182}, {0x0108, 250}, {0x0109, 45}, {0x0101, 125}, {0x0102, 320},
                                           {0x0104, 124}, {0x0105, 105}, {0x0106, 13}, {0x0120, 0x8002}});

TEST_F(LivePageTest, StationChoiceReadsIdentificationThenOneLiveBlockThenStarts)
{
    QElapsedTimer clock;
    clock.start();
    page->Combo1->setEditText(station1);
    EXPECT_EQ(daily->Combo1->currentText(), station1) << "the daily page follows the choice";
    EXPECT_EQ(page->TextDeviceId->text(), QStringLiteral("1"));
    // CommState 1 marks the identification as awaited; AutoStartFlag 1 marks the automatic start
    // as pending.
    EXPECT_EQ(page->CommState, 1);
    EXPECT_EQ(page->AutoStartFlag, 1);
    // Each request is 8 bytes, and the identification read goes out first.
    ASSERT_EQ(com7.readExactly(8, 1000), Request("1", kReadProductInfo));

    ASSERT_TRUE(com7.write(OnTheLine(kIdentification)));
    ASSERT_TRUE(waitUntil([this] { return !page->TextSerial->text().isEmpty(); }, 1000));
    EXPECT_EQ(page->TextModel->text(), QStringLiteral("MPPT-4215"));
    EXPECT_EQ(page->TextVersion->text(), QStringLiteral("V2.10.0"));
    EXPECT_EQ(page->SoftSw->text(), QStringLiteral("V1.0.5"));
    EXPECT_EQ(page->TextSerial->text(), QStringLiteral("12034567"));
    EXPECT_EQ(daily->TextModel->text(), QStringLiteral("MPPT-4215"));
    EXPECT_EQ(daily->TextVersion->text(), QStringLiteral("V2.10.0"));
    EXPECT_EQ(daily->TextSerial->text(), QStringLiteral("12034567"));

    ASSERT_EQ(com7.readExactly(8, 1000), Request("1", kReadLiveData));
    // 280 leaves slack below the 300 ms delay, which is under a second and so is not scaled.
    EXPECT_GE(clock.elapsed(), 280) << "the live read waits 300 ms after the choice";
    EXPECT_EQ(page->CommState, 2);
    ASSERT_TRUE(com7.write(OnTheLine(kPanelBlock)));
    ASSERT_TRUE(waitUntil([this] { return !page->Text3->text().isEmpty(); }, 1000));
    EXPECT_EQ(page->Text3->text(), QStringLiteral("18.2"));
    EXPECT_EQ(page->Text5->text(), QString::fromUtf8("MPPT充电"));
    EXPECT_EQ(page->Text14->text(), QString::fromUtf8("已打开"));

    // The automatic start, 500 ms after scaling, clears AutoStartFlag and locks the station list.
    ASSERT_TRUE(waitUntil([this] { return page->isMonitoring(); }, 1500)) << "the automatic start";
    EXPECT_EQ(page->AutoStartFlag, 0);
    EXPECT_FALSE(page->Combo1->isEnabled());
    EXPECT_EQ(log.lines, QStringList{station1 + QString::fromUtf8(" 开始监控")});
    EXPECT_TRUE(com7.collectFor(100).empty()) << "starting sends nothing";
}

TEST_F(LivePageTest, RepliesAreReadByThePendingRequestAndTheirLength)
{
    // chooseStation returns at CommState 2, so the page now awaits a live block.
    chooseStation(station1);
    // The identification reply comes too late: the page now waits for the live block.
    ASSERT_TRUE(com7.write(OnTheLine(kIdentification)));
    spin(250);
    EXPECT_TRUE(page->TextModel->text().isEmpty());

    page->Combo1->setEditText(station2);
    ASSERT_EQ(com7.readExactly(8, 1000), Request("2", kReadProductInfo));
    // A live block while the identification is awaited is not one.
    ASSERT_TRUE(com7.write(OnTheLine(LiveBlock({{0x0107, 182}}, 2))));
    spin(250);
    EXPECT_TRUE(page->Text3->text().isEmpty());
    EXPECT_TRUE(page->TextModel->text().isEmpty());
}

TEST_F(LivePageTest, RepliesFromAnotherControllerChangeNothing)
{
    // Station 1 is asked; controller 2 on the same bus answers (a late answer to
    // another window's request), first to the identification, then to the live read.
    page->Combo1->setEditText(station1);
    ASSERT_EQ(com7.readExactly(8, 1000), Request("1", kReadProductInfo));
    // Same 37-byte length as the awaited identification, but address 2 instead of 1.
    ASSERT_TRUE(com7.write(OnTheLine(ProductInfoBlock(QStringLiteral("OTHER"), {1, 0, 5}, {2, 10, 0}, {1, 2, 3, 4}, 2))));
    ASSERT_EQ(com7.readExactly(8, 1000), Request("1", kReadLiveData));
    EXPECT_TRUE(page->TextModel->text().isEmpty());
    // Register 0x010B lies inside the block (offset 3 + 2 × 11 = 25), so this is a well-formed
    // live block, only from the wrong address.
    ASSERT_TRUE(com7.write(OnTheLine(LiveBlock({{0x0107, 182}, {0x010B, 125}}, 2))));
    // The port is given back once the reply has been read and handled, however long a
    // busy machine takes for it: only then does what the reply changed show.
    ASSERT_TRUE(waitUntil([this] { return !page->MSComm1->port().portOpen(); }, 60000))
        << "the reply is read and the port given back";
    EXPECT_TRUE(page->Text3->text().isEmpty());
    EXPECT_TRUE(daily->Text23->text().isEmpty()) << "nothing handed to the daily page";
}

TEST_F(LivePageTest, ReadDatasA2FillsTheBoxesAndLeavesTheReplyAlone)
{
    core::Bytes reply = LiveBlock({{0x0107, 182}, {0x0108, 250}, {0x0109, 45}, {0x0101, 125}, {0x0102, 320},
                                   {0x0100, 85}, {0x0103, 200 << 8 | 129}, {0x0104, 124}, {0x0105, 105},
                                   {0x0106, 13}, {0x0120, 0x0009}, {0x0121, 0x0001}, {0x0122, 1 << 12 | 1 << 6}});
    // The copy taken before the call shows that readDatasA2 leaves its argument unchanged byte for
    // byte.
    const core::Bytes copy = reply;
    page->readDatasA2(reply);
    EXPECT_EQ(reply, copy);
    // Traces: 0x0120 = 9 gives no charging text and, with bit 15 clear, the off load text; 0x0121
    // is ignored; bit 12 of 0x0122 sets the panel text and bit 6 the battery text; 0x0103 =
    // 200<<8|129 shows -72.0 and -1.0.
    const std::pair<QLineEdit *, const char *> expected[] = {
        {page->Text3, "18.2"},   {page->Text2, "2.50"},  {page->Text4, "45"},     {page->Text6, "太阳板反接"},
        {page->Text9, "12.5"},   {page->Text13, "3.20"}, {page->Text5, ""},       {page->Text7, "-1.0"},
        {page->Text11, "85"},    {page->Text10, "蓄电池超温"}, {page->Text16, "12.4"}, {page->Text17, "1.05"},
        {page->Text15, "13"},    {page->Text14, "已关闭"}, {page->Text18, "-72.0"}, {page->Text19, "正常"},
    };
    for (const auto &[box, text] : expected)
        EXPECT_EQ(box->text(), QString::fromUtf8(text)) << text;
    // Option2 checked is the switch showing the load off, matching bit 15 clear.
    EXPECT_TRUE(page->Option2->isChecked());

    page->readDatasA2(LiveBlock({{0x0120, 0x8000}}));
    EXPECT_TRUE(page->Option1->isChecked()) << "the switch shows the load as reported";
    EXPECT_FALSE(page->Option2->isChecked());
}

TEST_F(LivePageTest, RepliesOfOtherLengthsChangeNothing)
{
    page->readDatasA2(kPanelBlock);
    // Lengths near 73 and the identification's 37 are all rejected, so Text3 keeps 18.2 rather
    // than showing 99.9.
    for (std::size_t length : {72u, 74u, 37u, 5u}) {
        core::Bytes other = LiveBlock({{0x0107, 999}});
        other.resize(length, 0);
        page->readDatasA2(other);
        EXPECT_EQ(page->Text3->text(), QStringLiteral("18.2")) << length;
    }
    // The mirror check: an identification must be exactly 37 bytes, and 73 is a live block's
    // length.
    for (std::size_t length : {36u, 38u, 73u, 5u}) {
        core::Bytes other = kIdentification;
        other.resize(length, 0);
        page->DecodeProductInfo(other);
        EXPECT_TRUE(page->TextModel->text().isEmpty()) << length;
    }
}

TEST_F(LivePageTest, CurvesMoveOnlyWhileTheDailyPageMonitors)
{
    page->readDatasA2(kPanelBlock);
    // While the daily page's start button is enabled, a block fills the boxes but the curves stay
    // at zero.
    EXPECT_EQ(page->curves().Series(monitoring::LiveCurves::Voltage, 0).back(), 0);

    // Disabling daily Command2 makes the daily page count as monitoring, so the next block moves
    // the curves.
    daily->Command2->setEnabled(false);
    page->readDatasA2(kPanelBlock);
    using monitoring::LiveCurves;
    const LiveCurves &curves = page->curves();
    EXPECT_EQ(curves.Series(LiveCurves::Voltage, 0).back(), 18.2);
    EXPECT_EQ(curves.Series(LiveCurves::Voltage, 1).back(), 12.5);
    EXPECT_EQ(curves.Series(LiveCurves::Voltage, 2).back(), 12.4);
    EXPECT_EQ(curves.Series(LiveCurves::Current, 0).back(), 2.5);
    EXPECT_EQ(curves.Series(LiveCurves::Current, 2).back(), 1.05);
    EXPECT_EQ(curves.Series(LiveCurves::Power, 0).back(), 45);
    // 12.5 V times 3.20 A is 40, computed from the shown values, so the comparison is DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(curves.Series(LiveCurves::Power, 1).back(), 40) << "battery volts times amperes as shown";
    EXPECT_EQ(curves.Series(LiveCurves::Power, 2).back(), 13);
    // 18.2 × 1.1 = 20.02, rounded down to 20, plus one gives 21; jiashi returns the same.
    EXPECT_EQ(curves.AxisMax(LiveCurves::Voltage), 21);
    EXPECT_EQ(page->jiashi(18.2), std::optional(21));

    page->ClearAll();
    EXPECT_EQ(curves.AxisMax(LiveCurves::Voltage), 0);
    // ClearAll refills every series with 30 zero points and drops the axis maximum to 0.
    EXPECT_EQ(curves.CurvePoints(), 30);
    EXPECT_EQ(curves.Series(LiveCurves::Power, 1), std::vector<double>(30, 0.0));
}

TEST_F(LivePageTest, ClearAllEmptiesTheBoxesAndLeavesStationAndButtons)
{
    page->Combo1->setEditText(station1);
    // Answered once asked: what reaches the port before its open is not the reply.
    ASSERT_EQ(com7.readExactly(8, 1000), Request("1", kReadProductInfo));
    ASSERT_TRUE(com7.write(OnTheLine(kIdentification)));
    ASSERT_TRUE(waitUntil([this] { return !page->TextModel->text().isEmpty(); }, 1000));
    page->readDatasA2(kPanelBlock);
    // Started, and with the load mode read as 15, so the switch is enabled before ClearAll.
    page->Command2Click();
    page->readDatasA3(LoadModeReply(15));

    page->ClearAll();
    for (QLineEdit *box : {page->TextDeviceId, page->TextModel, page->TextVersion, page->SoftSw, page->TextSerial,
                           page->Text2, page->Text3, page->Text4, page->Text5, page->Text6, page->Text7, page->Text9,
                           page->Text10, page->Text11, page->Text13, page->Text14, page->Text15, page->Text16,
                           page->Text17, page->Text18, page->Text19})
        EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(daily->TextModel->text().isEmpty()) << "the daily page follows the clearing";
    EXPECT_EQ(page->Combo1->currentText(), station1);
    EXPECT_TRUE(page->isMonitoring());
    EXPECT_FALSE(page->Picture9->isEnabled()) << "the load mode of what is shown is unknown again";
}

TEST_F(LivePageTest, StartAndStopWorkForBothPages)
{
    // With no station chosen, Start only shows the message: it neither monitors nor logs.
    page->Command2Click();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("选择一个可用的站点名")});
    EXPECT_FALSE(page->isMonitoring());
    EXPECT_TRUE(log.lines.isEmpty());

    page->Command9Click();
    EXPECT_EQ(log.lines, QStringList{QString::fromUtf8(" 停止监控")}) << "stop logs also when idle";

    page->Combo1->setEditText(station1);
    // One box is filled on each page, so Start must copy in both directions.
    page->TextVersion->setText(QStringLiteral("V2.10.0"));
    daily->TextModel->setText(QStringLiteral("MPPT-4215"));
    page->Command2Click();
    EXPECT_EQ(page->AutoStartFlag, 0);
    EXPECT_TRUE(page->isMonitoring());
    EXPECT_TRUE(page->Command9->isEnabled());
    EXPECT_FALSE(page->Combo1->isEnabled());
    EXPECT_TRUE(daily->isMonitoring());
    EXPECT_TRUE(daily->Command9->isEnabled());
    EXPECT_FALSE(daily->Combo1->isEnabled());
    EXPECT_EQ(daily->Combo1->currentText(), station1);
    EXPECT_EQ(page->TextModel->text(), QStringLiteral("MPPT-4215")) << "an empty box takes the daily page's";
    EXPECT_EQ(daily->TextVersion->text(), QStringLiteral("V2.10.0")) << "a filled one gives its own";
    EXPECT_EQ(log.lines.last(), station1 + QString::fromUtf8(" 开始监控"));

    // The automatic start that was pending has been taken by this start.
    spin(700);
    EXPECT_EQ(log.lines.size(), 2);

    page->Command9Click();
    EXPECT_FALSE(page->isMonitoring());
    EXPECT_TRUE(page->Combo1->isEnabled());
    EXPECT_FALSE(page->Command9->isEnabled());
    EXPECT_FALSE(daily->isMonitoring());
    EXPECT_FALSE(daily->Command9->isEnabled());
    EXPECT_TRUE(daily->Combo1->isEnabled());
    EXPECT_EQ(log.lines.last(), station1 + QString::fromUtf8(" 停止监控"));

    // Start gives the daily page the station shown here.
    daily->Combo1->setEditText(QStringLiteral("other"));
    page->Command2Click();
    EXPECT_EQ(daily->Combo1->currentText(), station1);
}

TEST_F(LivePageTest, FillingTheListPicksNoStationAndEmptyingItClearsTheText)
{
    page->Combo1->addItem(station1);
    page->Combo1->addItem(station2);
    // Adding items picks none, so no choice runs and nothing goes out.
    EXPECT_TRUE(page->Combo1->currentText().isEmpty());
    EXPECT_TRUE(com7.collectFor(100).empty());

    page->Combo1->setEditText(QStringLiteral("typed"));
    // clear() also empties text typed into the editable field.
    page->Combo1->clear();
    EXPECT_TRUE(page->Combo1->currentText().isEmpty());
}

TEST_F(LivePageTest, PickingFromTheListIsOneChoice)
{
    page->Combo1->addItem(station1);
    page->Combo1->addItem(station2);
    // A pick changes the text and then reports the pick: one identification read, and
    // the live read that follows one choice (a second choice would send a second
    // identification read before it).
    const core::Bytes oneChoice = InTurn({Request("2", kReadProductInfo), Request("2", kReadLiveData)});
    page->Combo1->setCurrentIndex(1);
    // setCurrentIndex does not emit activated in Qt, so the test emits it as a user pick would.
    emit page->Combo1->activated(1);
    EXPECT_EQ(com7.readExactly(oneChoice.size(), TimerTicks::kHangGuardMs), oneChoice);
    ASSERT_TRUE(waitUntil([this] { return page->CommState == 2; }, TimerTicks::kHangGuardMs));

    // Picking the station already shown reads it again.
    emit page->Combo1->activated(1);
    EXPECT_EQ(com7.readExactly(oneChoice.size(), TimerTicks::kHangGuardMs), oneChoice);
}

TEST_F(LivePageTest, UnknownStationSendsNothingAndStillStarts)
{
    // This is only the start of station1's name, so no station matches and there is no device ID
    // to ask.
    const QString typed = QString::fromUtf8("一号");
    page->Combo1->setEditText(typed);
    EXPECT_TRUE(com7.collectFor(500).empty());
    EXPECT_TRUE(page->TextDeviceId->text().isEmpty());
    // The automatic start still runs and logs the typed text.
    ASSERT_TRUE(waitUntil([this] { return page->isMonitoring(); }, 1500));
    EXPECT_EQ(log.lines, QStringList{typed + QString::fromUtf8(" 开始监控")});
    EXPECT_TRUE(page->TextModel->text().isEmpty());
}

TEST_F(LivePageTest, SilentControllerDoesNotKeepTheBusFromThePoller)
{
    // A separate channel opening the same port, as the poller does.
    monitoring::SerialChannel poller;
    const core::Bytes pollRequest = Request("2", kReadLiveData);
    // The lock-out that runs when the page opens would give the port up as well.
    waitForSwitchLockout();
    chooseStation(station1);
    // The page holds the port while its live read is unanswered.
    ASSERT_TRUE(page->MSComm1->port().portOpen());
    // While the page waits for its answer the bus is its own.
    poller.OpenPortAndSend(QStringLiteral("COM7,9600"), pollRequest);
    // The poller's request does not reach the bus while the page holds the port.
    EXPECT_TRUE(com7.collectFor(50).empty());

    // No answer comes, and within a second the page gives the port up.
    ASSERT_TRUE(waitUntil([this] { return !page->MSComm1->port().portOpen(); }, 1000));
    poller.OpenPortAndSend(QStringLiteral("COM7,9600"), pollRequest);
    // Now the poller's request reaches the bus whole.
    EXPECT_EQ(com7.readExactly(pollRequest.size(), 1000), pollRequest);
    EXPECT_TRUE(page->Text3->text().isEmpty());
    EXPECT_TRUE(page->TextModel->text().isEmpty());
}

TEST_F(LivePageTest, DownArrowThenHoldingTheVersionLabelShowsTheFirstVersion)
{
    page->SoftSw->setText(QStringLiteral("V1.0.5"));
    page->TextVersion->setText(QStringLiteral("V2.10.0"));
    // SoftSw stays hidden until peeked.
    EXPECT_TRUE(page->SoftSw->isHidden());

    QTest::keyClick(page->Combo1, Qt::Key_Down);
    // The down arrow in the station list arms the peek.
    EXPECT_EQ(page->VersionPeekFlag, 1);
    QTest::mousePress(page->Label34, Qt::LeftButton);
    EXPECT_FALSE(page->SoftSw->isHidden());
    EXPECT_TRUE(page->TextVersion->isHidden());
    // Release restores the normal view and disarms the peek, so a later press does nothing until
    // it is armed again.
    QTest::mouseRelease(page->Label34, Qt::LeftButton);
    EXPECT_TRUE(page->SoftSw->isHidden());
    EXPECT_FALSE(page->TextVersion->isHidden());
    EXPECT_EQ(page->VersionPeekFlag, 0);

    QTest::keyClick(page->Combo1, Qt::Key_Down);
    QTest::keyClick(page->Combo1, Qt::Key_A);
    QTest::mousePress(page->Label34, Qt::LeftButton);
    EXPECT_TRUE(page->SoftSw->isHidden()) << "another key disarms the peek";
    EXPECT_FALSE(page->TextVersion->isHidden());
    QTest::mouseRelease(page->Label34, Qt::LeftButton);
}

}  // namespace
}  // namespace lumaro::test
