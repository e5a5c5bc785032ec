/*
 * End-to-end tests of the control-parameter dialog inside the whole program, run against a
 * simulated bus. The rig starts the simulator and the main window, and discovery fills the station
 * list. Each test picks a station, reads, edits, imports or exports, presses Set, and then
 * compares the simulator's registers with what it held before. pollerBrings checks that the
 * maintenance logger's polling keeps working around the dialog's own bus traffic. Registers are
 * compared word by word, so any register written by mistake shows up.
 */
#include "app/core/FrmMDI.h"
#include "app/core/Settings.h"
#include "app/core/Windows.h"
#include "app/device/FrmControlParameter.h"
#include "app/device/ParameterSettingsFile.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace lumaro::test {
namespace {

using device::FrmControlParameter;

// The program against one simulated bus with two stations whose clock stands still,
// polling every second, and the parameter dialog as the main window opens it.
class ControlParameterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bus 1 holds devices 1 and 2; both stations use port COM1 at 9600 baud, with addresses 1
        // and 2.
        bus = rig.addBus(1, {1, 2}, {"--speed", "0"});
        ASSERT_TRUE(bus);
        rig.setPorts({"COM1,9600"});
        rig.addStation(station1, "COM1,9600", "1");
        rig.addStation(station2, "COM1,9600", "2");
        core::PutIniString(QStringLiteral("Maintenance Record"), QStringLiteral("Read Interval"), QStringLiteral("1"));
        rig.openMainWindow();
        dialog = core::Windows::get<FrmControlParameter>();
        ASSERT_TRUE(dialog);
        // Discovery fills the station list with the stations that answer.
        ASSERT_TRUE(waitUntil([this] { return dialog->Combo1->count() == 2; }, 15000));
        // ClearAll empties whatever the opening put in the boxes, so every test starts from empty
        // boxes.
        dialog->ClearAll();
        dialog->show();
    }

    void pick(const QString &station)
    {
        // A station name missing from the list gives index -1.
        const int index = dialog->Combo1->findText(station);
        dialog->Combo1->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, the signal of a choice made by the operator;
        // emitting it by hand makes the dialog react as if the station had been picked, which
        // starts its read.
        emit dialog->Combo1->activated(index);
    }

    // The 33 parameter registers of a device as the simulator holds them.
    QStringList registers(int device)
    {
        // The simulator answers with 34 words; dropping the first leaves the 33 registers from
        // 0xE001 in order, so index r - 0xE001 holds register r.
        QStringList words = bus->command(QStringLiteral("get %1 E001 33").arg(device)).split(u' ');
        EXPECT_EQ(words.size(), 34) << words.join(u' ').toStdString();
        words.removeFirst();
        return words;
    }

    // Holds the operating days of device 1 at a mark and waits until the poller has
    // brought a live block with that mark into the logger's slot of the station's row.
    bool pollerBrings(int mark)
    {
        // Register 0115 of device 1 holds the mark; a matching row holds a 73-byte block from
        // device 1 whose bytes 45 and 46 carry the mark, high byte first.
        if (bus->command(QStringLiteral("set 1 0115 %1").arg(mark)) != "ok")
            return false;
        auto *logger = core::Windows::get<history::FrmMaintenanceRecord>();
        return waitUntil(
            [&] {
                for (int row = 1; row < logger->VSFlexGrid1->rows(); ++row) {
                    const auto block = logger->VSFlexGrid1->cellData(row, 0).value<core::Bytes>();
                    if (block.size() == 73 && block[0] == 1 && block[45] * 256 + block[46] == mark)
                        return true;
                }
                return false;
            },
            12000);
    }

    ProgramRig rig;
    ctrlsim::SimulatorProcess *bus = nullptr;
    FrmControlParameter *dialog = nullptr;
    const QString station1 = QString::fromUtf8("一号站");
    const QString station2 = QString::fromUtf8("二号站");
};

