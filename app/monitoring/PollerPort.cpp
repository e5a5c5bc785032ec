/*
 * Keeps the registered poller port in a function-local QPointer. Qt sets the QPointer to null when
 * the port object is destroyed; pollerPort then returns null and closePollerPort does nothing.
 */
#include "app/monitoring/PollerPort.h"

#include "platform/serial/SerialPortControl.h"

#include <QPointer>

namespace lumaro::monitoring {
namespace {

QPointer<platform::SerialPortControl> &registered()
{
    // Created on first use, so it exists before any setter or getter reads it.
    static QPointer<platform::SerialPortControl> port;
    return port;
}

}  // namespace

void setPollerPort(platform::SerialPortControl *port)
{
    registered() = port;
}

platform::SerialPortControl *pollerPort()
{
    return registered().data();
}

void closePollerPort()
{
    if (auto *port = pollerPort(); port && port->portOpen())
        port->setPortOpen(false);
}

}  // namespace lumaro::monitoring
