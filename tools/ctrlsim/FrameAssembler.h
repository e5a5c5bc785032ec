#pragma once

#include "tools/ctrlsim/Bytes.h"

#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace lumaro::ctrlsim {

// Cuts the bytes that arrive from the master into request frames. A frame whose function
// code tells its length ends as soon as that many bytes are in; any frame also ends with
// a silence of 3.5 characters. Frames with a bad CRC are dropped without a word, as a
// controller does; after such a frame the search starts again one byte further on, so a
// stray byte before a request does not cost the request.
class FrameAssembler {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameAssembler(Clock::duration silence) : m_silence(silence) {}

    // The silence of 3.5 characters of 11 bits at the baud rate, but at least a few
    // milliseconds, since a pseudo-terminal's timing is the scheduler's.
    static Clock::duration silenceFor(int baud);

    void feed(std::span<const std::uint8_t> bytes, Clock::time_point now);
    // Frames complete by now, CRC included.
    std::vector<Bytes> takeFrames(Clock::time_point now);
    // When the pending bytes turn into a frame or are dropped, if any are pending.
    std::optional<Clock::time_point> deadline() const;
    bool idle() const { return m_buffer.empty(); }
    std::size_t droppedBytes() const { return m_dropped; }

private:
    // Length of the request starting at offset, when the bytes so far tell it.
    std::optional<std::size_t> expectedLength(std::size_t offset) const;
    // Offset of the first complete request of known length after the start.
    std::optional<std::size_t> nextKnownFrame() const;
    void takeKnownFrames(std::vector<Bytes> &frames);
    void takeAfterSilence(std::vector<Bytes> &frames);

    Clock::duration m_silence;
    Bytes m_buffer;
    Clock::time_point m_lastByte;
    std::size_t m_dropped = 0;
};

}  // namespace lumaro::ctrlsim
