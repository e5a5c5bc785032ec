#pragma once

#include "tools/ctrlsim/Bytes.h"

#include <cstdint>
#include <span>

namespace lumaro::ctrlsim {

// CRC-16/MODBUS computed bit by bit (reflected polynomial 0xA001, start 0xFFFF), so an
// error in a table-driven CRC elsewhere cannot cancel out against this one.
std::uint16_t crc16(std::span<const std::uint8_t> data);

// Appends the CRC, low byte first, as it travels on the line.
void appendCrc(Bytes &frame);

// True when the frame's last two bytes are the CRC of the bytes before them.
bool hasValidCrc(std::span<const std::uint8_t> frame);

}  // namespace lumaro::ctrlsim
