#pragma once

#include "tools/ctrlsim/Fault.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::ctrlsim {

struct Options {
    std::string link;
    int baud = 9600;
    std::vector<int> devices;
    std::uint64_t seed = 1;
    std::vector<FaultSpec> faults;
    double startSeconds = 10 * 3600;  // simulated time of day at start
    double speed = 1;  // simulated seconds per real second
};

struct OptionsParse {
    std::optional<Options> options;
    std::string error;
};

// ctrlsim --link PATH [--baud N] [--device ID[,ID...]]... [--seed N]
//         [--fault ID:KIND[:PARAM]]... [--start HH:MM[:SS]] [--speed FACTOR]
OptionsParse parseOptions(const std::vector<std::string> &arguments);

extern const char *const usageText;

}  // namespace lumaro::ctrlsim
