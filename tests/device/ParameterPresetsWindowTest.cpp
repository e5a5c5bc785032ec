/*
 * Widget-level tests of the parameter dialog's battery-type presets, per-box leave rules and
 * lithium couplings, run through the real widgets of the fixture's dialog. Each test picks a type
 * in Combo2, types into boxes and moves the focus or clicks buttons, then checks texts and enabled
 * states. Some tests also run a read through chooseAndRead with canned replies from
 * ParameterReplies, or capture the frame Set sends. SetUp makes the dialog the active window
 * first, because the leave rules only run on real focus moves.
 */
#include "tests/device/ControlParameterFixture.h"
#include "tests/device/ParameterReplies.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace lumaro::test {
namespace {

using device::FrmControlParameter;
using device::ParameterField;
using F = ParameterField;

// Reads the literal as UTF-8, so expectations holding non-ASCII text compare correctly as QString.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The rows of the battery-type table; each expected cell is the text and a lock letter
// (L locked, O open, U unchanged).
constexpr F kPresetRows[] = {
    F::ChargeMode,         F::Capacity,         F::TempComp,          F::OverVolt,
    F::EqualizeVolt,       F::BoostVolt,        F::FloatVolt,         F::BoostReturnVolt,
    F::FullSoc,            F::SystemVoltage,    F::BoostTime,         F::EqualizeTime,
    F::EqualizeInterval,   F::OverDischargeDelay, F::DischargeLimitVolt, F::OverDischargeReturnVolt,
    F::LowVoltAlarm,       F::OverDischargeVolt, F::DischargeLimitSoc, F::ChargeLimitVolt};

// One column of the preset table: a type name as shown in Combo2 and one cell per entry of
// kPresetRows, in the same order, so cells[i] belongs to kPresetRows[i].
struct PresetColumn {
    const char *type;
    const char *cells[20];
};

// The cell "14.20L", for example, expects the text 14.20 and a disabled control, while "AutoO"
// expects Auto and an enabled one.
const PresetColumn kColumns[] = {
    {"Gel", {"Volt.Comp.L", "200O", "-3O", "16.00L", "14.20L", "14.20L", "13.80L", "13.20L", "100L", "AutoO",
             "120L", "0L", "0L", "5L", "10.60L", "12.60L", "12.00L", "11.10L", "30L", "15.50L"}},
    {"Flooded", {"Volt.Comp.L", "200O", "-3O", "16.00L", "14.80L", "14.60L", "13.80L", "13.20L", "100L", "AutoO",
                 "120L", "120L", "30L", "5L", "10.60L", "12.60L", "12.00L", "11.10L", "30L", "15.50L"}},
    {"Sealed", {"Volt.Comp.L", "200O", "-3O", "16.00L", "14.60L", "14.40L", "13.80L", "13.20L", "100L", "AutoO",
                "120L", "120L", "30L", "5L", "10.60L", "12.60L", "12.00L", "11.10L", "30L", "15.50L"}},
    {"LI", {"Volt.Comp.L", "200U", "0L", "16.40L", "14.40L", "14.40O", "14.40L", "13.20L", "100L", "AutoO",
            "120L", "0L", "0L", "5L", "10.60L", "12.60O", "12.10L", "11.10O", "30L", "15.50L"}},
    {"User", {"Volt.Comp.L", "200O", "-3O", "16.00O", "14.60O", "14.40O", "13.80O", "13.20O", "100L", "AutoO",
              "120O", "120O", "30O", "5O", "10.60O", "12.60O", "12.00O", "11.10O", "30L", "15.50O"}},
};

class ParameterRulesWindow : public ControlParameterTest {
protected:
    void SetUp() override
    {
        ControlParameterTest::SetUp();
        // Focus changes only reach widgets of the active window, and typeAndLeave depends on a
        // focus-out to run a box's rule, so the test waits until the dialog is really active.
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    // Returns the line edit for the field, or the combo box when the field has none; control and
    // text both rely on box returning null for list fields.
    QWidget *control(F field) const
    {
        if (QLineEdit *box = dialog->box(field))
            return box;
        return dialog->list(field);
    }

    QString text(F field) const
    {
        if (QLineEdit *box = dialog->box(field))
            return box->text();
        return dialog->list(field)->currentText();
    }

    // Types into a box and moves the focus on to another box, as the operator does.
    void typeAndLeave(F field, const QString &typed)
    {
        QLineEdit *box = dialog->box(field);
        // Enables both boxes first, because a preset may have locked them and a disabled widget
        // cannot take the focus.
        box->setEnabled(true);
        box->setFocus(Qt::TabFocusReason);
        box->setText(typed);
        // The focus moves to the capacity box, or to the over-discharge delay when capacity itself
        // was typed into, so the edited box always loses the focus with a tab reason, and that is
        // what runs its rule.
        QLineEdit *next = field == F::Capacity ? dialog->SetOverDischargeDelay : dialog->SetCapacity;
        next->setEnabled(true);
        next->setFocus(Qt::TabFocusReason);
    }
};

TEST_F(ParameterRulesWindow, EachBatteryTypeSetsItsColumn)
{
    for (const PresetColumn &column : kColumns) {
        // ClearAll gives every column the same starting point.
        dialog->ClearAll();
        // The capacity is left as it is by "LI": lock it beforehand to see that.
        dialog->SetCapacity->setEnabled(false);
        // Choosing the type applies its presets at once; no focus move or button is needed.
        dialog->Combo2->setCurrentText(u(column.type));
        for (std::size_t row = 0; row < std::size(kPresetRows); ++row) {
            const QString cell = u(column.cells[row]);
            // A cell such as "12.60O" splits into the text "12.60" and the lock 'O'.
            const QString expectedText = cell.chopped(1);
            const QChar lock = cell.back();
            QWidget *widget = control(kPresetRows[row]);
            EXPECT_EQ(text(kPresetRows[row]), expectedText) << column.type << " row " << row;
            const bool enabledExpected = lock == u'O';
            // A 'U' cell, here only the LI capacity, must still be disabled as it was set at the
            // top of the loop, which shows that LI left the box alone.
            if (lock != u'U')
                EXPECT_EQ(widget->isEnabled(), enabledExpected) << column.type << " row " << row;
            else
                EXPECT_FALSE(widget->isEnabled()) << column.type << " row " << row << " left as it was";
        }
        EXPECT_TRUE(dialog->SetChargeCurr->isEnabled()) << "no type locks the charge current";
        // Reopens capacity so the box is not left disabled once the loop ends.
        dialog->SetCapacity->setEnabled(true);
    }
}

TEST_F(ParameterRulesWindow, UserAfterGelOpensTheBoxesAndReadInSocModeOpensBothSocBoxes)
{
    dialog->Combo2->setCurrentText(u("Gel"));
    // Going from Gel to User writes User's own values (120 and 30, where Gel has 0 and 0) and
    // unlocks what Gel locked, while the full-SOC box stays locked as in User's column.
    dialog->Combo2->setCurrentText(u("User"));
    EXPECT_EQ(dialog->SetEqualizeTime->text(), u("120"));
    EXPECT_EQ(dialog->SetEqualizeInterval->text(), u("30"));
    for (QWidget *box : {static_cast<QWidget *>(dialog->SetEqualizeVolt), static_cast<QWidget *>(dialog->SetBoostTime),
                         static_cast<QWidget *>(dialog->TextLimit), static_cast<QWidget *>(dialog->SetOverVolt)})
        EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(dialog->Combo3->isEnabled());
    EXPECT_FALSE(dialog->SetFullSoc->isEnabled());

    // A read sets the type (its locks stay), then the charge mode, then the values.
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10),
                              ParameterReply({{0xE004, 3}, {0xE021, 0x0400}, {0xE007, 150}, {0xE014, 0}})));
    // The reply's 0xE004 value of 3 is expected to select Gel, which locks the equalize box again,
    // yet the box keeps the 150 read from 0xE007, shown as 15.00 rather than Gel's 14.20.
    EXPECT_EQ(dialog->Combo2->currentText(), u("Gel"));
    EXPECT_FALSE(dialog->SetEqualizeVolt->isEnabled());
    EXPECT_EQ(dialog->SetEqualizeVolt->text(), u("15.00")) << "the read value over the preset";
    // Both SOC boxes are expected to be open after this read, although Gel's column locks the
    // full-SOC box.
    EXPECT_TRUE(dialog->SetFullSoc->isEnabled() && dialog->SetDischargeLimitSoc->isEnabled());
    EXPECT_EQ(dialog->SetTempComp->text(), u("0")) << "a stored 0 shows 0 after the box's own rule";
}

