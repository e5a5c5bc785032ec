#include "app/core/StationPicker.h"

#include "app/core/EditEndWatch.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace lumaro::core {
namespace {

// Set on a picker while ClearStationPicker empties it.
constexpr char kClearing[] = "lumaroStationPickerClearing";

bool isBeingCleared(const QComboBox *picker)
{
    return picker->property(kClearing).toBool();
}

// Qt completes the text typed into an editable picker inline with the first listed name
// it begins, and every completed text would be a choice of a station whose name the
// operator has not typed. The text is what was typed or picked.
void completeNothing(QComboBox *picker)
{
    if (picker->isEditable() && picker->completer())
        picker->setCompleter(nullptr);
}

}  // namespace

void FillStationPicker(QComboBox *picker, const QStringList &names)
{
    if (!picker || names.isEmpty())
        return;
    // A combo box with a placeholder keeps "no current item" when items arrive. It
    // shows the placeholder only while nothing is chosen and never in an editable box.
    if (picker->placeholderText().isEmpty())
        picker->setPlaceholderText(QStringLiteral("选择站点"));
    completeNothing(picker);
    picker->addItems(names);
}

void ClearStationPicker(QComboBox *picker)
{
    if (!picker)
        return;
    picker->setProperty(kClearing, true);
    picker->clear();
    // A text typed into an editable picker goes with the list.
    picker->setEditText(QString());
    picker->setProperty(kClearing, false);
}

void OnStationChoice(QComboBox *picker, QObject *context, std::function<void()> choice,
                     RepeatedPick repeated)
{
    completeNothing(picker);
    if (repeated == RepeatedPick::ChoosesNothing) {
        // Every choice changes the text; a pick that does not is no choice.
        QObject::connect(picker, &QComboBox::editTextChanged, context, [picker, choice] {
            if (!isBeingCleared(picker))
                choice();
        });
        return;
    }
    auto ranForText = std::make_shared<bool>(false);
    // Qt also activates the item that the text names when the editing ends on a text
    // that is not the current item's (typed, or set by another window): focus leaves
    // the box (the automatic start disables it, a button or the opening list takes the
    // focus) or Return is pressed. Nothing is picked and the text stays as it was, so
    // that activation chooses nothing.
    QPointer<EditEndWatch> editEnd = new EditEndWatch(picker);
    QObject::connect(picker, &QComboBox::editTextChanged, context, [=] {
        if (isBeingCleared(picker))
            return;
        choice();
        *ranForText = true;
        QTimer::singleShot(0, context, [ranForText] { *ranForText = false; });
    });
    QObject::connect(picker, &QComboBox::activated, context, [=] {
        if (!*ranForText && !(editEnd && editEnd->isEnding()))
            choice();
    });
}

}  // namespace lumaro::core
