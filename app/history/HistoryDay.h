#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <array>
#include <optional>

namespace lumaro::history {

// The controller keeps one statistics record per day, read ten registers at a time
// from 0xF000 + d for the day d days back (0 today).
inline constexpr int kLastHistoryDay = 1825;
inline constexpr std::size_t kHistoryReplyLength = 23;

// The request of day d's record for a device ID, with its CRC; nullopt for a device ID
// outside 1..247 or a day outside 0..1825.
std::optional<core::Bytes> HistoryDayRequest(int deviceId, int day);

// The ten day statistics of a day reply (CRC removed) as the history grid shows them,
// in register order; nullopt for a reply of another length.
std::optional<std::array<QString, 10>> DecodeHistoryDay(const core::Bytes &reply);

// The day count box on leaving it: a leading number above 1825 becomes "1825", one
// below 1 (or none) "1"; any other text stays as typed.
QString SettledDayCount(const QString &text);

// The number of days back a read asks for: the leading number rounded half to even,
// at most 1825; nullopt when the leading number is not above 0.
std::optional<int> DaysToRead(const QString &text);

}  // namespace lumaro::history