TEST_F(ParameterRulesWindow, TemperatureCompensationFromAReadAndBackToTheController)
{
    // Each pair is the stored magnitude and the text shown: the box shows the value negated, and 7
    // is clamped to -5, so Set writes back 5, not 7.
    const std::pair<int, const char *> cases[] = {{3, "-3"}, {0, "0"}, {7, "-5"}};
    for (const auto &[stored, shown] : cases) {
        ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10), ParameterReply({{0xE014, stored}})));
        EXPECT_EQ(dialog->SetTempComp->text(), u(shown));
        // The 75-byte frame is 7 header bytes, 33 two-byte registers and a 2-byte CRC; 0xE014 is
        // register 19 counted from 0xE001, so its high byte sits at 7 + 2 * 19 = 45.
        const core::Bytes frame = pressSet(true);
        ASSERT_EQ(frame.size(), 75u);
        EXPECT_EQ(frame[45] * 256 + frame[46], stored == 7 ? 5 : stored);
        // Answers the write with an echo of address 1, function 0x10, start 0xE001 and count 0x21
        // (33), plus its CRC, so the dialog completes the Set and shows a message; clearing that
        // message keeps the next case's wait meaningful.
        ASSERT_TRUE(com7.write(*core::AppendCrc(core::Bytes{1, 0x10, 0xE0, 0x01, 0x00, 0x21})));
        ASSERT_TRUE(waitUntil([this] { return !messages.texts().isEmpty(); }, 2000));
        messages.clear();
    }
}

