#pragma once

#include <QString>
#include <optional>

namespace lumaro::core {

// Station names become settings keys (the data logger's ticks) and folder names (its
// CSV files), so a name that could break the settings file or leave its folder is
// refused. Returns the reason, or nullopt when the name is fine.
std::optional<QString> StationNameProblem(const QString &name);

// A device ID must be a bus address a frame can be sent to: a whole number 1..247.
std::optional<QString> DeviceIdProblem(const QString &deviceId);

}  // namespace lumaro::core
