#pragma once

#include "app/core/FrameCodec.h"

#include <optional>

namespace lumaro::monitoring {

// The load working mode in which the load output follows the switch register only.
inline constexpr int kManualLoadMode = 15;

// Whether a load-working-mode reply (5 bytes: address, 03, count, high, low) says
// manual mode; nullopt for a reply of any other length. Only the low byte is read.
std::optional<bool> IsManualLoadMode(const core::Bytes &reply);

// The request tail that switches the load output on or off.
const char *LoadSwitchRequest(bool on);

}  // namespace lumaro::monitoring
