/*
 * Drives the history viewer window through the pseudo-terminal that stands behind COM7, with the
 * test playing the controller. The test reads each request frame off the line, asserts it, writes
 * back a reply, and then checks the grid rows, the log lines and the message boxes the window
 * produces. HistoryViewerTest puts three stations in the database and opens the window. Its read
 * tests follow a fixed order: choose a station, start a read, then answer each day from the
 * highest count down to 0, because every answer first asserts the next expected request.
 * HistoryGridTest fills the grid by hand instead, to test ticking, charting and CSV export.
 */
#include "app/core/MainWindowLink.h"
#include "app/core/StationPicker.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/history/FrmHlstoryMonitoring.h"
#include "app/history/HistoryDay.h"
#include "app/monitoring/FrmChart.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/AnsiText.h"
#include "platform/base/WinTimer.h"
#include "platform/chart/ChartControl.h"
#include "platform/grid/FlexGrid.h"
#include "platform/serial/ReceiveGate.h"
#include "platform/serial/SerialIo.h"
#include "tests/serial/PseudoTerminal.h"
#include "tests/support/ChartWindowGeometry.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/TempHome.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumaro::test {
namespace {

using history::FrmHlstoryMonitoring;

// Collects every line the window appends to the main log, so tests can compare the whole sequence
// or just the last line. The other link calls do nothing, and widget() gives the window no parent.
class LogRecorder : public core::MainWindowLink {
public:
    void AppendLogLine(const QString &message) override { lines.append(message); }
    void setStationEnabled() override {}
    QWidget *widget() override { return nullptr; }
    QStringList lines;
};

// A day reply of `address` whose first register holds `first` and the rest 0.
core::Bytes DayReply(int first, std::uint8_t address = 1)
{
    // Lays out a read-registers reply: address, function 0x03 and a byte count of 20, which is ten
    // 16-bit registers. For example, DayReply(102) puts 0x00 and 0x66 in bytes 3 and 4, and the
    // grid later shows that day's first value as 10.2.
    core::Bytes reply(23, 0);
    reply[0] = address;
    reply[1] = 0x03;
    reply[2] = 20;
    reply[3] = static_cast<std::uint8_t>(first >> 8);
    reply[4] = static_cast<std::uint8_t>(first & 0xFF);
    return *core::AppendCrc(reply);
}

core::Bytes DayRequest(int day)
{
    // The day request is always built for device ID 1, so it only matches reads of station1.
    return *history::HistoryDayRequest(1, day);
}

// The viewer with two stations on COM7, whose controller end the test plays: "一号站" at
// device ID 1 and "二号站" at device ID 2, and "远站" whose device ID cannot be addressed.
class HistoryViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database must exist before any station is inserted.
        core::CheckDatabase();
        // Device IDs 1 and 2 can be addressed, while 300 lies outside the 1 to 247 range that
        // ReadRefusals expects to be refused. All three share port COM7 at 9600.
        for (const auto &[name, id] : {std::pair{station1, "1"}, {station2, "2"}, {QString::fromUtf8("远站"), "300"}}) {
            core::StationRecord record;
            record.StationName = name;
            record.Port = QStringLiteral("COM7,9600");
            record.DeviceID = QString::fromLatin1(id);
            ASSERT_TRUE(core::InsertStation(record));
        }
        ASSERT_TRUE(com7.isOpen());
        // Points COM7 at the slave end of the pseudo-terminal, so the window's serial traffic
        // reaches com7.
        ASSERT_TRUE(linkComPort(7, com7.slavePath()));
        // Set before the window is built, so every log line it writes lands in log.
        core::SetMainWindow(&log);
        viewer = std::make_unique<FrmHlstoryMonitoring>();
        viewer->show();
    }

    void TearDown() override
    {
        // Waits up to 2 s for the receive gate to go idle before the window is destroyed. If it
        // never goes idle, the test fails rather than tearing down with a receive in flight.
        EXPECT_TRUE(waitUntil([] { return !platform::ReceiveGate::instance().isBusy(); }, 2000));
        viewer.reset();
        core::SetMainWindow(nullptr);
    }

    // Chooses a station and takes its identification request off the line, once it has
    // gone out however long a busy machine takes; a station that cannot be addressed
    // sends none.
    void choose(const QString &station)
    {
        viewer->Combo1->setEditText(station);
        // Only station1 and station2 have addressable IDs, so any other name expects no request.
        const char *id = station == station1 ? "1" : station == station2 ? "2" : nullptr;
        if (!id) {
            // Drains anything for 100 ms, so later reads start from an empty line.
            com7.collectFor(100);
            return;
        }
        // The 60 s limit only bounds a slow machine; a request that arrives earlier returns at
        // once.
        ASSERT_EQ(com7.readExactly(8, 60000), *core::RequestFrame(QString::fromLatin1(id), core::request::kReadProductInfo))
            << "the identification request";
    }

    void startRead(const QString &days)
    {
        // The day count is typed into Combo2 and takes effect on the click of Command5.
        viewer->Combo2->setEditText(days);
        viewer->Command5->click();
    }

    // The request for `day` as it goes out; the test answers with `reply` (nothing when empty).
    void answer(int day, const core::Bytes &reply)
    {
        // Each reply goes out only after its own request has been read, which keeps request and
        // reply in lockstep the way a real controller would.
        ASSERT_EQ(com7.readExactly(8, 60000), DayRequest(day)) << "day " << day;
        if (!reply.empty()) {
            ASSERT_TRUE(com7.write(reply));
        }
    }

    // Returns the first four cells of a row: the tick, the day count, and the first two register
    // values. On a day with no reply, all four are empty.
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << viewer->VsFList1->textMatrix(r, c);
        return cells;
    }

    // Declared first, so it is built before and destroyed after the window and the database that
    // use it.
    TempHome home;
    // Records the message boxes shown and supplies answers queued for questions.
    MessageRecorder messages;
    LogRecorder log;
    // Opened at construction; SetUp asserts that it is open.
    PseudoTerminal com7;
    std::unique_ptr<FrmHlstoryMonitoring> viewer;
    const QString station1 = QString::fromUtf8("一号站");
    const QString station2 = QString::fromUtf8("二号站");
};

