#pragma once

#include <QString>
#include <optional>

namespace lumaro::core {

// Station names become settings keys (the data logger's ticks) and folder names (its
// CSV files), so a name that could break the settings file or leave its folder is
// refused. Returns the reason, or nullopt when the name is fine.
std::optional<QString> StationNameProblem(const QString &name);

// A station's folder is one path component: at most this many bytes in the file
// system's encoding (UTF-8 here, so a Chinese character takes three).
inline constexpr int kMaxFolderNameBytes = 255;
bool FitsOneFolderName(const QString &name);

// A device ID must be a bus address a frame can be sent to: a whole number 1..247.
std::optional<QString> DeviceIdProblem(const QString &deviceId);

// A valid device ID as the address it names, without leading zeros ("007" -> "7"), so
// that stations compare by the address a frame carries; any other text stays as it is.
QString CanonicalDeviceId(const QString &deviceId);

}  // namespace lumaro::core
