/*
 * Feeds timestamped byte pieces into FrameAssembler and checks how it cuts the stream into Modbus
 * RTU request frames. A frame is cut by its function's known length once complete, or by a silence
 * gap when no length can be known. Stray bytes, bad CRCs and half frames are dropped. Time is
 * passed in rather than read from a clock, so each case is exact.
 */
#include "tools/ctrlsim/FrameAssembler.h"

#include "tests/ctrlsim/RawLine.h"

#include <gtest/gtest.h>

using namespace lumaro::ctrlsim;
using lumaro::ctrlsim::test::fromHex;
using lumaro::ctrlsim::test::withCrc;
using namespace std::chrono_literals;

namespace {

// The frames have three lengths: a read of 8 bytes, a function 0x78 frame of 8 bytes, and a
// three-register write of 15 bytes (7 header, 6 data, 2 CRC). The 0x2B frame can only be ended by
// silence.
const Bytes readLive = withCrc(fromHex("01 03 0100 0023"));
const Bytes reset = withCrc(fromHex("02 78 0000 0001"));
const Bytes loadMode = withCrc(fromHex("03 10 E01D 0003 06 0000 0005 0006"));
const Bytes unknown = withCrc(fromHex("01 2B 0E 01 00"));

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

TEST(SimFrameAssembler, CutsFramesByLengthOrSilence)
{
    struct Case {
        const char *name;
        std::vector<Bytes> pieces;  // fed one after the other, 1 ms apart
        std::vector<Bytes> beforeSilence;
        std::vector<Bytes> afterSilence;
    };
    const Bytes badCrc = [] {
        Bytes b = readLive;
        b[7] ^= 0xFF;
        return b;
    }();
    const Case cases[] = {
        {"one read", {readLive}, {readLive}, {}},
        {"three requests in one burst", {concat({readLive, reset, loadMode})}, {readLive, reset, loadMode}, {}},
        {"a request in single bytes", [] {
             std::vector<Bytes> bytes;
             for (auto b : loadMode)
                 bytes.push_back({b});
             return bytes;
         }(),
         {loadMode}, {}},
        {"a stray byte before a request", {concat({{0x55}, readLive})}, {readLive}, {}},
        {"a bad CRC is dropped, the next frame kept", {concat({badCrc, reset})}, {reset}, {}},
        {"a half request waits and is dropped at the silence", {Bytes(readLive.begin(), readLive.begin() + 5)}, {}, {}},
        {"an unknown function ends with the silence", {unknown}, {}, {unknown}},
        {"noise alone gives nothing", {fromHex("FF 00 13")}, {}, {}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameAssembler assembler(5ms);
        // Pieces are 1 ms apart, below the 5 ms silence, so any frame returned inside the loop was
        // cut by length alone. t + 10 ms is past the silence and flushes whatever remains.
        auto t = FrameAssembler::Clock::time_point{} + 1s;
        std::vector<Bytes> frames;
        for (const Bytes &piece : c.pieces) {
            assembler.feed(piece, t);
            for (auto &f : assembler.takeFrames(t))
                frames.push_back(f);
            t += 1ms;
        }
        EXPECT_EQ(frames, c.beforeSilence);
        EXPECT_EQ(assembler.takeFrames(t + 10ms), c.afterSilence);
        // After the silence the assembler must hold nothing and have no pending deadline.
        EXPECT_TRUE(assembler.idle());
        EXPECT_EQ(assembler.deadline(), std::nullopt);
    }
}

TEST(SimFrameAssembler, DeadlineIsTheSilenceAfterTheLastByte)
{
    FrameAssembler assembler(5ms);
    const auto t = FrameAssembler::Clock::time_point{} + 1s;
    assembler.feed(Bytes(readLive.begin(), readLive.begin() + 3), t);
    // The deadline is 5 ms after the last byte fed.
    EXPECT_EQ(assembler.deadline(), t + 5ms);
    EXPECT_TRUE(assembler.takeFrames(t + 4ms).empty());
    assembler.feed(Bytes(readLive.begin() + 3, readLive.end()), t + 4ms);
    // The rest arrives at t + 4 ms and completes the frame, which comes out at once by length
    // without waiting for the silence.
    EXPECT_EQ(assembler.takeFrames(t + 4ms), std::vector<Bytes>{readLive});
}

TEST(SimFrameAssembler, SilenceFollowsTheBaudRate)
{
    EXPECT_EQ(FrameAssembler::silenceFor(9600), 5ms);  // 4 ms, raised to the floor
    // The gap is 3.5 characters of 11 bits each: at 1200 baud, 3.5 × 11 / 1200 s = 32.083 ms. At
    // 115200 it is far below 5 ms, so the floor applies there too.
    EXPECT_EQ(FrameAssembler::silenceFor(1200), std::chrono::microseconds(32083));
    EXPECT_EQ(FrameAssembler::silenceFor(115200), 5ms);
}
