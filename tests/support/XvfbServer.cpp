#include "XvfbServer.h"

#include <csignal>
#include <sys/prctl.h>

namespace lumaro::test {

int startXvfb(QProcess &server, const QStringList &options, QString *problem)
{
    // -displayfd 1: the server chooses a display whose socket it can bind and writes its
    // number when it is ready. -nolisten unix leaves out the socket file in
    // /tmp/.X11-unix (clients on this machine reach the abstract socket of the same name).
    server.setProgram(QStringLiteral("Xvfb"));
    server.setArguments(QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                    QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                                    QStringLiteral("tcp"), QStringLiteral("-nolisten"), QStringLiteral("unix")}
                        + options);
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server.start();
    if (!server.waitForStarted(-1)) {
        *problem = QStringLiteral("Xvfb did not start: ") + server.errorString();
        return -1;
    }
    // No deadline of its own: the server either names its display or ends.
    QByteArray out;
    while (!out.contains('\n') && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        out += server.readAllStandardOutput();
    }
    out += server.readAllStandardOutput();
    bool number = false;
    const int display = out.trimmed().toInt(&number);
    if (!number) {
        *problem = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(server.readAllStandardError());
        return -1;
    }
    return display;
}

}  // namespace lumaro::test
