// Another program on the serial ports, for the tests that check what Lumaro leaves to
// others and what it finds taken by them.
//
//   serial_port_peer open <device>    open and close the device; exit 0, or 3 when it is taken;
//                                     print when it tried, in milliseconds on the monotonic
//                                     clock that every process shares
//   serial_port_peer hold <device>    open it, print "held", keep it until standard input ends
//   serial_port_peer quit-mid-request <port number>
//                                     open the port as Lumaro's request procedure does, send
//                                     more than the device takes, and end the program with
//                                     the port still open and output waiting

#include "platform/serial/SerialPortControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kTaken = 3;

int openOnce(const QString &device)
{
    QSerialPort port(device);
    QElapsedTimer tried;
    tried.start();
    std::printf("%lld\n", static_cast<long long>(tried.msecsSinceReference()));
    std::fflush(stdout);
    if (!port.open(QIODevice::ReadWrite))
        return kTaken;
    port.close();
    return 0;
}

int hold(const QString &device)
{
    QSerialPort port(device);
    if (!port.open(QIODevice::ReadWrite))
        return kTaken;
    std::puts("held");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

int quitMidRequest(int portNumber)
{
    using lumaro::platform::SerialPortControl;
    // Left for the end of the program, as a window's port is.
    auto *port = new SerialPortControl;
    port->setIoWaits(lumaro::platform::IoWaits::Queued);
    if (!port->setCommPort(portNumber) || !port->setPortOpen(true))
        return 1;
    const lumaro::platform::SerialBytes frame(512, 0x55);
    for (int i = 0; i < 400; ++i)
        port->output(frame);
    std::puts("sent");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    if (args[1] == QLatin1String("open"))
        return openOnce(args[2]);
    if (args[1] == QLatin1String("hold"))
        return hold(args[2]);
    if (args[1] == QLatin1String("quit-mid-request"))
        return quitMidRequest(args[2].toInt());
    return 2;
}
