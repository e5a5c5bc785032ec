#pragma once

namespace lumaro::platform {
class SerialPortControl;
}

namespace lumaro::monitoring {

// The poller's serial port (MSComm1 of FrmGlobalMonitoring) is the one port that
// other windows close: before each of their requests, and the port list and
// device-ID dialogs before they use the bus. The poller registers it once; the
// registration ends by itself when the port object is destroyed.
void setPollerPort(platform::SerialPortControl *port);
platform::SerialPortControl *pollerPort();

// Closes the poller's port if one is registered and open.
void closePollerPort();

}  // namespace lumaro::monitoring
