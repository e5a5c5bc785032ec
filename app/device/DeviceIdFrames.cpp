/*
 * Builds and checks the Modbus frames of the address scan and the address change. These are a
 * one-register read probe and a function-06 write of the address register. The file also parses
 * the operator's new address and the replies to both frames.
 */
#include "app/device/DeviceIdFrames.h"

#include "app/core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace lumaro::device {
namespace {

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteSingle = 0x06;

std::optional<core::Bytes> withCrc(const core::Bytes &payload)
{
    // Returns whatever core::AppendCrc gives for the payload, including its nullopt.
    return core::AppendCrc(payload);
}

}  // namespace

std::optional<core::Bytes> ProbeFrame(int address)
{
    if (!core::isSendableDeviceId(address))
        return std::nullopt;
    // Function 03, start register 0x000A, count 1.
    return withCrc({static_cast<std::uint8_t>(address), kReadHolding, 0x00, 0x0A, 0x00, 0x01});
}

std::optional<core::Bytes> AddressWriteFrame(int current, int next)
{
    if (!core::isSendableDeviceId(current) || !core::isSendableDeviceId(next))
        return std::nullopt;
    return withCrc({static_cast<std::uint8_t>(current), kWriteSingle, 0x00, kDeviceIdRegister, 0x00,
                    static_cast<std::uint8_t>(next)});
}

std::optional<int> NewDeviceId(QStringView text)
{
    const auto value = core::StrictNumber(text);
    // Clamping before the cast keeps huge or negative values within int range; the floor test
    // rejects fractions such as 12.6.
    if (!value || *value != std::floor(*value) || !core::isSendableDeviceId(static_cast<int>(std::clamp(*value, -1.0, 256.0))))
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<int> ScanAnswer(const core::Bytes &reply, int lastProbed)
{
    // The address byte must lie in 1..lastProbed; an empty reply counts as no answer.
    if (reply.empty() || reply[0] < kFirstScanAddress || reply[0] > lastProbed)
        return std::nullopt;
    return reply[0];
}

bool IsAddressWriteAck(const core::Bytes &reply, int current, int next)
{
    const core::Bytes echo{kWriteSingle, 0x00, kDeviceIdRegister, 0x00, static_cast<std::uint8_t>(next)};
    // Six bytes are required: the address, then the five-byte echo. Either the old or the new
    // address is accepted.
    return reply.size() == 1 + echo.size() && (reply[0] == current || reply[0] == next)
           && std::equal(echo.begin(), echo.end(), reply.begin() + 1);
}

}  // namespace lumaro::device
