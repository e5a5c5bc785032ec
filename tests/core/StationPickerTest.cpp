#include "app/core/StationPicker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

using lumaro::core::FillStationPicker;

namespace {

struct PickerCase {
    const char *name;
    bool editable;
    QStringList before;     // items already listed
    int currentBefore;      // current item before the fill
    QString typedText;      // text typed into an editable picker
};

}  // namespace

TEST(StationPickerTest, FillingChoosesNothingAndSignalsNothing)
{
    const PickerCase cases[] = {
        {"empty list", false, {}, -1, {}},
        {"empty editable list", true, {}, -1, {}},
        {"editable list with typed text", true, {}, -1, QStringLiteral("站点9")},
        {"list with a chosen station", false, {"s0"}, 0, {}},
        {"editable list with a chosen station", true, {"s0", "s1"}, 1, {}},
    };
    for (const PickerCase &c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox picker;
        picker.setEditable(c.editable);
        picker.addItems(c.before);
        picker.setCurrentIndex(c.currentBefore);
        if (!c.typedText.isEmpty())
            picker.setEditText(c.typedText);
        const QString textBefore = picker.currentText();

        QSignalSpy index(&picker, &QComboBox::currentIndexChanged);
        QSignalSpy text(&picker, &QComboBox::currentTextChanged);
        QSignalSpy edit(&picker, &QComboBox::editTextChanged);
        FillStationPicker(&picker, {"a1", "a2"});

        EXPECT_EQ(picker.count(), c.before.size() + 2);
        EXPECT_EQ(picker.itemText(picker.count() - 2), "a1");
        EXPECT_EQ(picker.itemText(picker.count() - 1), "a2");
        EXPECT_EQ(picker.currentIndex(), c.currentBefore);
        EXPECT_EQ(picker.currentText(), textBefore);
        EXPECT_EQ(index.count() + text.count() + edit.count(), 0);
    }
}

TEST(StationPickerTest, PickerEmptiedAndFilledAgainStillChoosesNothing)
{
    QComboBox picker;
    FillStationPicker(&picker, {"a1"});
    picker.setCurrentIndex(0);
    picker.clear();
    QSignalSpy index(&picker, &QComboBox::currentIndexChanged);
    FillStationPicker(&picker, {"b1", "b2"});
    EXPECT_EQ(picker.currentIndex(), -1);
    EXPECT_EQ(index.count(), 0);
    // The operator's choice still reaches the window's handler.
    picker.setCurrentIndex(1);
    EXPECT_EQ(index.count(), 1);
}

TEST(StationPickerTest, APickOfTheStationShownIsAChoiceOnlyWhereTheWindowWantsIt)
{
    using lumaro::core::OnStationChoice;
    using lumaro::core::RepeatedPick;
    struct ChoiceCase {
        const char *name;
        RepeatedPick repeated;
        int choicesOnPickOfAnother;
        int choicesOnPickOfTheSame;
    };
    const ChoiceCase cases[] = {
        {"picks choose again", RepeatedPick::Chooses, 1, 1},
        {"picks of the shown station choose nothing", RepeatedPick::ChoosesNothing, 1, 0},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox picker;
        picker.setEditable(true);
        FillStationPicker(&picker, {"a1", "a2"});
        int choices = 0;
        OnStationChoice(&picker, &picker, [&choices] { ++choices; }, c.repeated);
        // Qt reports a pick as a change of the current item, of the text when it
        // differs, and then as an activation.
        const auto pick = [&picker](int index) {
            picker.setCurrentIndex(index);
            emit picker.activated(index);
            QCoreApplication::processEvents();
        };

        picker.setEditText(QStringLiteral("a"));
        picker.setEditText(QStringLiteral("a1"));
        EXPECT_EQ(choices, 2) << "each typed text is a choice";
        choices = 0;
        pick(1);
        EXPECT_EQ(choices, c.choicesOnPickOfAnother);
        choices = 0;
        pick(1);
        EXPECT_EQ(choices, c.choicesOnPickOfTheSame);
    }
}

TEST(StationPickerTest, EmptyingThePickerIsNoChoiceAndTheNextTextIsOne)
{
    using lumaro::core::ClearStationPicker;
    using lumaro::core::OnStationChoice;
    using lumaro::core::RepeatedPick;
    for (RepeatedPick repeated : {RepeatedPick::Chooses, RepeatedPick::ChoosesNothing}) {
        SCOPED_TRACE(int(repeated));
        QComboBox picker;
        picker.setEditable(true);
        FillStationPicker(&picker, {"a1", "a2"});
        int choices = 0;
        OnStationChoice(&picker, &picker, [&choices] { ++choices; }, repeated);
        picker.setCurrentIndex(1);
        picker.setEditText(QStringLiteral("typed"));
        choices = 0;

        QSignalSpy edit(&picker, &QComboBox::editTextChanged);
        ClearStationPicker(&picker);
        EXPECT_EQ(picker.count(), 0);
        EXPECT_TRUE(picker.currentText().isEmpty());
        EXPECT_GE(edit.count(), 1) << "the picker's own signals go out";
        EXPECT_EQ(choices, 0);

        picker.setEditText(QStringLiteral("b"));
        picker.setEditText(QString());
        EXPECT_EQ(choices, 2) << "typed texts, the empty one too, are choices again";
    }
}
