/*
 * Drives the control-parameter dialog end to end through the fixture's pseudo-terminal. It covers
 * choosing a station and reading the rated information and the parameter block, turning register
 * values into list choices and box texts, and building the 75-byte write frame from the boxes and
 * the block read, with the controller's answer reported. Further cases cover the guards that keep
 * a write from going out, a change of station, and bad or missing replies. Others cover restoring
 * reference values and the drawing timers that blink the system-voltage list and paint locked
 * boxes grey. The last test checks that every text fits at the dialog's own size.
 */
#include "app/core/StationTable.h"
#include "app/monitoring/SerialChannel.h"
#include "platform/base/WinTimer.h"
#include "tests/device/ControlParameterFixture.h"
#include "tests/device/ParameterReplies.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace lumaro::test {
namespace {

using core::request::kReadControlParameters;
using core::request::kReadProductInfo;
using device::FrmControlParameter;

// The expected request frame for a device ID and request tail, as RequestFrame builds it.
core::Bytes request(const char *deviceId, const char *tail)
{
    return *core::RequestFrame(QString::fromLatin1(deviceId), tail);
}

// The message expected each time Set is refused because no block read matches the chosen station.
const QString kReadFirst = QString::fromUtf8("请先读数据");

TEST_F(ControlParameterTest, StationChoiceFillsRatedValuesAndParametersWithoutRead)
{
    // Choosing a station alone starts the reads: CommState is 1 while the rated information is
    // awaited and 2 once the parameter request has gone out.
    pick(station2);
    EXPECT_EQ(dialog->TextDeviceId->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog->CommState, 1);
    ASSERT_EQ(com7.readExactly(8, 2000), request("2", kReadProductInfo));
    // The last argument is the replying address, 2 to match the chosen station; a third argument
    // of 0 makes the load-current box show its no-load text.
    ASSERT_TRUE(com7.write(*core::AppendCrc(RatedInfoReply(96, 20, 0, 2))));
    // The parameter read follows by itself, once the port was given back for the reply.
    ASSERT_EQ(com7.readExactly(8, 2000), request("2", kReadControlParameters));
    EXPECT_EQ(dialog->CommState, 2);
    EXPECT_EQ(dialog->TextRatedVolt->text(), QStringLiteral("12/24/36/48/60/96(V)"));
    EXPECT_EQ(dialog->TextRatedLoadCurr->text(), QString::fromUtf8("该设备无负载"));
    EXPECT_EQ(dialog->TextRatedChargeCurr->text(), QStringLiteral("20.00"));
    EXPECT_EQ(dialog->SetCurrText2->text(), QStringLiteral("20.00"));

    // Only register 0xE021 is set here; every other box below shows what ParameterReply's other
    // registers decode to.
    ASSERT_TRUE(com7.write(*core::AppendCrc(ParameterReply({{0xE021, 0x0400}}, 2))));
    ASSERT_TRUE(waitUntil([this] { return dialog->ReadDone; }, 2000));
    const std::pair<QLineEdit *, const char *> shown[] = {
        {dialog->SetChargeCurr, "20.00"},   {dialog->SetCapacity, "200"},       {dialog->SetTempComp, "-3"},
        {dialog->SetOverVolt, "16.00"},     {dialog->TextLimit, "15.50"},       {dialog->SetEqualizeVolt, "14.60"},
        {dialog->SetBoostVolt, "14.40"},    {dialog->SetFloatVolt, "13.80"},    {dialog->SetBoostReturnVolt, "13.20"},
        {dialog->SetFullSoc, "100"},        {dialog->SetBoostTime, "120"},      {dialog->SetEqualizeTime, "120"},
        {dialog->SetEqualizeInterval, "30"}, {dialog->SetOverDischargeDelay, "5"}, {dialog->SetDischargeLimitVolt, "10.60"},
        {dialog->SetOverDischargeReturnVolt, "12.60"}, {dialog->SetLowVoltAlarm, "12.00"},
        {dialog->SetOverDischargeVolt, "11.10"}, {dialog->SetDischargeLimitSoc, "30"}};
    for (const auto &[box, text] : shown)
        EXPECT_EQ(box->text(), QString::fromUtf8(text)) << text;
    EXPECT_EQ(dialog->Combo2->currentText(), QStringLiteral("Sealed"));
    EXPECT_EQ(dialog->Combo4->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(dialog->Combo3->currentText(), QStringLiteral("SOC"));
    EXPECT_TRUE(dialog->SetFullSoc->isEnabled() && dialog->SetDischargeLimitSoc->isEnabled())
        << "a read in SOC mode opens both state-of-charge boxes";
    // The charge-mode list stays locked after the read.
    EXPECT_FALSE(dialog->Combo3->isEnabled());
    // The port is given back once the block is in, so it closes with no further action.
    EXPECT_TRUE(waitUntil([this] { return !dialog->MSComm1->port().portOpen(); }, 1000));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ControlParameterTest, ReadRepliesSelectTheListsAndLeaveUnknownVoltagesAlone)
{
    // 0xE003 carries the system voltage in its high byte: 0x30 is 48, hence 48V.
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(48, 20, 10), ParameterReply({{0xE003, 0x3000}})));
    ASSERT_EQ(dialog->Combo4->currentText(), QStringLiteral("48V"));
    struct Case {
        int reg, value;
        // Pointer to the dialog member holding the list each case checks, read through
        // dialog.get()->*list.
        QComboBox *FrmControlParameter::*list;
        const char *text;
    };
    const Case cases[] = {
        {0xE004, 0x0102, &FrmControlParameter::Combo2, "User"},
        {0xE004, 0x0003, &FrmControlParameter::Combo2, "Gel"},
        {0xE003, 0xFF00, &FrmControlParameter::Combo4, "Auto"},
        {0xE003, 0x2000, &FrmControlParameter::Combo4, "Auto"},  // unknown code: as before
        {0xE003, 0x6000, &FrmControlParameter::Combo4, "96V"},
        {0xE021, 0x0400, &FrmControlParameter::Combo3, "SOC"},
        {0xE021, 0xFB00, &FrmControlParameter::Combo3, "Volt.Comp."},
    };
    for (const Case &c : cases) {
        // Cleared first so the wait below ends with this read and not the earlier one.
        dialog->ReadDone = false;
        // With the rated information already read, Command1 sends only the parameter request, so
        // one answer completes it.
        dialog->Command1->click();
        ASSERT_TRUE(answer(8, ParameterReply({{c.reg, c.value}})));
        ASSERT_TRUE(waitUntil([this] { return dialog->ReadDone; }, kHangGuardMs));
        EXPECT_EQ((dialog.get()->*c.list)->currentText(), QString::fromUtf8(c.text)) << std::hex << c.reg << " " << c.value;
    }
    dialog->Command1->click();
    // A zero in 0xE007 empties the equalize-voltage box.
    ASSERT_TRUE(answer(8, ParameterReply({{0xE007, 0}})));
    EXPECT_TRUE(waitUntil([this] { return dialog->SetEqualizeVolt->text().isEmpty(); }, kHangGuardMs));
}

