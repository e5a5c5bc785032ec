#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <variant>

namespace lumaro::device {

// The address scan probes 1 to 241, one address per tick.
inline constexpr int kFirstScanAddress = 1;
inline constexpr int kLastScanAddress = 241;

// The register that holds a controller's bus address (the last one of its product
// information).
inline constexpr int kDeviceIdRegister = 0x001A;

// Read one register from 0x000A at the address, with its CRC; nullopt for an address
// that may not be asked (0 is the broadcast: every controller would obey it).
std::optional<core::Bytes> ProbeFrame(int address);

// Write the device-ID register of the controller at `current` with `next`, with its
// CRC; nullopt unless both are addresses a controller may hold (1 to 247).
std::optional<core::Bytes> AddressWriteFrame(int current, int next);

// The new address typed by the operator: a whole number from 1 to 247, blanks around
// it allowed. Anything else (empty, 12.6, 0, 300, "12abc") gives nullopt.
std::optional<int> NewDeviceId(QStringView text);

// The address a probe reply shows, when it counts: it must come from an address this
// scan has already probed (1 to lastProbed). A late answer to the previous probe still
// names its controller; an answer from an address nobody asked does not count.
std::optional<int> ScanAnswer(const core::Bytes &reply, int lastProbed);

// Whether a reply acknowledges the address write: the echo of the request (function
// 06, register 0x001A, the new address), from the old address or from the new one.
bool IsAddressWriteAck(const core::Bytes &reply, int current, int next);

}  // namespace lumaro::device