TEST_F(ParameterRulesWindow, LeavingABoxRunsItsRule)
{
    struct Case {
        F field;
        const char *type, *rated, *typed, *shown;
    };
    const Case cases[] = {
        {F::FloatVolt, "Sealed", "", "", "7.00"},        {F::FloatVolt, "Sealed", "", "20", "17.00"},
        {F::FloatVolt, "Sealed", "", "abc", "7.00"},     {F::FloatVolt, "Sealed", "", "12abc", "12abc"},
        {F::OverVolt, "Sealed", "", "7", "7.00"},        {F::OverVolt, "Sealed", "", "17", "17.00"},
        {F::Capacity, "Sealed", "", "50", "100"},        {F::Capacity, "Sealed", "", "5000", "3000"},
        {F::BoostTime, "Sealed", "", "12.5", "12.5"},    {F::BoostTime, "Sealed", "", "abc", "10"},
        {F::EqualizeTime, "Sealed", "", "abc", "abc"},   {F::EqualizeTime, "Gel", "", "30", "120"},
        {F::EqualizeVolt, "Gel", "", "14", "15.20"},     {F::TempComp, "Sealed", "", "-0", "0"},
        {F::ChargeCurrent, "Sealed", "20.00", "25", "20.00"}, {F::ChargeCurrent, "Sealed", "20.00", "12.5", "12.50"},
        {F::ChargeCurrent, "Sealed", "20.00", "-1", "-1.00"}, {F::ChargeCurrent, "Sealed", "", "5", ""},
        {F::FullSoc, "Flooded", "", "50", "100"},        {F::FullSoc, "User", "", "150", "100"},
        {F::FullSoc, "User", "", "-5", "0"},
    };
    // The type is chosen first because some limits depend on it (Gel forces its equalize values),
    // and the rated charge current bounds the charge-current box.
    for (const Case &c : cases) {
        dialog->Combo2->setCurrentText(u(c.type));
        dialog->TextRatedChargeCurr->setText(u(c.rated));
        typeAndLeave(c.field, u(c.typed));
        // For example, a Sealed float voltage of "20" leaves as "17.00", the top of its range,
        // while "12abc" stays as typed.
        EXPECT_EQ(dialog->box(c.field)->text(), u(c.shown)) << c.type << " '" << c.typed << "'";
    }
    // Typing into the temperature compensation is ruled at once.
    for (const auto &[typed, shown] : {std::pair{"3", "-3"}, std::pair{"-7", "-5"}, std::pair{"", ""}}) {
        // setText alone runs the temperature rule, with no focus move: "3" becomes "-3" and "-7"
        // is clamped to "-5".
        dialog->SetTempComp->setText(u(typed));
        EXPECT_EQ(dialog->SetTempComp->text(), u(shown)) << typed;
    }
}

