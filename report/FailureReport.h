#pragma once

#include <QString>
#include <QStringList>

namespace lumaro::report {

// The text of the untrapped-failure report: "Run-time error '<number>':" and the description.
QString failureText(qint32 number, const QString &description);

// Ends the process at once with status 1 from any thread: the report goes to standard
// error and, when a display is present, into a box that a second Report process shows
// (this one may be stuck inside a driver and cannot show it).
[[noreturn]] void reportFailureAndExit(qint32 number, const QString &description);

// The second process: "Report --failure-box <text>" shows the box and ends. True when the
// arguments (those after the program's name) asked for it.
bool showFailureBoxFor(const QStringList &arguments);

}  // namespace lumaro::report
