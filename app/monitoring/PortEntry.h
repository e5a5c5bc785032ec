#pragma once

#include <QString>
#include <QStringView>

namespace lumaro::monitoring {

// A port entry names one bus: "COM", the port number, a comma and the baud rate,
// e.g. "COM12,19200".

// The text before the first comma with every "COM" (upper case only) taken out, read
// as a number (blanks around it allowed, a fraction rounded half to even); 0 when
// the entry has no comma or that text is no number that fits 32 bits.
int GetPortNumber(QStringView entry);

// The text after the first comma; the whole entry when it has no comma.
QString GetBaud(QStringView entry);

}  // namespace lumaro::monitoring
