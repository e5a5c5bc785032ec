/*
 * Reads the load working mode from a one-register reply and picks the request tail that switches
 * the load output.
 */
#include "app/monitoring/LoadSwitch.h"

#include "app/monitoring/DataBlocks.h"

namespace lumaro::monitoring {

std::optional<bool> IsManualLoadMode(const core::Bytes &reply)
{
    if (reply.size() != kOneRegisterLength)
        return std::nullopt;
    // Index 4 is the register's low byte; the high byte at index 3 is not compared.
    return reply[4] == kManualLoadMode;
}

const char *LoadSwitchRequest(bool on)
{
    return on ? core::request::kLoadOn : core::request::kLoadOff;
}

}  // namespace lumaro::monitoring
