#pragma once

#include <QStringList>
#include <functional>

class QComboBox;
class QObject;

namespace lumaro::core {

// Appends station names to a station picker without choosing any of them, and makes an
// editable picker complete no typed text with them (see OnStationChoice). Qt makes
// the first item current when an empty list gets items, which would start a station
// choice (a read, a monitoring switch) that nobody made; every window that lists
// stations fills its picker through here, so only the operator or the window's own
// code picks a station. The current item, the typed text and the selection signals
// are left as they were.
void FillStationPicker(QComboBox *picker, const QStringList &names);

// Empties a station picker, its list and its text, without a station choice: the
// station reload empties the pickers of the monitoring pages, and a choice of "no
// station" there would arm their automatic start, which then finds no station and
// says so to an operator who asked for nothing. Only the choice that OnStationChoice
// runs is left out; the picker's own signals go out as usual.
void ClearStationPicker(QComboBox *picker);

// What a pick from the list of the station the picker already shows means to a window:
// a new start for that station (the live page reads it again), or nothing at all, for a
// window where a station choice would break off work under way for that very station
// (the history viewer's read).
enum class RepeatedPick { Chooses, ChoosesNothing };

// Runs `choice` once for every station the operator chooses in an editable picker, by
// typing or from the list. The picker completes no text: the text typed so far, or the
// name picked, is the choice. Qt reports a pick from the list twice (the text changes, then
// the item is activated); the activation that follows in the same turn of the event loop
// belongs to that text change and runs nothing more. A pick that leaves the text as it
// was is a choice only with RepeatedPick::Chooses. The activation that Qt reports when
// the editing of the text ends (focus leaves the box, Return) picks nothing and runs
// nothing.
void OnStationChoice(QComboBox *picker, QObject *context, std::function<void()> choice,
                     RepeatedPick repeated = RepeatedPick::Chooses);

}  // namespace lumaro::core
