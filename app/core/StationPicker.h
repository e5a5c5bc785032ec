#pragma once

#include <QStringList>

class QComboBox;

namespace lumaro::core {

// Appends station names to a station picker without choosing any of them. Qt makes
// the first item current when an empty list gets items, which would start a station
// choice (a read, a monitoring switch) that nobody made; every window that lists
// stations fills its picker through here, so only the operator or the window's own
// code picks a station. The current item, the typed text and the selection signals
// are left as they were.
void FillStationPicker(QComboBox *picker, const QStringList &names);

}  // namespace lumaro::core
