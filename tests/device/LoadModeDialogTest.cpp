/*
 * Drives the load-mode dialog with read replies through ShowLoadMode and through its controls.
 * Each check covers which mode option is checked, the texts in the voltage, delay and hours lists,
 * and the light-control values the dialog stores for the write. Each test gets a fresh dialog and
 * a temporary home folder from the fixture.
 */
#include "app/device/FrmGeneralGLoadConfiguration.h"
#include "tests/support/TempHome.h"

#include <QComboBox>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace lumaro::device {
namespace {

core::Bytes readReply(int mode, int delay, int volt)
{
    // Same layout as a load-mode read reply from address 1, but with zero high bytes.
    return {1, 0x03, 6, 0, static_cast<std::uint8_t>(mode), 0, static_cast<std::uint8_t>(delay), 0,
            static_cast<std::uint8_t>(volt)};
}

class LoadModeDialog : public ::testing::Test {
protected:
    test::TempHome home;
    FrmGeneralGLoadConfiguration dialog;

    // Sums up the view in one line: the checked option's text or "none", then the three list
    // texts, then the stored voltage and delay.
    QString shown() const
    {
        QString option = QStringLiteral("none");
        for (QRadioButton *button : {dialog.Option3, dialog.Option5, dialog.Option4, dialog.Option6, dialog.Option7})
            if (button->isChecked())
                option = button->text();
        return QStringLiteral("%1 volt=%2 delay=%3 hours=%4 stored=%5/%6")
            .arg(option, dialog.ComboOnVolt->currentText(), dialog.ComboOnDelay->currentText(),
                 dialog.Combo2->currentText(), dialog.storedOnVoltage(), dialog.storedDelay());
    }
};

TEST_F(LoadModeDialog, AReadShowsItsModeAndKeepsTheLightControlValuesForTheWrite)
{
    struct Step {
        core::Bytes reply;
        const char *expected;
    };
    // The steps run in order on one dialog, so each expectation builds on the one before. Mode 20
    // has no option, so Debug stays checked while 4/3 is still stored. A reply that is not a block
    // changes nothing.
    const Step steps[] = {
        {readReply(0, 5, 6), "光控开/关 volt=6 delay=5 hours= stored=6/5"},
        {readReply(8, 7, 9), "光时控 volt= delay= hours=8 stored=9/7"},
        {readReply(15, 5, 6), "手动模式 volt= delay= hours= stored=6/5"},
        {readReply(16, 5, 6), "调试模式 volt= delay= hours= stored=6/5"},
        {readReply(20, 3, 4), "调试模式 volt= delay= hours= stored=4/3"},  // no option for 20
        {readReply(17, 5, 6), "常开模式 volt= delay= hours= stored=6/5"},
        {core::Bytes{1, 0x03, 2, 0, 0}, "常开模式 volt= delay= hours= stored=6/5"},  // not a block
        {readReply(0, 0, 0), "光控开/关 volt=0 delay=0 hours= stored=0/0"},
    };
    for (const Step &step : steps) {
        dialog.ShowLoadMode(step.reply);
        EXPECT_EQ(shown(), QString::fromUtf8(step.expected));
    }
}

TEST_F(LoadModeDialog, LightControlValuesChangeOnlyWhileLightControlIsChosen)
{
    dialog.ShowLoadMode(readReply(8, 5, 6));
    dialog.ComboOnVolt->setEditText(QStringLiteral("9"));
    EXPECT_EQ(dialog.storedOnVoltage(), QStringLiteral("6")) << "in light and time control a change is not kept";

    // Choosing light control refills the voltage and delay lists from the stored values, and only
    // from then on are edits stored; index 29 of the delay list is expected to show 30.
    dialog.Option3->click();
    EXPECT_EQ(shown(), QString::fromUtf8("光控开/关 volt=6 delay=5 hours=8 stored=6/5")) << "the values read come back";
    dialog.ComboOnVolt->setEditText(QStringLiteral("9"));
    dialog.ComboOnDelay->setCurrentIndex(29);
    EXPECT_EQ(dialog.storedOnVoltage(), QStringLiteral("9"));
    EXPECT_EQ(dialog.storedDelay(), QStringLiteral("30"));

    // ClearAll chooses nothing first, so the stored values survive it.
    dialog.ClearAll();
    EXPECT_EQ(shown(), QString::fromUtf8("none volt= delay= hours= stored=9/30"));
    EXPECT_EQ(dialog.chosenMode(), std::nullopt);
}

}  // namespace
}  // namespace lumaro::device
