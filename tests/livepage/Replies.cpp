/*
 * Builds the raw frames the tests exchange. The reply builders return frames without CRC for
 * direct calls, and OnTheLine adds the CRC before a frame is written to the bus. Request gives the
 * 8-byte requests the page sends, and InTurn joins frames into one expected stream.
 */
#include "tests/livepage/Replies.h"

namespace lumaro::test {

core::Bytes LiveBlock(std::initializer_list<std::pair<int, int>> registers, std::uint8_t address)
{
    // 73 bytes: address, 0x03, a count of 70, then the 35 registers 0x0100 to 0x0122 high byte
    // first; registers not named stay zero.
    core::Bytes reply(73, 0);
    reply[0] = address;
    reply[1] = 0x03;
    reply[2] = 70;
    for (const auto &[reg, value] : registers) {
        // For example, 0x0107 lands at 3 + 2 × 7 = 17 and 0x0122 at 71, the last pair, so named
        // registers must lie in 0x0100 to 0x0122.
        const std::size_t at = 3 + 2 * static_cast<std::size_t>(reg - 0x0100);
        reply[at] = static_cast<std::uint8_t>(value >> 8);
        reply[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return reply;
}

core::Bytes ProductInfoBlock(const QString &model, std::array<std::uint8_t, 3> firstVersion,
                             std::array<std::uint8_t, 3> deviceVersion, std::array<std::uint8_t, 4> serial,
                             std::uint8_t address)
{
    core::Bytes reply(37, 0);
    reply[0] = address;
    reply[1] = 0x03;
    reply[2] = 34;
    // Converted to Latin-1, then padded with spaces or cut to exactly 16 bytes.
    const QByteArray text = model.toLatin1().leftJustified(16, ' ', true);
    for (int i = 0; i < 16; ++i)
        reply[8 + i] = static_cast<std::uint8_t>(text[i]);
    for (int i = 0; i < 3; ++i) {
        reply[24 + i] = firstVersion[i];
        reply[28 + i] = deviceVersion[i];
    }
    for (int i = 0; i < 4; ++i)
        reply[31 + i] = serial[i];
    reply[36] = address;
    return reply;
}

core::Bytes LoadModeReply(int mode, std::uint8_t address)
{
    // Five bytes: address, 0x03, a count of 2, then the mode high byte first; 0x010F gives bytes 1
    // and 15.
    return {address, 0x03, 2, static_cast<std::uint8_t>(mode >> 8), static_cast<std::uint8_t>(mode & 0xFF)};
}

core::Bytes OnTheLine(const core::Bytes &reply)
{
    return *core::AppendCrc(reply);
}

core::Bytes Request(const char *deviceId, const char *tail)
{
    return *core::RequestFrame(QString::fromLatin1(deviceId), tail);
}

core::Bytes InTurn(std::initializer_list<core::Bytes> frames)
{
    core::Bytes all;
    for (const core::Bytes &frame : frames)
        all.insert(all.end(), frame.begin(), frame.end());
    return all;
}

}  // namespace lumaro::test