TEST_F(ControlParameterEndToEnd, ChosenStationFillsAndSetWritesExactlyTheEditedRegisters)
{
    // Shows the poller was running before the dialog used the bus, so the check at the end proves
    // the dialog did not stop it.
    ASSERT_TRUE(pollerBrings(101)) << "the poller polls before";
    const QStringList before = registers(1);

    pick(station1);
    // ReadDone becomes true without Read being pressed, because picking the station starts the
    // read.
    ASSERT_TRUE(waitUntil([this] { return dialog->ReadDone; }, 5000)) << "filled without Read";
    EXPECT_EQ(dialog->SetCapacity->text(), QStringLiteral("200"));
    EXPECT_EQ(dialog->SetBoostVolt->text(), QStringLiteral("14.40"));
    EXPECT_EQ(dialog->Combo2->currentText(), QStringLiteral("Sealed"));
    EXPECT_FALSE(dialog->TextRatedChargeCurr->text().isEmpty());
    // The charge-current box is filled from the rated charge current that was read.
    EXPECT_EQ(dialog->SetChargeCurr->text(), dialog->TextRatedChargeCurr->text());

    dialog->SetCapacity->setText(QStringLiteral("300"));
    // 14.55 V lands in 0xE008 as 146, in tenths of a volt.
    dialog->SetBoostVolt->setText(QStringLiteral("14.55"));
    dialog->Command2->click();
    ASSERT_TRUE(waitUntil([this] { return !rig.messages().texts().isEmpty(); }, 5000));
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("参数设置成功")});

    // Every other register must still hold what it held before, so Set writes only the values that
    // were edited.
    QStringList expected = before;
    expected[0xE002 - 0xE001] = QStringLiteral("300");
    expected[0xE008 - 0xE001] = QStringLiteral("146");
    EXPECT_EQ(registers(1), expected) << "only the two edited registers differ";
    EXPECT_TRUE(pollerBrings(102)) << "the poller polls after";
}

TEST_F(ControlParameterEndToEnd, SetAfterAChangeOfStationSendsNothing)
{
    pick(station1);
    ASSERT_TRUE(waitUntil([this] { return dialog->ReadDone; }, 5000));
    const QStringList before1 = registers(1);
    const QStringList before2 = registers(2);

    // Station 2 answers too late for the dialog: its block never arrives.
    ASSERT_EQ(bus->command(QStringLiteral("fault 2:slow:3000")), "ok");
    // With station 2 slowed, no read of it completes before Set is pressed.
    pick(station2);
    // Restore and the edits give Set something to send, yet Set is refused, because no read of the
    // chosen station has finished.
    dialog->Command3->click();
    dialog->SetChargeCurr->setText(QStringLiteral("10.00"));
    dialog->TextLimit->setText(QStringLiteral("15.50"));
    dialog->SetCapacity->setText(QStringLiteral("400"));
    dialog->Command2->click();
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("请先读数据")});
    // Waits past the slow reply, so any late write would already have reached the simulator before
    // the registers are compared.
    spin(1500);
    EXPECT_EQ(registers(1), before1);
    EXPECT_EQ(registers(2), before2);
    // Removes the slow fault from device 2 before the final poller check.
    ASSERT_EQ(bus->command(QStringLiteral("clear 2")), "ok");
    EXPECT_TRUE(pollerBrings(103)) << "the poller still polls";
}

TEST_F(ControlParameterEndToEnd, OpenedAgainReadThenSetWritesTheStationRead)
{
    pick(station2);
    ASSERT_TRUE(waitUntil([this] { return dialog->ReadDone; }, 5000));
    // Hides the dialog after a read of station 2; opening it again must clear the boxes but keep
    // the chosen station.
    dialog->hide();
    const QStringList before = registers(2);
    const QStringList other = registers(1);

    // Opened again from the menu: the boxes are empty, the station stays chosen.
    bool ran = false;
    // The callback runs inside the modal loop that trigger starts, so the read and the Set both
    // happen while the dialog is modal; reject ends that loop, which lets trigger return.
    onNextModal([&](QWidget *modal) {
        ran = true;
        ASSERT_EQ(modal, dialog);
        EXPECT_EQ(dialog->Combo1->currentText(), station2);
        EXPECT_TRUE(dialog->SetCapacity->text().isEmpty());
        dialog->Command1->click();
        EXPECT_TRUE(waitUntil([this] { return dialog->SetCapacity->text() == QLatin1String("200"); }, 5000));
        dialog->SetCapacity->setText(QStringLiteral("350"));
        dialog->Command2->click();
        EXPECT_TRUE(waitUntil([this] { return !rig.messages().texts().isEmpty(); }, 5000));
        dialog->reject();
    });
    rig.mainWindow()->ControlParameter->trigger();
    // ran proves the callback ran at all, because a failed assertion inside it only ends the
    // callback.
    ASSERT_TRUE(ran);
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("参数设置成功")});
    QStringList expected = before;
    expected[0xE002 - 0xE001] = QStringLiteral("350");
    EXPECT_EQ(registers(2), expected);
    // Station 1's registers are unchanged, so the Set went to station 2 only.
    EXPECT_EQ(registers(1), other);
}

