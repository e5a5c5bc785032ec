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

// The device that port number n stands for: where the link "com<n>" in the
// dosdevices folder points (also when that device is missing, so that the open
// fails), else /dev/ttyS<n-1>. nullopt for a number outside 1..255. Only the number
// reaches the path.
std::optional<QString> serialDevicePath(int portNumber);

}  // namespace lumaro::platform
