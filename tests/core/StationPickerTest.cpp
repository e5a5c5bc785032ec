#include "app/core/StationPicker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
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

// Qt reports a pick from the list as a change of the current item, of the text when it
// differs, and then as an activation.
void pickFromList(QComboBox &picker, int index)
{
    picker.setCurrentIndex(index);
    emit picker.activated(index);
}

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

TEST(StationPickerTest, EditingThatEndsOnAListedStationIsNoChoice)
{
    using lumaro::core::OnStationChoice;
    // Qt reports an activation of the item that the text names when the editing of a
    // picker whose current item is another one ends: focus leaves the box (it is
    // disabled, another control or the list takes it) or Return is pressed. Nothing is
    // picked and the text stays, so that is no choice. A pick from the list, of the
    // station shown or another, and a typed text still are.
    struct EndCase {
        const char *name;
        void (*act)(QComboBox &picker, QLineEdit &other);
        int choices;
    };
    const EndCase cases[] = {
        {"the box is disabled", [](QComboBox &picker, QLineEdit &) { picker.setEnabled(false); }, 0},
        {"another control takes the focus", [](QComboBox &, QLineEdit &other) { other.setFocus(); }, 0},
        {"the list opens", [](QComboBox &picker, QLineEdit &) { picker.showPopup(); }, 0},
        {"Return", [](QComboBox &picker, QLineEdit &) { QTest::keyClick(picker.lineEdit(), Qt::Key_Return); }, 0},
        {"a pick of the station shown", [](QComboBox &picker, QLineEdit &) { pickFromList(picker, 0); }, 1},
        {"a pick of another station", [](QComboBox &picker, QLineEdit &) { pickFromList(picker, 1); }, 1},
        {"a typed text", [](QComboBox &picker, QLineEdit &) { QTest::keyClick(picker.lineEdit(), Qt::Key_2); }, 1},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *picker = new QComboBox(&window);
        auto *other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(picker);
        layout->addWidget(other);
        picker->setEditable(true);
        picker->setInsertPolicy(QComboBox::NoInsert);
        FillStationPicker(picker, {"a1", "a2"});
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        picker->lineEdit()->setFocus();
        ASSERT_TRUE(picker->lineEdit()->hasFocus());
        int choices = 0;
        OnStationChoice(picker, &window, [&choices] { ++choices; });
        // The text as the other monitoring page sets it: a listed station, no current item.
        picker->setEditText(QStringLiteral("a1"));
        ASSERT_EQ(picker->currentIndex(), -1);
        QCoreApplication::processEvents();
        choices = 0;

        c.act(*picker, *other);
        QCoreApplication::processEvents();
        EXPECT_EQ(choices, c.choices);
    }
}