// A settings file with values out of range: what reaches the controller is what the
// boxes' rules let through, and the values in range arrive as they are.
TEST_F(ControlParameterEndToEnd, AnImportedFileWritesOnlyValuesInRange)
{
    pick(station1);
    ASSERT_TRUE(waitUntil([this] { return dialog->ReadDone; }, 5000));
    const QStringList before = registers(1);
    const QString rated = dialog->TextRatedChargeCurr->text();
    ASSERT_FALSE(rated.isEmpty());

    using F = device::ParameterField;
    // The file is built from the dialog's current texts with nine fields replaced, so every other
    // field keeps the value just read.
    device::ParameterTexts texts = dialog->currentTexts();
    const std::pair<F, const char *> written[] = {
        {F::OverVolt, "99"},         {F::ChargeCurrent, "99"},    {F::Capacity, "0"},
        {F::OverDischargeDelay, "0"}, {F::BoostTime, "0"},        {F::TempComp, "-9"},
        {F::FloatVolt, "13.9"},      {F::EqualizeInterval, "45"}, {F::DischargeLimitSoc, "95"},
    };
    for (const auto &[field, text] : written)
        device::textOf(texts, field) = QString::fromLatin1(text);
    const QString file = rig.home() + QStringLiteral("/limits.txt");
    ASSERT_TRUE(device::WriteParameterSettings(file, texts, QDateTime::currentDateTime()));
    // Replaces the file dialog with a lambda that returns the path, so the import needs no
    // operator.
    dialog->CommonDialog1 = [&](FrmControlParameter::FileDialogKind, const QString &) { return file; };
    dialog->Command5->click();
    ASSERT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("导入数据成功")});
    rig.messages().clear();
    dialog->Command2->click();
    ASSERT_TRUE(waitUntil([this] { return !rig.messages().texts().isEmpty(); }, 5000));
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("参数设置成功")});

    QStringList expected = before;
    const auto put = [&](int reg, int value) { expected[reg - 0xE001] = QString::number(value); };
    // A rated current of 20.00 A, for example, gives qRound(2000.0) = 2000, since the register
    // holds hundredths of an ampere.
    put(0xE001, qRound(rated.toDouble() * 100));  // at most the rated charge current
    put(0xE002, 100);                              // capacity from 100 Ah
    put(0xE005, 170);                              // over-voltage up to 17 V
    put(0xE009, 139);                              // in range, as imported
    // The SOC shares 0xE00F with another value in the high byte, which Set keeps as it was read.
    put(0xE00F, (before[0xE00F - 0xE001].toInt() & 0xFF00) | 80);  // discharge-limit SOC up to 80 %
    put(0xE010, 1);                                // over-discharge delay from 1 s
    put(0xE012, 10);                               // boost time from 10 min
    put(0xE013, 45);                               // in range, as imported
    // The box shows -5, but the register holds the magnitude 5.
    put(0xE014, 5);                                // temperature compensation down to -5
    EXPECT_EQ(registers(1), expected);
}

// A lithium controller whose values are its own, not the type's presets: read, export,
// import and Set give it back exactly what it held.
TEST_F(ControlParameterEndToEnd, ALithiumControllerExportedAndImportedIsWrittenBackUnchanged)
{
    // Keeps the low byte of 0xE003, so that only the high byte is set to 0x18.
    const int low = registers(1)[0xE003 - 0xE001].toInt() & 0xFF;
    const std::pair<const char *, int> lithium[] = {
        {"E003", 0x1800 | low}, {"E004", 4},   {"E005", 160}, {"E006", 150}, {"E007", 142}, {"E008", 146},
        {"E009", 138},          {"E00A", 130}, {"E00C", 119}, {"E00D", 115}, {"E00E", 108}, {"E011", 90},
    };
    for (const auto &[reg, value] : lithium)
        ASSERT_EQ(bus->command(QStringLiteral("set 1 %1 %2").arg(QLatin1String(reg)).arg(value)), "ok") << reg;
    const QStringList before = registers(1);

    pick(station1);
    ASSERT_TRUE(waitUntil([this] { return dialog->ReadDone; }, 5000));
    // The read takes the controller's values, not LI's presets: float shows 13.80 from 138 rather
    // than 14.40, and the charge limit shows 15.00 from 150.
    ASSERT_EQ(dialog->Combo2->currentText(), QStringLiteral("LI"));
    ASSERT_EQ(dialog->SetFloatVolt->text(), QStringLiteral("13.80"));
    ASSERT_EQ(dialog->TextLimit->text(), QStringLiteral("15.00"));
    const device::ParameterTexts read = dialog->currentTexts();

    // Export is given a name with no suffix while import reads lithium.txt, so the export is
    // expected to add .txt itself.
    const QString file = rig.home() + QStringLiteral("/lithium");
    dialog->CommonDialog1 = [&](FrmControlParameter::FileDialogKind, const QString &) { return file; };
    dialog->Command4->click();
    ASSERT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("导出数据成功")});
    // Overwrites four boxes so the import has to restore them before the texts can equal the read.
    for (QLineEdit *box : {dialog->SetOverVolt, dialog->SetEqualizeVolt, dialog->SetFloatVolt, dialog->SetLowVoltAlarm})
        box->setText(QStringLiteral("12.00"));
    rig.messages().clear();
    dialog->CommonDialog1 = [&](FrmControlParameter::FileDialogKind, const QString &) { return file + QStringLiteral(".txt"); };
    dialog->Command5->click();
    ASSERT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("导入数据成功")});
    EXPECT_EQ(dialog->currentTexts(), read);

    rig.messages().clear();
    dialog->Command2->click();
    ASSERT_TRUE(waitUntil([this] { return !rig.messages().texts().isEmpty(); }, 5000));
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("参数设置成功")});
    // Set writes back every register exactly as it stood after the simulator was primed.
    EXPECT_EQ(registers(1), before);
}