TEST_F(HistoryViewerTest, StationChoiceShowsTheIdentificationFromTheAddressAsked)
{
    // An identification reply with byte count 34. The model text sits in bytes 8 to 23, the
    // version in bytes 28 to 30 and the serial number in bytes 31 to 34.
    core::Bytes info(37, 0);
    info[0] = 1;
    info[1] = 3;
    info[2] = 34;
    const QByteArray model = "  SC-MPPT 20A   ";
    for (int i = 0; i < 16; ++i)
        info[8 + i] = static_cast<std::uint8_t>(model[i]);
    info[28] = 2, info[29] = 10, info[30] = 0;
    // These bytes are expected to show as "V2.10.0" and "010203100": each version byte separated
    // by dots, and each serial byte padded to two digits (1 becomes 01, 100 stays 100).
    info[31] = 1, info[32] = 2, info[33] = 3, info[34] = 100;

    // Choosing a station fills its device ID at once and sets CommState to 1 while identification
    // is pending.
    viewer->Combo1->setEditText(station1);
    EXPECT_EQ(viewer->TextDeviceId->text(), QStringLiteral("1"));
    EXPECT_EQ(viewer->CommState, 1);
    ASSERT_EQ(com7.readExactly(8, 1000), *core::RequestFrame(u"1", core::request::kReadProductInfo));
    core::Bytes foreign = info;
    // The same reply from address 2 must be ignored, because only address 1 was asked.
    foreign[0] = 2;
    ASSERT_TRUE(com7.write(*core::AppendCrc(foreign)));
    spin(300);
    EXPECT_TRUE(viewer->TextModel->text().isEmpty()) << "a reply from another address";

    // Clearing the name and choosing the station again sends a fresh identification request.
    viewer->Combo1->setEditText(QString());
    viewer->Combo1->setEditText(station1);
    ASSERT_EQ(com7.readExactly(8, 1000), *core::RequestFrame(u"1", core::request::kReadProductInfo));
    ASSERT_TRUE(com7.write(*core::AppendCrc(info)));
    ASSERT_TRUE(waitUntil([this] { return !viewer->TextSerial->text().isEmpty(); }, 1000));
    // The padding spaces around the model text are trimmed.
    EXPECT_EQ(viewer->TextModel->text(), QStringLiteral("SC-MPPT 20A"));
    EXPECT_EQ(viewer->TextVersion->text(), QStringLiteral("V2.10.0"));
    EXPECT_EQ(viewer->TextSerial->text(), QStringLiteral("010203100"));

    // ClearAll empties the identification boxes but leaves the chosen station in place.
    viewer->ClearAll();
    for (QLineEdit *box : {viewer->TextDeviceId, viewer->TextModel, viewer->TextVersion, viewer->TextSerial})
        EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(viewer->Combo1->currentText(), station1);
}

