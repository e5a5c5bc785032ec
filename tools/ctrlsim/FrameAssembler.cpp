/*
 * Reassembles request frames from received bytes and records when the last byte arrived.
 * takeFrames first pulls out complete frames of known functions with valid CRCs, dropping bytes
 * that cannot start one. When the line has been silent long enough, it flushes whatever remains.
 * deadline tells the caller when that silence will have elapsed.
 */
#include "tools/ctrlsim/FrameAssembler.h"

#include "tools/ctrlsim/Crc16.h"

#include <algorithm>

namespace lumaro::ctrlsim {

FrameAssembler::Clock::duration FrameAssembler::silenceFor(int baud)
{
    // The gap is 3.5 eleven-bit characters, with a 5 ms floor. Example: 9600 baud gives about 4.0
    // ms, raised to 5 ms, and 1200 baud gives about 32 ms. max(baud, 1) avoids dividing by zero.
    const auto characters = std::chrono::microseconds(static_cast<long>(3.5 * 11 * 1'000'000.0 / std::max(baud, 1)));
    return std::max<Clock::duration>(characters, std::chrono::milliseconds(5));
}

namespace {

bool knownFunction(std::uint8_t function)
{
    return function == 0x03 || function == 0x06 || function == 0x10 || function == 0x78 || function == 0x79;
}

}  // namespace

std::optional<std::size_t> FrameAssembler::expectedLength(std::size_t offset) const
{
    const std::size_t available = m_buffer.size() - offset;
    if (available < 2)
        return std::nullopt;
    // These functions have fixed 8-byte requests: address, function, four data bytes and the CRC.
    switch (m_buffer[offset + 1]) {
    case 0x03:
    case 0x06:
    case 0x78:
    case 0x79:
        return 8;
    case 0x10:
        if (available < 7)
            return std::nullopt;
        // The frame is seven header bytes, then the byte count at offset 6, then the CRC. Example:
        // a byte count of 4 gives 13 bytes.
        return 9 + static_cast<std::size_t>(m_buffer[offset + 6]);
    default:
        return std::nullopt;
    }
}

void FrameAssembler::feed(std::span<const std::uint8_t> bytes, Clock::time_point now)
{
    if (bytes.empty())
        return;
    // Only non-empty input refreshes the time of the last byte.
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    m_lastByte = now;
}

std::optional<std::size_t> FrameAssembler::nextKnownFrame() const
{
    // The search starts at offset 1, since offset 0 is the unusable start.
    for (std::size_t offset = 1; offset < m_buffer.size(); ++offset) {
        const auto length = expectedLength(offset);
        if (length && offset + *length <= m_buffer.size()
            && hasValidCrc(std::span<const std::uint8_t>(m_buffer.data() + offset, *length)))
            return offset;
    }
    return std::nullopt;
}

void FrameAssembler::takeKnownFrames(std::vector<Bytes> &frames)
{
    while (true) {
        if (m_buffer.size() >= 2 && !knownFunction(m_buffer[1])) {
            // Not the start of a request this controller knows; a complete one further on
            // means what comes before it is noise, and need not wait for the silence.
            const auto next = nextKnownFrame();
            // With no complete known frame further on, the bytes wait for more input or for the
            // silence.
            if (!next)
                return;
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(*next));
            m_dropped += *next;
        }
        const auto length = expectedLength(0);
        if (!length || m_buffer.size() < *length)
            return;
        const std::span<const std::uint8_t> candidate(m_buffer.data(), *length);
        if (hasValidCrc(candidate)) {
            frames.emplace_back(candidate.begin(), candidate.end());
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(*length));
        } else {
            // On a CRC mismatch, one byte is dropped and the next offset is tried, which
            // resynchronises without waiting.
            m_buffer.erase(m_buffer.begin());
            ++m_dropped;
        }
    }
}

void FrameAssembler::takeAfterSilence(std::vector<Bytes> &frames)
{
    // The line went quiet: whatever is left is one frame or nothing. Look for a request
    // of known length at every offset, else take the rest as one frame of a function
    // this controller does not know (it answers those with an exception).
    std::size_t offset = 0;
    while (offset < m_buffer.size()) {
        const auto length = expectedLength(offset);
        if (length && offset + *length <= m_buffer.size()
            && hasValidCrc(std::span<const std::uint8_t>(m_buffer.data() + offset, *length))) {
            frames.emplace_back(m_buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                                m_buffer.begin() + static_cast<std::ptrdiff_t>(offset + *length));
            offset += *length;
            continue;
        }
        const std::span<const std::uint8_t> rest(m_buffer.data() + offset, m_buffer.size() - offset);
        // Four bytes is the least a frame can be: address, function and CRC.
        if (rest.size() >= 4 && hasValidCrc(rest)) {
            frames.emplace_back(rest.begin(), rest.end());
            offset = m_buffer.size();
            break;
        }
        ++offset;
        ++m_dropped;
    }
    // The buffer is always emptied after a silence, whether or not a frame was found.
    m_buffer.clear();
}

std::vector<Bytes> FrameAssembler::takeFrames(Clock::time_point now)
{
    std::vector<Bytes> frames;
    takeKnownFrames(frames);
    // Complete known frames are taken first, and the silence flush only sees what is left.
    if (!m_buffer.empty() && now - m_lastByte >= m_silence)
        takeAfterSilence(frames);
    return frames;
}

std::optional<FrameAssembler::Clock::time_point> FrameAssembler::deadline() const
{
    if (m_buffer.empty())
        return std::nullopt;
    return m_lastByte + m_silence;
}

}  // namespace lumaro::ctrlsim