// The write frame a block read gives back, with some registers changed.
core::Bytes writeOf(const core::Bytes &block, std::initializer_list<std::pair<int, int>> changed)
{
    // Header of a multiple-register write: the block's address, function 0x10, start register
    // 0xE001, 0x21 (33) registers and 0x42 (66) data bytes. With the block's data from index 3 on
    // and two CRC bytes, this gives 7 + 66 + 2 = 75, the length pressSet reads.
    core::Bytes frame{block[0], 0x10, 0xE0, 0x01, 0x00, 0x21, 0x42};
    frame.insert(frame.end(), block.begin() + 3, block.end());
    // The charge mode byte carries its mode bit alone.
    frame[device::FrameByteOf(0xE021)] &= device::kSocModeBit;
    for (const auto &[reg, value] : changed) {
        // Each value goes in high byte first: 2000 becomes 0x07, 0xD0.
        frame[device::FrameByteOf(static_cast<std::uint16_t>(reg))] = static_cast<std::uint8_t>(value >> 8);
        frame[device::FrameByteOf(static_cast<std::uint16_t>(reg)) + 1] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return *core::AppendCrc(frame);
}

TEST_F(ControlParameterTest, SetSendsTheBoxesAndTheKeptBytesAndReportsTheAnswer)
{
    // 0xFB1A in 0xE021 selects Volt.Comp.; its high byte goes out as 0x00, as the expected frame
    // shows.
    const core::Bytes block = ParameterReply({{0xE001, 1500}, {0xE021, 0xFB1A}});
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10), block));
    EXPECT_EQ(dialog->Combo3->currentText(), QStringLiteral("Volt.Comp."));
    dialog->SetChargeCurr->setText(QStringLiteral("25"));
    dialog->SetFloatVolt->setText(QStringLiteral("14.45"));
    dialog->SetBoostVolt->setText(QStringLiteral("14.55"));
    // 25 is above the rated 20, so the box is lowered to 20.00 and sent as 2000 (×100); 14.45 and
    // 14.55 go out as 144 and 146 (×10, half to even).
    const core::Bytes frame = pressSet(true);
    // CommState 3 marks a write awaiting its answer.
    EXPECT_EQ(dialog->CommState, 3);
    EXPECT_EQ(dialog->SetChargeCurr->text(), QStringLiteral("20.00")) << "lowered to the rated charge current";
    EXPECT_EQ(frame, writeOf(block, {{0xE001, 2000}, {0xE009, 144}, {0xE008, 146}, {0xE021, 0x001A}}));

    struct Ack {
        core::Bytes reply;
        QStringList shown;
    };
    // Only an echo of the write from the station's own address with function 0x10 reports success,
    // and 0x90 with the same echo reports the error text; a short exception reply and a reply from
    // address 2 show nothing.
    const Ack acks[] = {
        {{1, 0x10, 0xE0, 0x01, 0x00, 0x21}, {QString::fromUtf8("参数设置成功")}},
        {{1, 0x90, 0xE0, 0x01, 0x00, 0x21}, {QString::fromUtf8("错误参数设置")}},
        {{1, 0x90, 0x02}, {}},                          // an exception reply
        {{2, 0x10, 0xE0, 0x01, 0x00, 0x21}, {}},        // from another address
    };
    for (const Ack &ack : acks) {
        messages.clear();
        // The first answer replies to the write made above; each later one needs a new Set first.
        if (&ack != &acks[0]) {
            ASSERT_EQ(pressSet(true).size(), 75u);
        }
        ASSERT_TRUE(com7.write(*core::AppendCrc(ack.reply)));
        EXPECT_TRUE(waitUntil([this] { return !dialog->MSComm1->port().portOpen(); }, 2000));
        // Gives a message raised after the port closed time to be recorded before the check.
        spin(50);
        EXPECT_EQ(messages.texts(), ack.shown) << core::BytesToHex(ack.reply).toStdString();
    }
}

