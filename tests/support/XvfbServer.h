#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumaro::test {

// Starts Xvfb on the first free display, which the server picks and names once it accepts
// clients. It listens only on the abstract local socket, so it makes nothing in the
// temporary folder (no /tmp/.X11-unix, no lock file), and it ends with the test process.
// Returns the display number, or -1 with the reason in `problem`.
int startXvfb(QProcess &server, const QStringList &options, QString *problem);

}  // namespace lumaro::test
