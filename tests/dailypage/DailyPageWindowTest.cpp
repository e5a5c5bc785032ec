#include "app/core/StationPicker.h"
#include "app/core/StationTable.h"
#include "app/core/Windows.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/WinTimer.h"
#include "platform/chart/ChartControl.h"
#include "tests/livepage/LivePageFixture.h"
#include "tests/livepage/Replies.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TimerTicks.h"

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace lumaro::test {
namespace {

using core::request::kReadLiveData;
using core::request::kReadProductInfo;
using monitoring::LiveCurves;

// What a test waits for comes in a working program; only a broken one would take this
// long, and no check rests on it.
constexpr int kHangGuardMs = TimerTicks::kHangGuardMs;

const core::Bytes kDayBlock = LiveBlock({{0x010B, 125}, {0x010C, 143}, {0x010D, 1025}, {0x010E, 50}, {0x010F, 250},
                                         {0x0110, 20}, {0x0111, 45}, {0x0112, 30}, {0x0113, 987}, {0x0114, 350}});

const core::Bytes kPanelBlock = LiveBlock({{0x0107, 182}, {0x0108, 250}, {0x0109, 45}, {0x0101, 125}, {0x0102, 320},
                                           {0x0104, 124}, {0x0105, 105}, {0x0106, 13}});

// The two pages reach each other as in the program.
class DailyPageTest : public LivePageTest {
protected:
    void SetUp() override
    {
        LivePageTest::SetUp();
        core::Windows::adopt(page.get());
        daily->Timer1->setInterval(900);
        daily->Timer3->setInterval(5000);
        // The lock-out that runs when the live page opens gives its port up by itself.
        waitForSwitchLockout();
    }

    std::vector<std::pair<QLineEdit *, const char *>> dayBoxes() const
    {
        return {{daily->Text23, "12.5"}, {daily->Text22, "14.3"}, {daily->Text21, "10.25"}, {daily->Text20, "0.50"},
                {daily->Text24, "250"},  {daily->Text25, "20"},   {daily->Text26, "45"},     {daily->Text27, "30"},
                {daily->Text8, "0.987"}, {daily->Text12, "0.350"}};
    }

    void addStation(const QString &name, const QString &deviceId)
    {
        core::StationRecord record;
        record.StationName = name;
        record.Port = QStringLiteral("COM7,9600");
        record.DeviceID = deviceId;
        ASSERT_TRUE(core::InsertStation(record));
    }
};

TEST_F(DailyPageTest, ReadDatasA2FillsTheDayStatisticsFromAWholeBlockOnly)
{
    const core::Bytes copy = kDayBlock;
    daily->readDatasA2(kDayBlock);
    EXPECT_EQ(kDayBlock, copy);
    for (const auto &[box, text] : dayBoxes())
        EXPECT_EQ(box->text(), QString::fromLatin1(text)) << text;

    for (std::size_t length : {72u, 44u, 74u, 1u}) {
        core::Bytes other = LiveBlock({{0x010B, 999}, {0x0113, 1}});
        other.resize(length, 0);
        daily->readDatasA2(other);
        for (const auto &[box, text] : dayBoxes())
            EXPECT_EQ(box->text(), QString::fromLatin1(text)) << length << " bytes change no box";
    }
}

TEST_F(DailyPageTest, StationChoiceMirrorsTheLivePageAndReadsOnceAfter900Ms)
{
    QElapsedTimer clock;
    clock.start();
    daily->Combo1->setEditText(station1);
    EXPECT_EQ(page->Combo1->currentText(), station1) << "the live page follows";
    EXPECT_EQ(daily->TextDeviceId->text(), QStringLiteral("1"));
    EXPECT_EQ(daily->CommState, 1);
    EXPECT_EQ(page->AutoStartFlag, 1);
    // The live page's own choice: identification at once, one live block after 300 ms.
    // Read together: on a busy machine both may be on the line by the first look.
    ASSERT_EQ(com7.readExactly(16, kHangGuardMs),
              InTurn({Request("1", kReadProductInfo), Request("1", kReadLiveData)}));
    ASSERT_TRUE(com7.write(OnTheLine(kPanelBlock)));
    ASSERT_TRUE(waitUntil([this] { return page->Text3->text() == QStringLiteral("18.2"); }, kHangGuardMs));
    EXPECT_EQ(daily->Text23->text(), QStringLiteral("0.0")) << "the live page hands its block over";

    // The daily page's own read.
    ASSERT_EQ(com7.readExactly(8, kHangGuardMs), Request("1", kReadLiveData));
    EXPECT_GE(clock.elapsed(), 880);
    EXPECT_EQ(daily->CommState, 2);
    ASSERT_TRUE(com7.write(OnTheLine(kDayBlock)));
    ASSERT_TRUE(waitUntil([this] { return daily->Text12->text() == QStringLiteral("0.350"); }, kHangGuardMs));
    for (const auto &[box, text] : dayBoxes())
        EXPECT_EQ(box->text(), QString::fromLatin1(text)) << text;
    EXPECT_EQ(page->Text3->text(), QStringLiteral("18.2")) << "the page's own read feeds only the statistics";

    ASSERT_TRUE(waitUntil([this] { return daily->isMonitoring() && page->isMonitoring(); }, kHangGuardMs))
        << "the automatic start";
    EXPECT_FALSE(daily->Combo1->isEnabled());
    EXPECT_TRUE(daily->Command9->isEnabled());
    EXPECT_EQ(page->AutoStartFlag, 0);
}

TEST_F(DailyPageTest, APickerSetToItsOwnTextMakesNoChoice)
{
    daily->Combo1->setEditText(station2);
    ASSERT_EQ(com7.readExactly(8, 1000), Request("2", kReadProductInfo));
    ASSERT_TRUE(waitUntil([this] { return daily->CommState == 2; }, 2000));
    com7.collectFor(50);
    page->Combo1->setEditText(station2);
    daily->Combo1->setEditText(station2);
    EXPECT_TRUE(com7.collectFor(300).empty());
    EXPECT_EQ(daily->CommState, 2);
    EXPECT_FALSE(daily->Timer1->isEnabled());
}

TEST_F(DailyPageTest, FillingTheListPicksNoStation)
{
    core::FillStationPicker(daily->Combo1, {station1, station2});
    EXPECT_TRUE(daily->Combo1->currentText().isEmpty());
    EXPECT_TRUE(page->Combo1->currentText().isEmpty());
    EXPECT_EQ(daily->CommState, 0);
    EXPECT_TRUE(com7.collectFor(100).empty());
    daily->Combo1->setEditText(QStringLiteral("typed"));
    daily->Combo1->clear();
    EXPECT_TRUE(daily->Combo1->currentText().isEmpty());
}

TEST_F(DailyPageTest, StartWithoutAStationOnlySaysSo)
{
    daily->Command2->click();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("选择一个可用的站点名")});
    EXPECT_FALSE(daily->isMonitoring());
    EXPECT_FALSE(page->isMonitoring());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(DailyPageTest, StartAndStopOnEitherPageReachBoth)
{
    daily->Combo1->setEditText(station1);
    daily->Command2->click();
    EXPECT_TRUE(page->isMonitoring());
    EXPECT_FALSE(page->Combo1->isEnabled());
    EXPECT_EQ(log.lines.last(), station1 + QString::fromUtf8(" 开始监控"));

    page->Command9->click();
    EXPECT_FALSE(daily->isMonitoring());
    EXPECT_TRUE(daily->Combo1->isEnabled());

    page->Command2->click();
    EXPECT_TRUE(daily->isMonitoring());
    daily->Command9->click();
    EXPECT_FALSE(page->isMonitoring());
    EXPECT_FALSE(daily->Command9->isEnabled());
    EXPECT_EQ(log.lines.last(), station1 + QString::fromUtf8(" 停止监控"));
}

// The two pages share one pending automatic start: a choice on either page arms it, a
// Start or a Stop on either page drops it, and it starts both pages once, at the next
// tick of either page's automatic-start timer. A choice after a Stop arms it again.
struct PendingStartCase {
    const char *name;
    bool choiceOnTheDailyPage;
    // In the same turn of the event loop as the choice.
    void (*act)(monitoring::FrmMonitoring1 *daily, monitoring::FrmRealTimeMonitoring *live);
    bool starts;
};

const PendingStartCase kPendingStartCases[] = {
    {"ChoiceOnTheDailyPage", true, [](monitoring::FrmMonitoring1 *, monitoring::FrmRealTimeMonitoring *) {}, true},
    {"ChoiceOnTheLivePage", false, [](monitoring::FrmMonitoring1 *, monitoring::FrmRealTimeMonitoring *) {}, true},
    {"StopOnTheDailyPage", true,
     [](monitoring::FrmMonitoring1 *daily, monitoring::FrmRealTimeMonitoring *) { daily->Command9->click(); }, false},
    {"StartThenStopOnTheDailyPage", false,
     [](monitoring::FrmMonitoring1 *daily, monitoring::FrmRealTimeMonitoring *) {
         daily->Command2->click();
         daily->Command9->click();
     },
     false},
    {"StartThenStopOnTheLivePage", false,
     [](monitoring::FrmMonitoring1 *, monitoring::FrmRealTimeMonitoring *live) {
         live->Command2->click();
         live->Command9->click();
     },
     false},
    {"StartThenStopOnTheLivePageAfterAChoiceOnTheDailyPage", true,
     [](monitoring::FrmMonitoring1 *, monitoring::FrmRealTimeMonitoring *live) {
         live->Command2->click();
         live->Command9->click();
     },
     false},
    {"StartOnTheDailyPageThenStopOnTheLivePage", false,
     [](monitoring::FrmMonitoring1 *daily, monitoring::FrmRealTimeMonitoring *live) {
         daily->Command2->click();
         live->Command9->click();
     },
     false},
    // As the main window stops the pages after the port list dialog.
    {"Command9ClickOfTheLivePage", true,
     [](monitoring::FrmMonitoring1 *, monitoring::FrmRealTimeMonitoring *live) { live->Command9Click(); }, false},
};

void PrintTo(const PendingStartCase &c, std::ostream *os)
{
    *os << c.name;
}

class PendingStart : public DailyPageTest, public ::testing::WithParamInterface<PendingStartCase> {};

TEST_P(PendingStart, OneForBothPages)
{
    const PendingStartCase &c = GetParam();
    const QString startLine = QString::fromUtf8(" 开始监控");
    (c.choiceOnTheDailyPage ? daily->Combo1 : page->Combo1)->setEditText(station1);
    ASSERT_EQ(page->AutoStartFlag, 1);
    TimerTicks ticks{daily->Timer3, page->Timer6};
    c.act(daily.get(), page.get());
    EXPECT_EQ(page->AutoStartFlag, c.starts ? 1 : 0) << "a Start or a Stop drops the pending start";
    const qsizetype startsOfTheAct = log.lines.filter(startLine).size();
    EXPECT_FALSE(daily->isMonitoring() || page->isMonitoring());

    // Two ticks of each page's timer: every start that is coming has come.
    ASSERT_TRUE(ticks.waitForEach(2));
    EXPECT_EQ(daily->isMonitoring(), c.starts);
    EXPECT_EQ(page->isMonitoring(), c.starts);
    EXPECT_EQ(log.lines.filter(startLine).size(), startsOfTheAct + (c.starts ? 1 : 0)) << "one start line or none";
    if (c.starts)
        return;

    // The next choice arms the start again.
    daily->Combo1->setEditText(station2);
    EXPECT_EQ(page->AutoStartFlag, 1);
    TimerTicks next{daily->Timer3, page->Timer6};
    ASSERT_TRUE(next.waitForTotal(1));
    EXPECT_TRUE(daily->isMonitoring() && page->isMonitoring());
    EXPECT_EQ(log.lines.last(), station2 + startLine);
}

INSTANTIATE_TEST_SUITE_P(DailyPageTest, PendingStart, ::testing::ValuesIn(kPendingStartCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DailyPageTest, ClearAllEmptiesTheBoxesAndTheCaptionsStayEmpty)
{
    EXPECT_EQ(monitoring::FrmMonitoring1().Text3->text(), QStringLiteral("NOW")) << "until the first tick";
    EXPECT_EQ(daily->Text2->text(), QString::fromUtf8("电压实时曲线(V)"));
    EXPECT_EQ(daily->Text4->text(), QString::fromUtf8("电流实时曲线(A)"));
    EXPECT_EQ(daily->Text5->text(), QString::fromUtf8("功率实时曲线(W)"));
    const QStringList tabs = {daily->SSTab1->tabText(0), daily->SSTab1->tabText(1), daily->SSTab1->tabText(2)};
    EXPECT_EQ(tabs, (QStringList{QString::fromUtf8("电压(V)"), QString::fromUtf8("电流(A)"), QString::fromUtf8("功率(W)")}));
    daily->Combo1->setEditText(station1);
    daily->readDatasA2(kDayBlock);
    daily->TextModel->setText(QStringLiteral("MPPT"));
    daily->show();  // the clock of a shown page

    daily->ClearAll();
    for (QLineEdit *box : {daily->TextDeviceId, daily->TextModel, daily->TextVersion, daily->TextSerial, daily->Text3,
                           daily->Text2, daily->Text4, daily->Text5})
        EXPECT_TRUE(box->text().isEmpty());
    for (const auto &[box, text] : dayBoxes())
        EXPECT_TRUE(box->text().isEmpty()) << text;
    EXPECT_EQ(daily->Combo1->currentText(), station1);

    // The clock comes back with its next tick; the captions do not.
    ASSERT_TRUE(waitUntil([this] { return !daily->Text3->text().isEmpty(); }, 1000));
    EXPECT_TRUE(QDateTime::fromString(daily->Text3->text(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        << daily->Text3->text().toStdString();
    EXPECT_TRUE(daily->Text2->text().isEmpty());
}

TEST_F(DailyPageTest, ASilentControllerGetsThePortGivenBack)
{
    monitoring::SerialChannel poller;
    const core::Bytes pollRequest = Request("2", kReadLiveData);
    daily->Combo1->setEditText(station1);
    daily->readDatasA2(kDayBlock);
    ASSERT_TRUE(waitUntil([this] { return daily->CommState == 2; }, 2000));
    ASSERT_EQ(com7.collectFor(100).size(), 24u) << "identification and two live reads, none answered";
    ASSERT_TRUE(daily->MSComm1->port().portOpen());

    ASSERT_TRUE(waitUntil([this] { return !daily->MSComm1->port().portOpen(); }, 1000));
    poller.OpenPortAndSend(QStringLiteral("COM7,9600"), pollRequest);
    EXPECT_EQ(com7.readExactly(pollRequest.size(), 1000), pollRequest);
    EXPECT_EQ(daily->Text23->text(), QStringLiteral("12.5")) << "the boxes keep their values";
}

TEST_F(DailyPageTest, AReplyBegunJustBeforeTheDeadlineStillFillsTheStatistics)
{
    // The page's deadline starts at the tick of its read, as the request is handed over;
    // the clock starts there too, not when the request has reached this end.
    QElapsedTimer sinceRequest;
    QObject tickWatch;
    QObject::connect(daily->Timer1, &platform::WinTimer::tick, &tickWatch, [&] {
        if (!sinceRequest.isValid())
            sinceRequest.start();
    });
    daily->Combo1->setEditText(station1);
    // The live page's identification and live read stay unanswered.
    ASSERT_EQ(com7.readExactly(16, kHangGuardMs).size(), 16u);
    ASSERT_EQ(com7.readExactly(8, kHangGuardMs), Request("1", kReadLiveData));
    ASSERT_TRUE(sinceRequest.isValid());
    // The answer begins 420 ms after the request, 80 ms before the page's deadline;
    // its read falls 20 ms after it.
    while (sinceRequest.elapsed() < 420)
        spin(5);
    ASSERT_TRUE(com7.write(OnTheLine(kDayBlock)));
    if (sinceRequest.elapsed() > 480)
        GTEST_SKIP() << "the machine was too slow to place the answer before the deadline";
    ASSERT_TRUE(waitUntil([this] { return daily->Text12->text() == QStringLiteral("0.350"); }, kHangGuardMs));
    for (const auto &[box, text] : dayBoxes())
        EXPECT_EQ(box->text(), QString::fromLatin1(text)) << text;
    EXPECT_TRUE(waitUntil([this] { return !daily->MSComm1->port().portOpen(); }, kHangGuardMs));
}

TEST_F(DailyPageTest, BadRepliesChangeNoBox)
{
    core::Bytes badCrc = OnTheLine(LiveBlock({{0x010B, 999}}));
    badCrc.back() ^= 0xFF;
    core::Bytes shortBlock = LiveBlock({{0x010B, 999}});
    shortBlock.resize(44);
    const std::pair<const char *, core::Bytes> cases[] = {
        {"bad CRC", badCrc},
        {"short block", OnTheLine(shortBlock)},
        {"exception", OnTheLine({1, 0x83, 0x02})},
        {"another address", OnTheLine(LiveBlock({{0x010B, 999}}, 2))},
    };
    // Each case is a fresh choice of the same station (by way of another text), so the
    // page's own read goes out again.
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        daily->Combo1->setEditText(QStringLiteral("no such"));
        daily->Combo1->setEditText(station1);
        ASSERT_TRUE(waitUntil([this] { return daily->CommState == 2; }, 2000));
        com7.collectFor(50);
        daily->readDatasA2(kDayBlock);
        ASSERT_TRUE(com7.write(reply));
        // The port is given back once the reply has been read and handled, however long a
        // busy machine takes for it: only then does what the reply changed show.
        ASSERT_TRUE(waitUntil([this] { return !daily->MSComm1->port().portOpen(); }, 60000))
            << "the reply is read and the port given back";
        for (const auto &[box, text] : dayBoxes())
            EXPECT_EQ(box->text(), QString::fromLatin1(text)) << text;
    }
}

TEST_F(DailyPageTest, NoRequestForAStationThatCannotBeAddressed)
{
    addStation(QStringLiteral("huge"), QStringLiteral("4294967296"));
    addStation(QStringLiteral("broadcast"), QStringLiteral("0"));
    for (const QString &name : {QStringLiteral("huge"), QStringLiteral("broadcast"), QStringLiteral("no such")}) {
        daily->Combo1->setEditText(name);
        ASSERT_TRUE(waitUntil([this] { return daily->CommState == 2; }, 2000)) << name.toStdString();
        EXPECT_TRUE(com7.collectFor(100).empty()) << name.toStdString();
        EXPECT_FALSE(daily->MSComm1->port().portOpen());
    }
    // The automatic start still runs with the text, as for any station text.
    EXPECT_TRUE(waitUntil([this] { return daily->isMonitoring(); }, 1500));
}

TEST_F(DailyPageTest, EveryBlockWhileMonitoringMovesTheDrawnCurvesOnce)
{
    daily->Command2->setEnabled(false);
    const std::pair<platform::ChartControl *, LiveCurves::Chart> charts[] = {
        {daily->MSChart1, LiveCurves::Voltage}, {daily->MSChart2, LiveCurves::Current}, {daily->MSChart3, LiveCurves::Power}};
    for (const auto &[chart, which] : charts) {
        EXPECT_EQ(chart->columnCount(), 3);
        EXPECT_EQ(chart->rowCount(), 30);
        EXPECT_EQ(chart->columnLabel(1), QStringLiteral("Array"));
        EXPECT_EQ(chart->columnLabel(3), QStringLiteral("Load"));
        EXPECT_TRUE(chart->showLegend());
        EXPECT_FALSE(chart->valueAxis().automatic);
    }
    spin(20);
    std::vector<int> redraws;
    for (const auto &entry : charts)
        redraws.push_back(entry.first->redrawCount());

    page->readDatasA2(kPanelBlock);
    page->readDatasA2(LiveBlock({{0x0107, 131}, {0x0101, 126}}));
    spin(20);
    for (std::size_t i = 0; i < std::size(charts); ++i) {
        const auto &[chart, which] = charts[i];
        EXPECT_EQ(chart->redrawCount(), redraws[i] + 1) << "two updates in one turn draw once";
        EXPECT_EQ(chart->valueAxis().maximum, page->curves().AxisMax(which));
        for (int s = 0; s < 3; ++s)
            for (int r = 1; r <= 30; ++r)
                ASSERT_EQ(chart->data(r, s + 1), page->curves().Series(which, s)[r - 1]) << i << "," << s << "," << r;
    }
    EXPECT_EQ(daily->MSChart1->data(29, 1), 18.2);
    EXPECT_EQ(daily->MSChart1->data(30, 1), 13.1);
    EXPECT_EQ(daily->MSChart1->valueAxis().maximum, 21) << "the maximum only grows";
    EXPECT_DOUBLE_EQ(daily->MSChart3->data(29, 2), 40) << "12.5 V times 3.20 A";

    // A new station starts the curves again.
    page->ClearAll();
    spin(20);
    EXPECT_EQ(daily->MSChart1->data(30, 1), 0);
}

// The clock only draws: it waits while the page is hidden, and the page shows the time
// as soon as it is shown again, not a second later.
TEST_F(DailyPageTest, TheClockOfAHiddenPageWaitsAndShowsTheTimeAtOnceWhenShown)
{
    const auto shownTime = [this] { return QDateTime::fromString(daily->Text3->text(), "yyyy-MM-dd HH:mm:ss"); };
    daily->show();
    ASSERT_TRUE(shownTime().isValid()) << daily->Text3->text().toStdString();
    daily->hide();
    EXPECT_FALSE(daily->Timer2->isCounting());
    EXPECT_TRUE(daily->Timer2->isEnabled());
    daily->ClearAll();
    spin(250);  // more than a scaled second
    EXPECT_TRUE(daily->Text3->text().isEmpty()) << "no tick while hidden";

    daily->show();
    const QDateTime shown = shownTime();
    ASSERT_TRUE(shown.isValid()) << "at once: " << daily->Text3->text().toStdString();
    EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTime())), 1);
    EXPECT_TRUE(daily->Timer2->isCounting());
    daily->Text3->clear();
    EXPECT_TRUE(waitUntil([&] { return shownTime().isValid(); }, 2000)) << "and every second after";
}

}  // namespace
}  // namespace lumaro::test