// A system voltage outside the list leaves the list showing what it showed, and goes
// back to the controller as read, until the operator chooses a voltage.
TEST_F(ControlParameterTest, AnUnknownSystemVoltageIsWrittenBackAsReadUntilOneIsChosen)
{
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10), ParameterReply()));
    const auto choose = [this](const char *entry) {
        const int index = dialog->Combo4->findText(QString::fromLatin1(entry));
        dialog->Combo4->setCurrentIndex(index);
        emit dialog->Combo4->activated(index);
    };
    const auto readCode = [this](int code) {
        // Two cases in a row read the same code: the byte is marked first, so the wait
        // ends with this read's reply, not with the one before.
        dialog->SavedReply[device::ReplyByteOf(0xE003)] = 0xEE;
        dialog->Command1->click();
        // The code goes in the high byte with 0x0C below it: code 0x20 gives 0x200C.
        return answer(8, ParameterReply({{0xE003, code << 8 | 0x0C}})) && waitUntil([this, code] {
                   return dialog->SavedReply[device::ReplyByteOf(0xE003)] == code && dialog->ReadDone;
               }, 2000);
    };
    struct Case {
        int code;
        const char *chosen;  // nullptr: the operator chooses nothing
        int written;
    };
    // While nothing is chosen, each code is written back as read, known to the list or not (0x20,
    // 0x00 and 0x63 are not); a choice replaces it: 48V gives 0x30, Auto 0xFF and 12V 0x0C.
    const Case cases[] = {
        {0x20, nullptr, 0x20}, {0x00, nullptr, 0x00},  {0x63, nullptr, 0x63},
        {0x20, "48V", 0x30},   {0x20, "Auto", 0xFF},  // "Auto" is what the list showed
        {0x30, nullptr, 0x30}, {0xFF, nullptr, 0xFF}, {0x60, nullptr, 0x60}, {0x30, "12V", 0x0C},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(readCode(c.code)) << c.code;
        if (c.chosen)
            choose(c.chosen);
        const core::Bytes frame = pressSet(true);
        ASSERT_EQ(frame.size(), 75u) << c.code;
        EXPECT_EQ(frame[device::FrameByteOf(0xE003)], c.written) << std::hex << c.code << " " << (c.chosen ? c.chosen : "");
        // Unanswered, the write gives the port back at its deadline.
        ASSERT_TRUE(waitUntil([this] { return !dialog->MSComm1->port().portOpen(); }, 2000));
    }
}

