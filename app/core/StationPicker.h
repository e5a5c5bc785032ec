#pragma once

#include <QStringList>
#include <functional>

class QComboBox;
class QObject;

namespace lumaro::core {

// Appends station names to a station picker without choosing any of them. Qt makes
// the first item current when an empty list gets items, which would start a station
// choice (a read, a monitoring switch) that nobody made; every window that lists
// stations fills its picker through here, so only the operator or the window's own
// code picks a station. The current item, the typed text and the selection signals
// are left as they were.
void FillStationPicker(QComboBox *picker, const QStringList &names);

// Runs `choice` once for every station the operator chooses in an editable picker, by
// typing or from the list. Qt reports a pick from the list twice (the text changes, then
// the item is activated); the activation that follows in the same turn of the event loop
// belongs to that text change and runs nothing more.
void OnStationChoice(QComboBox *picker, QObject *context, std::function<void()> choice);

}  // namespace lumaro::core
