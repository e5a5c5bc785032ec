// The frame codec against hostile text and bytes: command texts to frames, replies
// back to bytes, and the table-driven CRC against the simulator's bitwise one.

#include "app/core/FrameCodec.h"
#include "fuzz/FuzzInput.h"
#include "tools/ctrlsim/Crc16.h"

using namespace lumaro;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> all(data, size);
    const core::CrcBytes table = core::Crc16(all);
    const std::uint16_t bitwise = ctrlsim::crc16(all);
    check(table.low == (bitwise & 0xFF) && table.high == (bitwise >> 8), "table CRC differs from the bitwise CRC");

    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto frame = core::HexToFrame(text)) {
        check(frame->size() >= 3 && frame->size() <= core::kMaxPayload + 2, "frame length out of range");
        check(ctrlsim::hasValidCrc(*frame), "frame without a valid CRC");
        // The frame's hex text is a reply whose CRC matches: it parses to the payload.
        const core::Bytes payload(frame->begin(), frame->end() - 2);
        check(core::ParseReply(core::BytesToHex(*frame)) == payload, "a frame does not parse back to its payload");
    }
    const core::Bytes reply = core::ParseReply(text);
    check(reply.size() <= 255, "parsed reply too long");

    // Raw bytes as a received reply: ParseReply keeps the payload exactly when the CRC matches.
    if (size >= 3 && size <= 257) {
        const core::Bytes parsed = core::ParseReply(core::BytesToHex(all));
        if (ctrlsim::hasValidCrc(all))
            check(parsed == core::Bytes(data, data + size - 2), "a reply with a valid CRC lost bytes");
        else
            check(parsed == core::Bytes{0}, "a reply with a bad CRC was accepted");
    }

    fuzz::FuzzInput in(data, size);
    const QString id = QString::fromLatin1(in.text(8));
    if (const auto frame = core::RequestFrame(id, core::request::kReadLiveData)) {
        check(core::isSendableDeviceId((*frame)[0]), "a frame for an address that may not be sent to");
        check(core::SendableDeviceId(id) == int((*frame)[0]), "the frame's address is not the station's");
    }
    return 0;
}