TEST_F(ControlParameterTest, GuardsInFrontOfAWrite)
{
    // Setting the index without emitting activated starts no read, so nothing has been read when
    // Set is pressed.
    dialog->Combo1->setCurrentIndex(0);
    dialog->SetChargeCurr->setText(QStringLiteral("10"));
    // No frame is expected here, so pressSet waits only 300 ms.
    EXPECT_TRUE(pressSet().empty());
    EXPECT_EQ(messages.texts(), QStringList{kReadFirst}) << "nothing read yet";

    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10), ParameterReply()));
    messages.clear();
    dialog->SetChargeCurr->clear();
    EXPECT_TRUE(pressSet().empty());
    EXPECT_EQ(messages.texts(), QStringList{kReadFirst}) << "an empty charge current";

    messages.clear();
    dialog->SetChargeCurr->setText(QStringLiteral("10"));
    // A lithium battery with the automatic system voltage is refused with its own message.
    dialog->Combo2->setCurrentText(QStringLiteral("LI"));
    dialog->Combo4->setCurrentText(QStringLiteral("Auto"));
    EXPECT_TRUE(pressSet().empty());
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("锂电池不支持自动识别!")});

    // A box that cannot be encoded is named, and nothing goes out.
    dialog->Combo4->setCurrentText(QStringLiteral("12V"));
    const std::pair<QLineEdit *, const char *> bad[] = {
        {dialog->SetOverVolt, "超压电压（V）"}, {dialog->SetCapacity, "蓄电池容量（AH）"},
        {dialog->SetBoostTime, "提升充电时间（分钟）"}, {dialog->SetDischargeLimitSoc, "蓄电池放电限制电量（%）"}};
    // Each text pairs with the box at the same index: a trailing word, 70000, a second point and
    // 300 are each refused for that box.
    const char *texts[] = {"12abc", "70000", "1.2.3", "300"};
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        const QString before = bad[i].first->text();
        bad[i].first->setText(QString::fromUtf8(texts[i]));
        messages.clear();
        EXPECT_TRUE(pressSet().empty()) << texts[i];
        ASSERT_EQ(messages.texts().size(), 1) << texts[i];
        EXPECT_TRUE(messages.texts().front().contains(QString::fromUtf8(bad[i].second))) << messages.texts().front().toStdString();
        // The box is put back so the next case has a single bad box.
        bad[i].first->setText(before);
    }
    messages.clear();
    EXPECT_EQ(pressSet(true).size(), 75u) << "with every box in order the write goes out";
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ControlParameterTest, AChangeOfStationForgetsTheBlockReadBefore)
{
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10), ParameterReply()));
    // The new station's rated request is read off the line but never answered.
    pick(station2);
    ASSERT_EQ(com7.readExactly(8, 2000), request("2", kReadProductInfo));
    // The operator fills every box by hand before the new block has come.
    dialog->Command3->click();
    dialog->SetChargeCurr->setText(QStringLiteral("10"));
    dialog->TextLimit->setText(QStringLiteral("15.50"));
    messages.clear();
    EXPECT_TRUE(pressSet().empty()) << "no registers of station 1 may reach station 2";
    EXPECT_EQ(messages.texts(), QStringList{kReadFirst});
    EXPECT_FALSE(dialog->ReadDone);
    // The saved reply is all zeros at its full length, so no register of station 1 remains.
    EXPECT_EQ(dialog->SavedReply, core::Bytes(device::kParameterReplyLength, 0));

    // Reopening the dialog (ClearAll) keeps the block of the station still chosen.
    ASSERT_TRUE(chooseAndRead(station2, RatedInfoReply(24, 20, 10, 2), ParameterReply({}, 2)));
    dialog->ClearAll();
    // ClearAll empties boxes and lists but keeps ReadDone and the chosen station.
    EXPECT_TRUE(dialog->ReadDone);
    EXPECT_EQ(dialog->Combo1->currentText(), station2);
    EXPECT_TRUE(dialog->SetChargeCurr->text().isEmpty());
    EXPECT_EQ(dialog->Combo2->currentIndex(), -1);
    // Read works at once; the rated values, emptied too, come first.
    dialog->Command1->click();
    ASSERT_EQ(com7.readExactly(8, 2000), request("2", kReadProductInfo));
    ASSERT_TRUE(com7.write(*core::AppendCrc(RatedInfoReply(24, 20, 10, 2))));
    EXPECT_EQ(com7.readExactly(8, 2000), request("2", kReadControlParameters));
    const core::Bytes block = ParameterReply({{0xE002, 300}}, 2);
    ASSERT_TRUE(com7.write(*core::AppendCrc(block)));
    ASSERT_TRUE(waitUntil([this] { return dialog->SetCapacity->text() == QLatin1String("300"); }, 2000));
    EXPECT_TRUE(dialog->TextDeviceId->text().isEmpty()) << "Read leaves the device-ID box as it is";
    dialog->SetChargeCurr->setText(QStringLiteral("15"));
    messages.clear();
    // 15 goes out as 1500 in 0xE001; everything else is the block as read from station 2.
    EXPECT_EQ(pressSet(true), writeOf(block, {{0xE001, 1500}})) << "then Set writes to the station read";
    EXPECT_TRUE(messages.texts().isEmpty());

    // The station moved to another address since the read: its block is not that
    // controller's.
    auto record = core::LoadStation(station2).record;
    ASSERT_TRUE(record);
    // Changing only the stored device ID after the read is enough for Set to refuse.
    record->DeviceID = QStringLiteral("3");
    ASSERT_TRUE(core::UpdateStation(station2, *record));
    messages.clear();
    EXPECT_TRUE(pressSet().empty());
    EXPECT_EQ(messages.texts(), QStringList{kReadFirst});
}

