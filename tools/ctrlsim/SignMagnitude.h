#pragma once

#include <cmath>
#include <cstdint>

namespace lumaro::ctrlsim {

// Temperatures travel as one sign-magnitude byte: 0 to 127 degrees as they are, minus n
// degrees as 128 + n. The controller clamps to what the byte can carry.
inline std::uint8_t encodeTemperature(double celsius)
{
    const long rounded = std::lround(celsius);
    if (rounded >= 0)
        return static_cast<std::uint8_t>(rounded > 127 ? 127 : rounded);
    const long magnitude = -rounded > 127 ? 127 : -rounded;
    return static_cast<std::uint8_t>(128 + magnitude);
}

inline int decodeTemperature(std::uint8_t byte)
{
    return byte <= 128 ? byte : -(byte - 128);
}

}  // namespace lumaro::ctrlsim