TEST_F(HistoryViewerTest, ReadsEveryDayIntoItsOwnRowOldestFirst)
{
    choose(station1);
    // Two days means three rows (days 2, 1 and 0) plus the header, so the grid has 4 rows.
    startRead(QStringLiteral("2"));
    EXPECT_EQ(log.lines, QStringList{QString::fromUtf8("正在读取历史信息，请稍等...")});
    EXPECT_FALSE(viewer->Command5->isEnabled());
    // While reading, Text2 replaces Combo2 to show progress. It reads "2(1)" after the first
    // reply.
    EXPECT_TRUE(viewer->Combo2->isHidden());
    EXPECT_EQ(viewer->Text2->text(), QStringLiteral("2"));
    EXPECT_EQ(viewer->VsFList1->rows(), 4);

    // Requests go out oldest day first, so day 2 is asked before day 1 and day 0.
    answer(2, DayReply(102));
    ASSERT_TRUE(waitUntil([this] { return viewer->Text2->text() == QStringLiteral("2(1)"); }, 1000));
    answer(1, DayReply(101));
    answer(0, DayReply(100));
    ASSERT_TRUE(waitUntil([this] { return !viewer->isReading(); }, 2000));
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("读历史信息成功"));
    EXPECT_TRUE(viewer->Command5->isEnabled());
    EXPECT_FALSE(viewer->Combo2->isHidden());
    EXPECT_TRUE(viewer->Text2->isHidden());
    // Column 2 shows the first register in tenths (102 becomes 10.2). Column 3 shows the second
    // register, which is 0 here.
    EXPECT_EQ(row(1), (QStringList{"-1", "2", "10.2", "0.0"}));
    EXPECT_EQ(row(2), (QStringList{"-1", "1", "10.1", "0.0"}));
    EXPECT_EQ(row(3), (QStringList{"-1", "0", "10.0", "0.0"}));
    // No retry or extra request may follow the last day.
    EXPECT_TRUE(com7.collectFor(300).empty()) << "three days, three requests";
}

TEST_F(HistoryViewerTest, SilentForeignLateAndDamagedRepliesLeaveTheirDayEmpty)
{
    choose(station1);
    startRead(QStringLiteral("3"));
    // A reply from address 2 counts as no reply for day 3.
    answer(3, DayReply(103, 2));  // from another address
    answer(2, {});                // silent
    // Its reply comes after the day was given up, while the port is closed.
    ASSERT_TRUE(waitUntil([this] { return viewer->failedDays() == 2; }, 2000));
    ASSERT_TRUE(com7.write(DayReply(102)));
    core::Bytes damaged = DayReply(101);
    // Flipping one bit in the data leaves the CRC wrong, so the reply is rejected.
    damaged[5] ^= 0x01;
    answer(1, damaged);
    answer(0, DayReply(100));
    ASSERT_TRUE(waitUntil([this] { return !viewer->isReading(); }, 3000));
    EXPECT_EQ(viewer->failedDays(), 3);
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("读历史信息结束，3天无应答"));
    // Rows 1 to 3 hold days 3, 2 and 1, and all stay empty. Each day keeps its own row even when
    // replies go missing.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(row(r), (QStringList{"", "", "", ""})) << "row " << r;
    EXPECT_EQ(row(4), (QStringList{"-1", "0", "10.0", "0.0"})) << "no value shifts to another row";
}

TEST_F(HistoryViewerTest, ExceptionShortAndLongRepliesLeaveTheirDayEmpty)
{
    // A reply framed by its own CRC but not the day block: the day stays empty.
    auto framed = [](core::Bytes head, std::size_t dataBytes) {
        // Fills the data with 0x11 so the length, not the content, is what is wrong.
        head.resize(head.size() + dataBytes, 0x11);
        return *core::AppendCrc(head);
    };
    choose(station1);
    startRead(QStringLiteral("3"));
    // While a read runs its button is off: a second click sends nothing (the next
    // request read off the line would not be the expected one).
    EXPECT_FALSE(viewer->Command5->isEnabled());
    viewer->Command5->click();
    // Function 0x83 marks an exception reply to function 3; the 0x02 is its exception code.
    answer(3, *core::AppendCrc(core::Bytes{1, 0x83, 0x02}));  // exception reply
    // A byte count of 18 is nine registers and 22 is eleven, against the ten a day block holds.
    answer(2, framed({1, 0x03, 18}, 18));                      // two registers short
    answer(1, framed({1, 0x03, 22}, 22));                      // one register long
    answer(0, DayReply(100));
    ASSERT_TRUE(waitUntil([this] { return !viewer->isReading(); }, 4000));
    EXPECT_EQ(viewer->failedDays(), 3);
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("读历史信息结束，3天无应答"));
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(row(r), (QStringList{"", "", "", ""})) << "row " << r;
    EXPECT_EQ(row(4), (QStringList{"-1", "0", "10.0", "0.0"}));
    // The ignored second click must not have queued a fifth request.
    EXPECT_TRUE(com7.collectFor(300).empty()) << "four days, four requests";
}