TEST_F(ControlParameterTest, BadRepliesChangeNothingAndGiveThePortBack)
{
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10), ParameterReply()));
    const core::Bytes changed = ParameterReply({{0xE002, 500}});
    core::Bytes badCrc = *core::AppendCrc(changed);
    // Flipping every bit of the last CRC byte makes the check fail.
    badCrc.back() ^= 0xFF;
    const core::Bytes onTheLine[] = {
        badCrc,
        *core::AppendCrc(ParameterReply({{0xE002, 500}}, 2)),                            // another address
        *core::AppendCrc(core::Bytes(changed.begin(), changed.end() - 2)),              // too short
        *core::AppendCrc(core::Bytes{1, 0x83, 0x02}),                                   // exception
        {},                                                                              // no answer
    };
    for (const core::Bytes &reply : onTheLine) {
        dialog->Command1->click();
        ASSERT_EQ(com7.readExactly(8, 2000), request("1", kReadControlParameters));
        // An empty entry writes nothing, so only the dialog's reply deadline gives the port back.
        if (!reply.empty()) {
            ASSERT_TRUE(com7.write(reply));
        }
        EXPECT_TRUE(waitUntil([this] { return !dialog->MSComm1->port().portOpen(); }, 2000))
            << "the port goes back to the poller";
        // 200 is the capacity from the first read; the 500 of the bad replies must never appear.
        EXPECT_EQ(dialog->SetCapacity->text(), QStringLiteral("200")) << core::BytesToHex(reply).toStdString();
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ControlParameterTest, ReadNeedsAStationAndADeletedStationGetsNothing)
{
    // With no station chosen, Read only shows a message and nothing reaches the line within 200
    // ms.
    dialog->Command1->click();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("选择一个可用的站点名")});
    EXPECT_TRUE(com7.collectFor(200).empty());

    // Once the station is deleted from the table its device ID shows 0, and neither Read nor Set
    // sends anything.
    ASSERT_TRUE(core::DeleteStation(station2));
    messages.clear();
    pick(station2);
    EXPECT_EQ(dialog->TextDeviceId->text(), QStringLiteral("0"));
    dialog->Command1->click();
    dialog->SetChargeCurr->setText(QStringLiteral("10"));
    dialog->Command2->click();
    EXPECT_TRUE(com7.collectFor(300).empty()) << "nothing goes to device ID 0";
}

