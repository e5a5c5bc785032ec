#pragma once

#include <array>
#include <cstdint>

namespace lumaro::ctrlsim {

// One day's statistics as ten registers, the same layout for today inside the live block
// and for every past day in the history.
struct DailyRecord {
    static constexpr int size = 10;
    std::array<std::uint16_t, size> registers{};
};

}  // namespace lumaro::ctrlsim
