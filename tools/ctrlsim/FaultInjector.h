#pragma once

#include "tools/ctrlsim/Bytes.h"
#include "tools/ctrlsim/Fault.h"
#include "tools/ctrlsim/Random.h"

#include <optional>
#include <vector>

namespace lumaro::ctrlsim {

// One write to the line, due delayMs after the request was received.
struct Transmission {
    int delayMs = 0;
    Bytes bytes;
};

// Turns a reply (without its CRC) into what goes on the line under the device's fault:
// the frame in one write when there is none. Silence and exception replies are decided
// before the request is carried out, so they do not pass through here.
std::vector<Transmission> shapeReply(const Bytes &reply, const std::optional<Fault> &fault, Random &random);

}  // namespace lumaro::ctrlsim
