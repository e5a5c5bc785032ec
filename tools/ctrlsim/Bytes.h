/*
 * Helpers that write and read 16-bit words high byte first, and format byte vectors as hex text.
 * For example, appendWord(out, 0xE001) pushes E0 then 01, and wordAt reads that back as 0xE001.
 * wordAt throws std::out_of_range when index + 1 is past the end.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumaro::ctrlsim {

using Bytes = std::vector<std::uint8_t>;

inline void appendWord(Bytes &out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

inline std::uint16_t wordAt(const Bytes &bytes, std::size_t index)
{
    return static_cast<std::uint16_t>(bytes.at(index) << 8 | bytes.at(index + 1));
}

// Upper-case hexadecimal, two digits per byte, no separators.
inline std::string toHex(const Bytes &bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
    }
    return text;
}

}  // namespace lumaro::ctrlsim
