/*
 * Turns a CRC-less reply into timed writes to the line under the device's fault. The plain frame
 * is produced first, and each kind then corrupts, cuts, delays or splits it, or rebuilds it with
 * another address.
 */
#include "tools/ctrlsim/FaultInjector.h"

#include "tools/ctrlsim/Crc16.h"

namespace lumaro::ctrlsim {

namespace {

Bytes framed(Bytes payload)
{
    appendCrc(payload);
    return payload;
}

}  // namespace

std::vector<Transmission> shapeReply(const Bytes &reply, const std::optional<Fault> &fault, Random &random)
{
    Bytes frame = framed(reply);
    if (!fault)
        return {{0, frame}};

    switch (fault->kind) {
    case FaultKind::BadCrc:
        // Inverting the CRC's low byte guarantees the check fails.
        frame[frame.size() - 2] ^= 0xFF;
        return {{0, frame}};
    case FaultKind::Garbage: {
        Bytes noise(frame.size());
        for (auto &b : noise)
            b = static_cast<std::uint8_t>(random.next());
        // Random bytes can pass a CRC check once in 65536 replies; these must never.
        if (hasValidCrc(noise))
            noise.back() ^= 0x01;
        return {{0, noise}};
    }
    case FaultKind::Truncated: {
        // By default half the frame is kept, so an 8-byte frame keeps 4. keep is capped at size −
        // 1, so at least one byte is always missing.
        std::size_t keep = fault->parameter ? static_cast<std::size_t>(*fault->parameter) : frame.size() / 2;
        if (keep >= frame.size())
            keep = frame.size() - 1;
        frame.resize(keep);
        return {{0, frame}};
    }
    case FaultKind::Split: {
        // The first half goes out at once and the rest after the gap. Example: a 7-byte frame
        // sends 3 bytes, then 4.
        const auto half = static_cast<std::ptrdiff_t>(frame.size() / 2);
        return {{0, Bytes(frame.begin(), frame.begin() + half)},
                {fault->parameter.value_or(0), Bytes(frame.begin() + half, frame.end())}};
    }
    case FaultKind::Slow:
        return {{fault->parameter.value_or(0), frame}};
    case FaultKind::WrongAddress: {
        // The address is replaced before the CRC is computed, so the frame carries a valid CRC.
        // The default is the address plus one, with 247 wrapping to 1.
        Bytes changed = reply;
        changed[0] = fault->parameter ? static_cast<std::uint8_t>(*fault->parameter)
                                      : static_cast<std::uint8_t>(reply[0] % 247 + 1);
        return {{0, framed(changed)}};
    }
    case FaultKind::Silent:
    case FaultKind::Exception:
    case FaultKind::Noise:
        break;
    }
    return {{0, frame}};
}

}  // namespace lumaro::ctrlsim