TEST_F(HistoryViewerTest, APortPulledOutMidReadLeavesTheRestEmpty)
{
    choose(station1);
    startRead(QStringLiteral("3"));
    answer(3, DayReply(103));
    // The first day's tick appears once its reply is taken, so the port is closed only after day 3
    // is in.
    ASSERT_TRUE(waitUntil([this] { return viewer->VsFList1->textMatrix(1, 0) == QStringLiteral("-1"); }, 1000));
    // Closing the terminal makes the remaining three days fail rather than hang.
    com7.close();
    ASSERT_TRUE(waitUntil([this] { return !viewer->isReading(); }, 5000));
    EXPECT_EQ(viewer->failedDays(), 3);
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("读历史信息结束，3天无应答"));
    EXPECT_EQ(row(1), (QStringList{"-1", "3", "10.3", "0.0"}));
    for (int r = 2; r <= 4; ++r)
        EXPECT_EQ(row(r), (QStringList{"", "", "", ""})) << "row " << r;
}

TEST_F(HistoryViewerTest, ChoosingAnotherStationEndsTheRead)
{
    choose(station1);
    startRead(QStringLiteral("5"));
    answer(5, DayReply(105));
    // Waits until the first day is stored and the countdown has moved on, so the station change
    // lands mid-read.
    ASSERT_TRUE(waitUntil([this] { return viewer->DaysRemaining == 4 && viewer->VsFList1->textMatrix(1, 0) == "-1"; }, 1000));
    // A station change ends the read at once: the window is no longer reading and Command5 is
    // enabled again.
    viewer->Combo1->setEditText(station2);
    EXPECT_FALSE(viewer->isReading());
    EXPECT_TRUE(viewer->Command5->isEnabled());
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("站点已更改，历史信息读取中止"));
    const core::Bytes sent = com7.collectFor(600);
    // Within 600 ms the line carries only station 2's identification request and no further day
    // requests.
    EXPECT_EQ(sent, *core::RequestFrame(u"2", core::request::kReadProductInfo)) << "only the new station's identification";
}

TEST_F(HistoryViewerTest, PickingTheStationShownAgainLeavesTheReadRunning)
{
    // The popup needs listed items to click.
    viewer->Combo1->addItems({station1, station2});
    choose(station1);
    startRead(QStringLiteral("3"));
    answer(3, DayReply(103));
    ASSERT_TRUE(waitUntil([this] { return viewer->VsFList1->textMatrix(1, 0) == QStringLiteral("-1"); }, 1000));
    // The operator opens the list and clicks the station shown.
    viewer->Combo1->showPopup();
    QAbstractItemView *list = viewer->Combo1->view();
    ASSERT_TRUE(waitUntil([list] { return list->isVisible(); }, 1000));
    const QRect item = list->visualRect(list->model()->index(0, 0));
    // Clicking the item that is already shown must not count as a new choice. Otherwise the read
    // would be aborted, and identification would restart with CommState 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(waitUntil([list] { return !list->isVisible(); }, 1000));
    EXPECT_EQ(viewer->Combo1->currentText(), station1);
    EXPECT_TRUE(viewer->isReading());
    EXPECT_EQ(viewer->CommState, 2);

    // Only day requests follow, and every day gets its row.
    answer(2, DayReply(102));
    answer(1, DayReply(101));
    answer(0, DayReply(100));
    ASSERT_TRUE(waitUntil([this] { return !viewer->isReading(); }, 2000));
    EXPECT_EQ(viewer->failedDays(), 0);
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("读历史信息成功"));
    // For row r the day is 4 - r. For example, row 1 is day 3 and shows 10.3.
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(row(r), (QStringList{"-1", QString::number(4 - r), QStringLiteral("10.%1").arg(4 - r), "0.0"}))
            << "row " << r;
    EXPECT_TRUE(com7.collectFor(300).empty());
}

