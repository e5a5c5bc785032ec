/*
 * Builds the canned replies the dialog tests feed in: a parameter-block read reply with some
 * registers overridden, and a product-information reply carrying the three rated values. Neither
 * reply carries a CRC.
 */
#include "tests/device/ParameterReplies.h"

#include "app/device/ControlParameterBlock.h"

namespace lumaro::test {

core::Bytes ParameterReply(std::initializer_list<std::pair<int, int>> registers, std::uint8_t address)
{
    std::uint16_t words[device::kParameterRegisterCount] = {
        2000, 200, 0xFF0C, 0x0002, 160, 155, 146, 144, 138, 132, 126, 120, 111, 106, 0x641E, 5, 120,
        120, 30, 3, 0x0105, 0x0A0B, 0x0C0D, 0x0E0F, 0x1011, 0x1213, 0x1415, 0x1617, 15, 5, 6, 0x1819, 0x011A};
    // Each register must lie inside the block, and the value is truncated to 16 bits, so -1
    // becomes 0xFFFF.
    for (const auto &[reg, value] : registers)
        words[reg - device::kParameterFirstRegister] = static_cast<std::uint16_t>(value);
    // Address, function 0x03 and a byte count of 66, followed by the 33 words, high byte first.
    core::Bytes reply{address, 0x03, 66};
    for (std::uint16_t w : words) {
        reply.push_back(static_cast<std::uint8_t>(w >> 8));
        reply.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return reply;
}

core::Bytes RatedInfoReply(int volts, int chargeAmps, int loadAmps, std::uint8_t address)
{
    // Bytes after the three rated values keep the filler 0x20.
    core::Bytes reply(device::kRatedInfoReplyLength, 0x20);
    reply[0] = address;
    reply[1] = 0x03;
    reply[2] = 34;
    reply[3] = static_cast<std::uint8_t>(volts);
    reply[4] = static_cast<std::uint8_t>(chargeAmps);
    reply[5] = static_cast<std::uint8_t>(loadAmps);
    return reply;
}

}  // namespace lumaro::test