TEST_F(ControlParameterTest, RestoreCopiesTheReferenceColumn)
{
    // The read sets four registers away from the reference values, so each check below shows a
    // value Command3 replaced, with no frame sent.
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10),
                              ParameterReply({{0xE006, 150}, {0xE003, 0x3000}, {0xE012, 60}, {0xE014, 5}})));
    dialog->Command3->click();
    EXPECT_EQ(dialog->Combo2->currentText(), QStringLiteral("Sealed"));
    EXPECT_EQ(dialog->Combo3->currentText(), QStringLiteral("Volt.Comp."));
    EXPECT_EQ(dialog->Combo4->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(dialog->SetBoostTime->text(), QStringLiteral("120"));
    EXPECT_EQ(dialog->SetTempComp->text(), QStringLiteral("-3"));
    EXPECT_EQ(dialog->SetDischargeLimitVolt->text(), QStringLiteral("10.60"));
    EXPECT_EQ(dialog->SetChargeCurr->text(), QStringLiteral("20.00")) << "the rated charge current";
    EXPECT_EQ(dialog->TextLimit->text(), QStringLiteral("15.00")) << "the charge limit is not restored";
    EXPECT_TRUE(com7.collectFor(200).empty()) << "restoring sends nothing";

    // After ClearAll no rated information is kept, so the charge current has nothing to copy.
    dialog->ClearAll();
    dialog->Command3->click();
    EXPECT_TRUE(dialog->SetChargeCurr->text().isEmpty()) << "no rated information, no charge current";
}

TEST_F(ControlParameterTest, LithiumWithAutomaticVoltageBlinks)
{
    const QColor red(255, 0, 0);
    // The system-voltage list's active button-text colour, which the blink switches to red and
    // back.
    const auto textColour = [this] { return dialog->Combo4->palette().color(QPalette::Active, QPalette::ButtonText); };
    dialog->Combo2->setCurrentText(QStringLiteral("LI"));
    dialog->Combo4->setCurrentText(QStringLiteral("Auto"));
    ASSERT_TRUE(waitUntil([&] { return textColour() == red; }, 2000));
    ASSERT_TRUE(waitUntil([&] { return textColour() != red; }, 2000)) << "and back each tick";
    dialog->Combo4->setCurrentText(QStringLiteral("24V"));
    // Leaving Auto stops the blink at phase 0 with the application's own text colour.
    EXPECT_TRUE(waitUntil([&] {
        return dialog->BlinkPhase == 0 && textColour() == QApplication::palette().color(QPalette::ButtonText);
    }, 2000));
    // A further 300 ms shows that no late tick turns it red again.
    spin(300);
    EXPECT_NE(textColour(), red);
}

TEST_F(ControlParameterTest, LockedBoxesArePaintedGrey)
{
    // A box's Base colour is its background; a locked box takes the application's Button colour.
    const auto background = [](QWidget *w) { return w->palette().color(QPalette::Active, QPalette::Base); };
    dialog->SetBoostTime->setEnabled(false);
    EXPECT_TRUE(waitUntil([&] { return background(dialog->SetBoostTime) == QApplication::palette().color(QPalette::Button); }, 1000));
    dialog->SetBoostTime->setEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return background(dialog->SetBoostTime) == QApplication::palette().color(QPalette::Base); }, 1000));
}