// Typing a name is a station choice at every keystroke, for the text typed so far; the
// picker completes nothing on the way, so no listed name that merely begins with the
// typed text is chosen (and read) before the operator has typed it.
TEST_F(HistoryViewerTest, TypingANameChoosesTheTextTypedNotACompletedName)
{
    const QString north = QString::fromUtf8("北站");
    const QString north2 = QString::fromUtf8("北站2");
    const QString south = QString::fromUtf8("南站");
    struct Station {
        QString name;
        const char *id;
    };
    // Each case runs three keystrokes of north2. readIds gives, per keystroke, the station whose
    // identification must go out, or "" for none.
    const struct {
        const char *what;
        std::vector<Station> stations;  // in the database and listed, in this order
        const char *readIds[3];         // the identification read after each keystroke ("" for none)
    } cases[] = {
        {"no station is typed on the way: one read", {{north2, "4"}, {south, "5"}}, {"", "", "4"}},
        {"a station typed on the way is read once, as typed", {{north, "3"}, {north2, "4"}}, {"", "3", "4"}},
    };
    // The database persists across both cases, so a name already inserted is not inserted twice.
    // In the second case, north2 keeps ID 4 from the first case.
    QStringList inDatabase;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList listed;
        for (const Station &station : c.stations) {
            listed << station.name;
            if (inDatabase.contains(station.name))
                continue;
            core::StationRecord record;
            record.StationName = station.name;
            record.Port = QStringLiteral("COM7,9600");
            record.DeviceID = QString::fromLatin1(station.id);
            ASSERT_TRUE(core::InsertStation(record));
            inDatabase << station.name;
        }
        // Refills the picker with only this case's names, in this order.
        core::ClearStationPicker(viewer->Combo1);
        core::FillStationPicker(viewer->Combo1, listed);
        // Drops whatever the refill and earlier choices left on the line.
        com7.collectFor(100);
        QLineEdit *box = viewer->Combo1->lineEdit();
        box->setFocus();
        // Key by key, as the operator types. The port's own thread writes the request;
        // what it was handed is on the line once it has taken up later work, and is read
        // off before the next keystroke's choice closes the port and drops what is unread.
        for (int k = 0; k < north2.size(); ++k) {
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(north2[k]), Qt::NoModifier);
            SCOPED_TRACE(box->text().toStdString());
            // Lets the serial thread take up later work, which per the comment above puts the
            // earlier request on the line.
            platform::SerialIo::openDevices();
            const core::Bytes expected =
                *c.readIds[k] ? *core::RequestFrame(QString::fromLatin1(c.readIds[k]), core::request::kReadProductInfo)
                              : core::Bytes{};
            // Reads the expected bytes, then collects 50 ms more, so any extra request (such as
            // one for a completed name) makes the comparison fail.
            core::Bytes sent = com7.readExactly(expected.size(), 2000);
            const core::Bytes more = com7.collectFor(50);
            sent.insert(sent.end(), more.begin(), more.end());
            EXPECT_EQ(sent, expected);
        }
        EXPECT_EQ(viewer->Combo1->currentText(), north2);
        EXPECT_EQ(viewer->TextDeviceId->text(), QStringLiteral("4"));
    }
}

TEST_F(HistoryViewerTest, ReadRefusals)
{
    // With no station chosen, the read is refused with the first message.
    startRead(QStringLiteral("3"));
    EXPECT_EQ(messages.texts().value(0), QString::fromUtf8("选择一个可用的站点名"));

    choose(station1);
    // Extra rows show that the refused read still clears the grid down to its header.
    viewer->VsFList1->setRows(5);
    startRead(QString());
    EXPECT_EQ(messages.texts().value(1), QString::fromUtf8("读取前先选择天数"));
    EXPECT_EQ(viewer->VsFList1->rows(), 1) << "the grid is emptied before the day count is looked at";
    // CommState stays 2 after the identification of station1, whose request choose() took off the
    // line.
    EXPECT_EQ(viewer->CommState, 2);

    choose(QString::fromUtf8("远站"));
    // An ID outside 1 to 247 sends no identification request.
    EXPECT_TRUE(com7.collectFor(100).empty());
    startRead(QStringLiteral("3"));
    EXPECT_EQ(messages.texts().value(2), QString::fromUtf8("该站点的设备ID不在1到247之间，无法读取历史信息"));
    EXPECT_FALSE(viewer->isReading());
    // The refused read also sends no day request.
    EXPECT_TRUE(com7.collectFor(400).empty());
}

TEST_F(HistoryViewerTest, DayCountSettlesWhenTheBoxIsLeft)
{
    const std::pair<const char *, const char *> cases[] = {
        {"abc", "1"}, {"2000", "1825"}, {"0", "1"}, {"3.6", "3.6"}, {"2.5", "2.5"}, {"100", "100"}};
    for (const auto &[typed, settled] : cases) {
        viewer->Combo2->setEditText(QString::fromLatin1(typed));
        // The value only settles when the edit loses focus, so a focus-out event is sent straight
        // to it.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(viewer->Combo2->lineEdit(), &out);
        EXPECT_EQ(viewer->Combo2->currentText(), QString::fromLatin1(settled)) << typed;
    }
}