// The dialog's deadline leaves a reply that began before it to be read whole.
TEST_F(ControlParameterEndToEnd, RepliesBegunBeforeTheDeadlineAreTaken)
{
    // Both the rated reply and the block reply arrive 450 ms late, yet the dialog must still
    // complete the read and then the Set.
    ASSERT_EQ(bus->command(QStringLiteral("fault 1:slow:450")), "ok");
    pick(station1);
    EXPECT_TRUE(waitUntil([this] { return dialog->ReadDone; }, 5000)) << "rated values and block, each 450 ms late";
    EXPECT_FALSE(dialog->TextRatedChargeCurr->text().isEmpty());
    dialog->Command2->click();
    EXPECT_TRUE(waitUntil([this] { return !rig.messages().texts().isEmpty(); }, 5000));
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("参数设置成功")});
    ASSERT_EQ(bus->command(QStringLiteral("clear 1")), "ok");
}

TEST_F(ControlParameterEndToEnd, LithiumWithItsCoupledValuesReachesTheController)
{
    pick(station1);
    ASSERT_TRUE(waitUntil([this] { return dialog->ReadDone; }, 5000));
    const QStringList before = registers(1);
    // Activation is needed so that the focus moves below really happen.
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));

    dialog->Combo2->setCurrentText(QStringLiteral("LI"));
    // Moving the focus away from the boost box runs its rule and the lithium boost coupling. The
    // over-discharge box keeps the focus until Set's click runs its rule, which sets the alarm and
    // the discharge limit.
    dialog->SetBoostVolt->setFocus(Qt::TabFocusReason);
    dialog->SetBoostVolt->setText(QStringLiteral("14.2"));
    dialog->SetOverDischargeVolt->setFocus(Qt::TabFocusReason);
    dialog->Combo4->setCurrentText(QStringLiteral("24V"));
    dialog->Command2->click();
    ASSERT_TRUE(waitUntil([this] { return !rig.messages().texts().isEmpty(); }, 5000));
    EXPECT_EQ(rig.messages().texts(), QStringList{QString::fromUtf8("参数设置成功")});

    QStringList expected = before;
    const auto put = [&](int reg, int value) { expected[reg - 0xE001] = QString::number(value); };
    put(0xE003, 0x1800 | (before[2].toInt() & 0xFF));  // 24 V; the low byte as read
    put(0xE004, 4);                                     // LI
    put(0xE005, 162);                                   // boost + 2.0
    put(0xE006, 142);                                   // charge limit = boost
    put(0xE007, 142);                                   // equalize = boost
    put(0xE008, 142);
    put(0xE009, 142);                                   // float = boost
    put(0xE00A, 130);                                   // boost return = float - 1.2
    put(0xE00C, 121);                                   // low-voltage alarm = over-discharge + 1.0
    put(0xE00E, 106);                                   // discharge limit = over-discharge - 0.5
    put(0xE011, 0);                                     // no equalizing for lithium
    put(0xE013, 0);
    put(0xE014, 0);
    EXPECT_EQ(registers(1), expected);
}

}  // namespace
}  // namespace lumaro::test