// The painter and the blink only draw: a hidden dialog runs neither, and shows the
// current colours as soon as it is shown again.
TEST_F(ControlParameterTest, AHiddenDialogsDrawingTimersWaitAndTheShownDialogIsPaintedAtOnce)
{
    const auto background = [](QWidget *w) { return w->palette().color(QPalette::Active, QPalette::Base); };
    const QColor grey = QApplication::palette().color(QPalette::Button);
    dialog->hide();
    // Hidden, both timers stay enabled but do not count.
    for (platform::WinTimer *timer : {dialog->Timer1, dialog->Timer2}) {
        EXPECT_FALSE(timer->isCounting());
        EXPECT_TRUE(timer->isEnabled());
    }
    dialog->SetBoostTime->setEnabled(false);
    dialog->Combo2->setCurrentText(QStringLiteral("LI"));
    dialog->Combo4->setCurrentText(QStringLiteral("Auto"));
    // Taken before the wait, to show that no tick ran while hidden.
    const int phase = dialog->BlinkPhase;
    spin(500);
    EXPECT_NE(background(dialog->SetBoostTime), grey) << "not painted while hidden";
    EXPECT_EQ(dialog->BlinkPhase, phase) << "no blink while hidden";

    dialog->show();
    // Checked right after show, without running the event loop.
    EXPECT_EQ(background(dialog->SetBoostTime), grey) << "painted at once";
    EXPECT_NE(dialog->BlinkPhase, phase) << "the blink goes on at once";
    for (platform::WinTimer *timer : {dialog->Timer1, dialog->Timer2})
        EXPECT_TRUE(timer->isCounting());
}

}  // namespace
}  // namespace lumaro::test

namespace lumaro::test {
namespace {

// Every label and every filled box shows its whole text at the dialog's own size.
// With LUMARO_SHOT_DIR set, the filled dialog is saved there as a picture.
TEST_F(ControlParameterTest, FilledDialogShowsEveryTextWhole)
{
    // Rated 96 gives the longest voltage text, 12/24/36/48/60/96(V), and a load current of 0 gives
    // the no-load text.
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(96, 20, 0), ParameterReply()));
    dialog->adjustSize();
    // Sizes are checked only once the window is exposed and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    for (const QLineEdit *box : dialog->findChildren<QLineEdit *>()) {
        if (!box->isVisible() || box->text().isEmpty())
            continue;
        // Width left for text: contents width less both text margins and a further 4 pixels.
        const int room = box->contentsRect().width() - box->textMargins().left() - box->textMargins().right() - 4;
        EXPECT_GE(room, box->fontMetrics().horizontalAdvance(box->text())) << box->text().toStdString();
    }
    for (const QComboBox *list : dialog->findChildren<QComboBox *>())
        EXPECT_GE(list->width(), list->minimumSizeHint().width()) << list->currentText().toStdString();
    // An unset or empty variable skips both pictures.
    const QByteArray folder = qgetenv("LUMARO_SHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/control-parameter.png")));
    }
    // A lithium battery with the automatic system voltage: most boxes locked, the
    // system voltage blinking red.
    dialog->Combo2->setCurrentText(QStringLiteral("LI"));
    // The red text shows the blink has started, so the locked layout is in place before the boxes
    // are checked again.
    ASSERT_TRUE(waitUntil([this] {
        return dialog->Combo4->palette().color(QPalette::Active, QPalette::ButtonText) == QColor(255, 0, 0);
    }, 3000));
    for (const QLineEdit *box : dialog->findChildren<QLineEdit *>()) {
        if (!box->isVisible() || box->text().isEmpty())
            continue;
        const int room = box->contentsRect().width() - box->textMargins().left() - box->textMargins().right() - 4;
        EXPECT_GE(room, box->fontMetrics().horizontalAdvance(box->text())) << box->text().toStdString();
    }
    if (!folder.isEmpty()) {
        EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/control-parameter-li.png")));
    }
}

}  // namespace
}  // namespace lumaro::test