// A grid as after a read of three days, the middle one without a reply.
class HistoryGridTest : public HistoryViewerTest {
protected:
    void SetUp() override
    {
        HistoryViewerTest::SetUp();
        platform::FlexGrid *grid = viewer->VsFList1;
        grid->setRows(4);
        // Twelve columns: the tick, the day count and ten quantities. Row 2 is empty, like a day
        // with no reply, and has no tick.
        const QStringList rows[] = {{"-1", "2", "12.5", "14.1", "10.25", "0.50", "150", "20", "45", "30", "0.600", "0.350"},
                                    {"", "", "", "", "", "", "", "", "", "", "", ""},
                                    {"-1", "0", "12.7", "14.3", "9.80", "0.40", "140", "25", "40", "28", "0.550", "0.300"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 12; ++c)
                grid->setTextMatrix(r + 1, c, rows[r][c]);
    }

    void click(int row)
    {
        viewer->VsFList1->setRow(row);
        // Emitting clicked() with the row set is the same path a mouse click on that row takes.
        emit viewer->VsFList1->clicked();
    }

    QString exportTo(const QString &chosen)
    {
        messages.clear();
        // Replaces the save dialog with a fixed answer; an empty string acts as a cancelled
        // dialog.
        viewer->chooseSaveFile = [chosen](QWidget *) { return chosen; };
        viewer->Command8->click();
        // Returns the first message shown, which is either the outcome or the replace question.
        return messages.texts().value(0);
    }

    static QByteArray expectedCsv()
    {
        // The export is encoded with encodeAnsi and uses CRLF line ends. It drops the tick column,
        // which leaves eleven columns, and an empty row becomes ten bare commas.
        return platform::encodeAnsi(
            QString::fromUtf8("天前,蓄电池最低电压(V),蓄电池最高电压(V),最大充电电流(A),最大放电电流(A),最大充电功率(W),"
                              "最大放电功率(W),充电安时数(Ah),放电安时数(Ah),发电量(KWh),放电量(KWh)\r\n"
                              "2,12.5,14.1,10.25,0.50,150,20,45,30,0.600,0.350\r\n"
                              ",,,,,,,,,,\r\n"
                              "0,12.7,14.3,9.80,0.40,140,25,40,28,0.550,0.300\r\n"));
    }
};

TEST_F(HistoryGridTest, AClickTogglesTheTickOfItsRow)
{
    click(2);
    // An empty tick counts as unticked, so the first click sets it to -1. After that, clicks
    // switch between -1 and 0.
    EXPECT_EQ(viewer->VsFList1->textMatrix(2, 0), QStringLiteral("-1")) << "an empty tick becomes ticked";
    click(1);
    EXPECT_EQ(viewer->VsFList1->textMatrix(1, 0), QStringLiteral("0"));
    click(1);
    EXPECT_EQ(viewer->VsFList1->textMatrix(1, 0), QStringLiteral("-1"));
    // The header cell is never toggled.
    EXPECT_EQ(viewer->VsFList1->textMatrix(0, 0), QString::fromUtf8("选择"));
}

TEST_F(HistoryGridTest, ChartsTheTickedValuesOfTheChosenQuantityOldestFirst)
{
    struct Shown {
        QString title;
        std::vector<double> values;
        bool bars = false;
    };
    std::vector<Shown> shown;
    // The chart window is shown modally, so the click on the button does not return until it
    // closes. A 20 ms timer running inside that modal loop records the title, the chart type and
    // the column 1 values of each row, then closes the window.
    const auto closeWhenShown = [&shown] {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown] {
            auto *window = qobject_cast<monitoring::FrmChart *>(QApplication::activeModalWidget());
            if (!window)
                return;
            Shown s{window->Text1->text(), {}, window->MSChart1->chartType() == platform::ChartControl::kBar2d};
            for (int r = 1; r <= window->MSChart1->rowCount(); ++r)
                s.values.push_back(window->MSChart1->data(r, 1));
            shown.push_back(s);
            window->close();
            poll->deleteLater();
        });
        poll->start(20);
    };

    viewer->Combo3->setCurrentIndex(viewer->Combo3->findText(QString::fromUtf8("最大充电电流(A)")));
    closeWhenShown();
    viewer->Command7->click();
    // Row 2 is now ticked, so three rows are charted for the line chart.
    click(2);  // a row ticked by hand that no reply filled is charted as 0
    viewer->Combo3->setCurrentIndex(viewer->Combo3->findText(QString::fromUtf8("放电量(KWh)")));
    closeWhenShown();
    viewer->Command6->click();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, QString::fromUtf8("最大充电电流(A)"));
    EXPECT_TRUE(shown[0].bars);
    // Only rows 1 and 3 are ticked, and they are charted in grid order, day 2 before day 0.
    EXPECT_EQ(shown[0].values, (std::vector<double>{10.25, 9.80}));
    EXPECT_FALSE(shown[1].bars);
    // The discharge values 0.350, empty and 0.300 become 0.35, 0 and 0.3.
    EXPECT_EQ(shown[1].values, (std::vector<double>{0.35, 0, 0.3}));

    // No ticked row: nothing is shown.
    for (int r : {1, 2, 3})
        click(r);
    viewer->Command7->click();
    // No timer is armed here; a window opening would leave the count unchanged but block, so the
    // count only passes if nothing opens.
    EXPECT_EQ(shown.size(), 2u);
}