TEST_F(ParameterRulesWindow, LithiumCouplingsFollowTheBoostAndOverDischargeBoxes)
{
    dialog->Combo2->setCurrentText(u("LI"));
    EXPECT_EQ(dialog->SetOverVolt->text(), u("16.40"));
    // Leaving the boost box at 14.4 copies 14.40 to the equalize, float and charge-limit boxes,
    // puts boost + 2.00 = 16.40 in over-voltage and float - 1.20 = 13.20 in boost return.
    typeAndLeave(F::BoostVolt, u("14.4"));
    const std::pair<QLineEdit *, const char *> boost[] = {{dialog->SetEqualizeVolt, "14.40"}, {dialog->SetFloatVolt, "14.40"},
                                                          {dialog->SetOverVolt, "16.40"},     {dialog->TextLimit, "14.40"},
                                                          {dialog->SetBoostReturnVolt, "13.20"}};
    for (const auto &[box, text] : boost)
        EXPECT_EQ(box->text(), u(text)) << text;
    // With a boost of 8.5, the boost return is expected to equal the boost value.
    typeAndLeave(F::BoostVolt, u("8.5"));
    EXPECT_EQ(dialog->SetBoostReturnVolt->text(), u("8.50"));

    struct OverDischarge {
        const char *typed, *limitBefore, *limit, *alarm;
    };
    for (const OverDischarge &c : {OverDischarge{"11.1", "10.60", "10.60", "12.10"}, OverDischarge{"7", "10.60", "6.50", "8.00"},
                                   OverDischarge{"11.1", "8.00", "11.10", "12.10"}}) {
        // Each case sets the discharge limit first, because the coupling reads it. With 11.1
        // typed, a limit of 10.60 stays; with 7 it becomes 6.50; and a limit of 8.00 becomes
        // 11.10. The alarm is over-discharge + 1.00 in every case.
        dialog->SetDischargeLimitVolt->setText(u(c.limitBefore));
        typeAndLeave(F::OverDischargeVolt, u(c.typed));
        EXPECT_EQ(dialog->SetDischargeLimitVolt->text(), u(c.limit)) << c.typed << " / " << c.limitBefore;
        EXPECT_EQ(dialog->SetLowVoltAlarm->text(), u(c.alarm)) << c.typed;
    }

    // Another type couples nothing.
    dialog->Combo2->setCurrentText(u("Sealed"));
    // After Sealed is chosen, the same edits leave the float, over-voltage and alarm boxes at
    // Sealed's presets.
    typeAndLeave(F::BoostVolt, u("15"));
    typeAndLeave(F::OverDischargeVolt, u("11.5"));
    EXPECT_EQ(dialog->SetFloatVolt->text(), u("13.80"));
    EXPECT_EQ(dialog->SetOverVolt->text(), u("16.00"));
    EXPECT_EQ(dialog->SetLowVoltAlarm->text(), u("12.00"));
}

TEST_F(ParameterRulesWindow, OnlyARealMoveOfTheFocusOrAButtonRunsTheRule)
{
    dialog->Combo2->setCurrentText(u("Sealed"));
    QLineEdit *box = dialog->SetCapacity;
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(box->hasFocus());
    box->setText(u("20"));
    // Losing the focus to window activation or to a popup does not count as a move by the
    // operator, so "20" stays below the capacity minimum, unruled.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(box, &out);
        EXPECT_EQ(box->text(), u("20")) << "focus reason " << reason;
    }
    // A button runs the rule of the box that had the focus before it acts: Restore
    // then writes its own value, Read leaves the ruled one.
    dialog->Command3->click();
    EXPECT_EQ(box->text(), u("200"));
    box->setText(u("5000"));
    // Read (Command1) clamps 5000 to 3000 before it goes on; with no station chosen, it gives the
    // single message checked below.
    dialog->Command1->click();
    EXPECT_EQ(box->text(), u("3000"));
    EXPECT_EQ(messages.texts(), QStringList{u("选择一个可用的站点名")});
}

TEST_F(ParameterRulesWindow, ATextThatIsNoNumberIsRefusedByTheWrite)
{
    ASSERT_TRUE(chooseAndRead(station1, RatedInfoReply(24, 20, 10), ParameterReply({{0xE004, 0}})));
    messages.clear();
    // "12abc" passes the float rule untouched, so the refusal has to come from Set itself.
    typeAndLeave(F::FloatVolt, u("12abc"));
    // An empty frame means Set sent nothing; the only message names the float-charge voltage box.
    EXPECT_TRUE(pressSet().empty());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(u("浮充充电电压（V）")));
}

}  // namespace
}  // namespace lumaro::test
