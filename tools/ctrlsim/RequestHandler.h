#pragma once

#include "tools/ctrlsim/Bytes.h"
#include "tools/ctrlsim/Controller.h"

#include <functional>
#include <optional>

namespace lumaro::ctrlsim {

enum ExceptionCode : std::uint8_t {
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
    DeviceFailure = 0x04,
};

struct RequestOutcome {
    Bytes reply;  // without CRC; empty when the controller stays silent
    std::optional<int> newAddress;  // an address change, to take effect after the reply
};

// Carries out one request (address, function code and data, CRC already checked and
// removed) addressed to this controller. addressFree tells whether another address is
// still unused on the bus.
RequestOutcome handleRequest(Controller &controller, const Bytes &request,
                             const std::function<bool(int)> &addressFree);

Bytes exceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code);

}  // namespace lumaro::ctrlsim