// The chart window of either chart button shows the title of its quantity over the chart
// without hiding any part of the plot.
TEST_F(HistoryGridTest, TheChartWindowsPlotLiesBelowItsTitle)
{
    const struct {
        QPushButton *button;
        const char *quantity;
    } cases[] = {
        {viewer->Command6, "放电量(KWh)"},      // a line chart whose axis maximum has a label
        {viewer->Command7, "最大充电电流(A)"},  // a bar chart whose axis maximum has none
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        const QString quantity = QString::fromUtf8(c.quantity);
        viewer->Combo3->setCurrentIndex(viewer->Combo3->findText(quantity));
        ASSERT_EQ(viewer->Combo3->currentText(), quantity);
        std::optional<ChartWindowGeometry> seen;
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, quantity] {
            auto *window = qobject_cast<monitoring::FrmChart *>(QApplication::activeModalWidget());
            if (!window)
                return;
            EXPECT_EQ(window->Text1->text(), quantity);
            // Measured inside the modal loop, while the window is still laid out on screen.
            seen = measureChartWindow(*window);
            window->close();
            poll->deleteLater();
        });
        poll->start(20);
        c.button->click();
        ASSERT_TRUE(seen);
        expectPlotBelowTitle(*seen);
    }
}

TEST_F(HistoryGridTest, ExportWritesTheWholeGridAndReplacesAChosenFile)
{
    const QString folder = home.path();
    // A chosen name without an ending gets ".csv" added.
    EXPECT_EQ(exportTo(folder + QStringLiteral("/days")), QString::fromUtf8("导出数据成功"));
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("保存历史信息成功"));
    QFile file(folder + QStringLiteral("/days.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expectedCsv());
    file.close();

    // Exported again to the same name, chosen for replacing: one header, not two.
    messages.queueAnswer(platform::MessageAnswer::Yes);
    EXPECT_EQ(exportTo(folder + QStringLiteral("/days.csv")), QString::fromUtf8("%1/days.csv 已存在。要替换它吗？").arg(folder));
    EXPECT_EQ(messages.texts().value(1), QString::fromUtf8("导出数据成功"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is replaced, not appended to, so its content is unchanged.
    EXPECT_EQ(file.readAll(), expectedCsv());
    file.close();
    // An upper-case ".CSV" ending is kept as typed.
    EXPECT_EQ(exportTo(folder + QStringLiteral("/upper.CSV")), QString::fromUtf8("导出数据成功"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/upper.CSV")));

    // Cancelled: nothing at all.
    EXPECT_TRUE(exportTo(QString()).isEmpty());
}

TEST_F(HistoryGridTest, AFileIsReplacedOnlyAfterTheQuestionAboutTheNameWritten)
{
    using platform::MessageAnswer;
    struct ReplaceCase {
        const char *name;
        const char *chosen;     // as the dialog returns it
        const char *existing;   // a file there before, holding "old"
        const char *written;    // the file the export writes
        std::optional<MessageAnswer> answer;  // the question asked, and its answer
        bool replaced;
    };
    // The question is always asked about the name that will be written, with ".csv" added where
    // the chosen name lacks it. A file that exists only under the chosen name, without ".csv",
    // causes no question.
    const ReplaceCase cases[] = {
        {"typed without .csv, refused", "days", "days.csv", "days.csv", MessageAnswer::No, false},
        {"typed without .csv, agreed", "days", "days.csv", "days.csv", MessageAnswer::Yes, true},
        {"typed with .csv, refused", "days.csv", "days.csv", "days.csv", MessageAnswer::No, false},
        {"another ending: the .csv file is asked about", "days.txt", "days.txt.csv", "days.txt.csv", MessageAnswer::No, false},
        {"only the name without .csv exists", "days", "days", "days.csv", std::nullopt, true},
        {"a new file", "new", nullptr, "new.csv", std::nullopt, true},
    };
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so files from earlier cases cannot interfere.
        QTemporaryDir folder;
        const QString written = folder.filePath(QString::fromLatin1(c.written));
        if (c.existing) {
            QFile old(folder.filePath(QString::fromLatin1(c.existing)));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        if (c.answer)
            messages.queueAnswer(*c.answer);
        const QString first = exportTo(folder.filePath(QString::fromLatin1(c.chosen)));
        if (c.answer) {
            EXPECT_EQ(first, QString::fromUtf8("%1 已存在。要替换它吗？").arg(written));
        }
        // After a No, the question remains the last message, and no success message follows it.
        EXPECT_EQ(messages.texts().last(), c.replaced ? QString::fromUtf8("导出数据成功") : first);
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.replaced ? expectedCsv() : QByteArray("old"));
        // Where the existing file is not the one written, it must be left untouched.
        if (c.existing && QString::fromLatin1(c.existing) != QString::fromLatin1(c.written)) {
            QFile other(folder.filePath(QString::fromLatin1(c.existing)));
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_EQ(other.readAll(), "old");
        }
    }
}

TEST_F(HistoryGridTest, TheSaveDialogAddsCsvToATypedName)
{
    // The dialog as the window shows it, with a name typed and accepted.
    QString shownFilter;
    // Runs inside the dialog's own modal loop, because chooseSaveFile blocks until the dialog is
    // closed.
    QTimer::singleShot(0, [this, &shownFilter] {
        ASSERT_TRUE(waitUntil([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 5000));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        shownFilter = dialog->selectedNameFilter();
        dialog->setDirectory(home.path());
        dialog->selectFile(QStringLiteral("days"));
        static_cast<QDialog *>(dialog)->accept();
    });
    // This test calls the window's own chooseSaveFile, since this fixture has not yet replaced it.
    const QString chosen = viewer->chooseSaveFile(viewer.get());
    EXPECT_EQ(chosen, home.file(QStringLiteral("days.csv")));
    EXPECT_EQ(shownFilter, QStringLiteral("*.csv"));
}

TEST_F(HistoryGridTest, ALinkPlantedInASharedFolderIsRefusedAndNothingWritten)
{
    // Only root can create a link owned by another user, which is what this test needs.
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("root-owned"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("root's own");
    }
    SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    // The link has the name the export writes, and points at a file outside the shared folder.
    ASSERT_TRUE(shared.plantLink(QStringLiteral("days.csv"), target));
    const int logLines = log.lines.size();

    // The file name exists as a link, so the replace question comes first and is answered Yes. The
    // refusal is therefore the second message.
    messages.queueAnswer(platform::MessageAnswer::Yes);
    exportTo(shared.file(QStringLiteral("days")));
    EXPECT_EQ(messages.texts().value(1),
              QString::fromUtf8("文件 %1 是其他用户在共享目录中放置的链接，已拒绝写入。").arg(shared.file(QStringLiteral("days.csv"))));
    EXPECT_EQ(messages.texts().size(), 2) << "no success after the refusal";
    EXPECT_EQ(log.lines.size(), logLines);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "root's own");
    // Only the planted link remains; no temporary or replacement file is left in the folder.
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("days.csv")})
        << "no copy left beside the link";
}

TEST_F(HistoryGridTest, AFileThatCannotBeWrittenIsReportedAndNotCalledDone)
{
    // A read-only folder (root writes into it all the same, so then a folder that is a
    // file stands in for it).
    const QString locked = home.path() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0555), 0);
    QString target = locked + QStringLiteral("/days");
    // If the folder still accepts writes (as it does for root), a path under a plain file is used
    // instead, so creating the file fails either way.
    if (::access(locked.toLocal8Bit().constData(), W_OK) == 0) {
        QFile plain(home.path() + QStringLiteral("/plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        target = plain.fileName() + QStringLiteral("/days");
    }
    const int logLines = log.lines.size();
    const QString answer = exportTo(target);
    EXPECT_TRUE(answer.startsWith(QString::fromUtf8("导出数据失败"))) << answer.toStdString();
    EXPECT_EQ(messages.texts().size(), 1) << "no success message after the failure";
    EXPECT_EQ(log.lines.size(), logLines);
    // The failed export leaves no file behind.
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".csv")));
    ::chmod(locked.toLocal8Bit().constData(), 0755);
}

TEST_F(HistoryGridTest, NothingReadNothingExported)
{
    // A grid holding only its header row counts as nothing read.
    viewer->VsFList1->setRows(1);
    EXPECT_EQ(exportTo(home.path() + QStringLiteral("/empty")), QString::fromUtf8("导出数据前先读取数据"));
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/empty.csv")));
}

}  // namespace
}  // namespace lumaro::test
