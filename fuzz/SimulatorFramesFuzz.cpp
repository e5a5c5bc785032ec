// The simulator's frame assembly: bytes arriving in pieces at any times come out as
// frames that are pieces of the stream with a valid CRC, and nothing stays pending
// once the line has been silent.

#include "fuzz/FuzzInput.h"
#include "tools/ctrlsim/Crc16.h"
#include "tools/ctrlsim/FrameAssembler.h"

#include <algorithm>

using namespace lumaro;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace std::chrono;
    const auto silence = milliseconds(4);
    ctrlsim::FrameAssembler assembler(silence);
    fuzz::FuzzInput in(data, size);
    ctrlsim::Bytes stream;
    std::vector<ctrlsim::Bytes> frames;
    auto now = ctrlsim::FrameAssembler::Clock::time_point{} + hours(1);
    for (int piece = 0; piece < 64; ++piece) {
        const auto chunk = in.bytes(40);
        if (chunk.empty())
            break;
        stream.insert(stream.end(), chunk.begin(), chunk.end());
        now += microseconds(in.byte() * 100);
        assembler.feed(chunk, now);
        for (auto &frame : assembler.takeFrames(now))
            frames.push_back(std::move(frame));
    }
    now += silence * 2;
    for (auto &frame : assembler.takeFrames(now))
        frames.push_back(std::move(frame));
    check(assembler.idle(), "bytes still pending after a silence");
    for (const auto &frame : frames) {
        check(ctrlsim::hasValidCrc(frame), "a frame with a bad CRC came out");
        check(std::search(stream.begin(), stream.end(), frame.begin(), frame.end()) != stream.end(),
              "a frame that is no piece of the stream");
    }
    return 0;
}
