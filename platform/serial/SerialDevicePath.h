#pragma once

#include <QString>
#include <optional>

namespace lumaro::platform {

// Port numbers a serial port object accepts, as on Windows (COM1 to COM255).
inline constexpr int kFirstPortNumber = 1;
inline constexpr int kLastPortNumber = 255;

// The folder of the port links: $LUMARO_HOME/dosdevices, or ~/.lumaro/dosdevices when
// LUMARO_HOME is unset.
QString dosDevicesFolder();

struct SerialDeviceLookup {
    std::optional<QString> path;  // the device; nothing when the port is not set up
    QString refusal;              // why a link there does not count; empty otherwise
};

// The device that port number n stands for: where the link "com<n>" in the
// dosdevices folder points (also when that device is missing, so that the open
// fails), else /dev/ttyS<n-1>. Only the number reaches the path. The link counts only
// when the user or root made it and no other user can swap anything on the way to the
// device (platform::libraryPathRefusal); otherwise the port is not set up (no path), and
// refusal says whose link it is or which folder and why. No path either for a number
// outside 1..255.
SerialDeviceLookup lookUpSerialDevice(int portNumber);

// lookUpSerialDevice's path.
std::optional<QString> serialDevicePath(int portNumber);

}  // namespace lumaro::platform
