/*
 * Runs the simulator as a separate process on a bus with devices 1 and 2, talks to it over its
 * serial link with RawLine, and checks reply timing and each fault the control channel can inject.
 * The fixture starts the bus with --speed 0, opens the link and sends one product-information
 * request to device 1. It keeps the 39-byte reply as the fault-free reference for the fault cases.
 * Faults are set and cleared through command, and the line is flushed between cases.
 */
#include "tools/ctrlsim/Crc16.h"
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include "tests/ctrlsim/RawLine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace lumaro::ctrlsim;
using namespace lumaro::ctrlsim::test;
using namespace std::chrono_literals;

namespace {

using Chunks = std::vector<RawLine::Chunk>;

// Device 1, function 3, 0x11 = 17 registers from 0x000A. The reply has 3 header bytes, 34 data
// bytes and 2 CRC bytes, 39 in all.
const Bytes infoRequest = fromHex("01 03 000A 0011");

// True when needle appears as one contiguous run inside haystack.
bool contains(const Bytes &haystack, const Bytes &needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class SimulatedBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_sim = std::make_unique<SimulatorProcess>(
            SimulatorProcess::busArguments(m_dir.filePath("com1"), {1, 2}, {"--speed", "0"}));
        ASSERT_TRUE(m_sim->start());
        m_line = std::make_unique<RawLine>(m_sim->linkPath().toStdString());
        ASSERT_TRUE(m_line->isOpen());
        m_line->send(infoRequest);
        // collect gathers what arrives within the window as timed chunks, and joined concatenates
        // their bytes.
        m_good = joined(m_line->collect(150));
        ASSERT_EQ(m_good.size(), 39u);
        ASSERT_TRUE(hasValidCrc(m_good));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SimulatorProcess> m_sim;
    std::unique_ptr<RawLine> m_line;
    Bytes m_good;
};

}  // namespace

TEST_F(SimulatedBus, RepliesInOnePieceWithinTwentyMilliseconds)
{
    // Starts at one hour so that the first reply always becomes the best.
    std::chrono::steady_clock::duration best = 1h;
    for (int i = 0; i < 5; ++i) {
        m_line->send(infoRequest);
        const Chunks chunks = m_line->collect(120);
        // Each reply must arrive as one chunk.
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].bytes, m_good);
        EXPECT_LT(chunks[0].at, 100ms);
        best = std::min(best, chunks[0].at);
    }
    // Under a loaded test machine single replies can be late; the best of five shows
    // what the simulator itself takes.
    EXPECT_LT(best, 20ms);
}

TEST_F(SimulatedBus, EachFaultKindDoesWhatItSays)
{
    struct Case {
        const char *fault;
        bool sendRequest;
        int windowMs;
        std::function<void(const Chunks &, const Bytes &good)> check;
    };
    // Each case sets one fault, sends the request or a lone byte, collects for windowMs and passes
    // the chunks and the reference reply to its check. A number after the kind tunes it: truncated
    // keeps 19 bytes or the given count, and split waits that many milliseconds between halves of
    // 19 and 20 bytes. slow delays the whole reply. wrongaddr answers from 2 instead of 1, or from
    // the given address, with a fresh valid CRC. exception replies with function 0x83 and code 04,
    // or the given code.
    const Case cases[] = {
        {"1:silent", true, 300, [](const Chunks &c, const Bytes &) { EXPECT_TRUE(c.empty()); }},
        {"1:badcrc", true, 150,
         [](const Chunks &c, const Bytes &good) {
             const Bytes got = joined(c);
             ASSERT_EQ(got.size(), good.size());
             EXPECT_TRUE(std::equal(good.begin(), good.end() - 2, got.begin()));
             EXPECT_FALSE(hasValidCrc(got));
         }},
        {"1:garbage", true, 150,
         [](const Chunks &c, const Bytes &good) {
             const Bytes got = joined(c);
             EXPECT_EQ(got.size(), good.size());
             EXPECT_NE(got, good);
             EXPECT_FALSE(hasValidCrc(got));
         }},
        {"1:truncated", true, 150,
         [](const Chunks &c, const Bytes &good) { EXPECT_EQ(joined(c), Bytes(good.begin(), good.begin() + 19)); }},
        {"1:truncated:5", true, 150,
         [](const Chunks &c, const Bytes &good) { EXPECT_EQ(joined(c), Bytes(good.begin(), good.begin() + 5)); }},
        {"1:split:80", true, 250,
         [](const Chunks &c, const Bytes &good) {
             ASSERT_EQ(c.size(), 2u);
             EXPECT_GE(c[1].at - c[0].at, 70ms);
             EXPECT_EQ(c[0].bytes.size(), good.size() / 2);
             EXPECT_EQ(joined(c), good);
         }},
        {"1:slow:150", true, 400,
         [](const Chunks &c, const Bytes &good) {
             ASSERT_EQ(c.size(), 1u);
             EXPECT_GE(c[0].at, 145ms);
             EXPECT_EQ(c[0].bytes, good);
         }},
        {"1:wrongaddr", true, 150,
         [](const Chunks &c, const Bytes &good) {
             const Bytes got = joined(c);
             ASSERT_EQ(got.size(), good.size());
             EXPECT_EQ(got[0], 2);
             EXPECT_TRUE(std::equal(good.begin() + 1, good.end() - 2, got.begin() + 1));
             EXPECT_TRUE(hasValidCrc(got));
         }},
        {"1:wrongaddr:0", true, 150,
         [](const Chunks &c, const Bytes &) {
             const Bytes got = joined(c);
             ASSERT_FALSE(got.empty());
             EXPECT_EQ(got[0], 0);
             EXPECT_TRUE(hasValidCrc(got));
         }},
        {"1:exception", true, 150,
         [](const Chunks &c, const Bytes &) { EXPECT_EQ(joined(c), withCrc(fromHex("01 83 04"))); }},
        {"1:exception:2", true, 150,
         [](const Chunks &c, const Bytes &) { EXPECT_EQ(joined(c), withCrc(fromHex("01 83 02"))); }},
        {"bus:noise:20", false, 300,
         [](const Chunks &c, const Bytes &) {
             // Bursts of one to three bytes every 20 ms; a slow reader may get two at once.
             EXPECT_GE(c.size(), 2u);
             EXPECT_GE(joined(c).size(), 2u);
             // At most three bytes per burst over 300 / 20 + 1 = 16 bursts gives the 48-byte
             // ceiling.
             EXPECT_LE(joined(c).size(), 3u * (300 / 20 + 1));
         }},
        {"bus:noise:20", true, 300,
         [](const Chunks &c, const Bytes &good) { EXPECT_TRUE(contains(joined(c), good)); }},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.sendRequest ? " with a request" : ""));
        // clear all removes the previous case's fault before the next one is set, so faults never
        // stack.
        ASSERT_EQ(m_sim->command("clear all"), "ok");
        ASSERT_EQ(m_sim->command(QString("fault ") + c.fault), "ok");
        // Flushing drops bytes still pending from the previous case.
        m_line->flush();
        if (c.sendRequest)
            m_line->send(infoRequest);
        else
            m_line->send(fromHex("7F"));  // nobody's address: only starts the clock
        c.check(m_line->collect(c.windowMs), m_good);
    }

    // Without faults the line is quiet.
    ASSERT_EQ(m_sim->command("clear all"), "ok");
    m_line->flush();
    m_line->send(fromHex("7F"));
    EXPECT_TRUE(m_line->collect(200).empty());

    // Device 2 has no fault of its own and answers in full through all of this.
    ASSERT_EQ(m_sim->command("fault 1:silent"), "ok");
    m_line->flush();
    // Device 2's address register, 0x001A, reads back 2 while device 1 is silent.
    m_line->send(fromHex("02 03 001A 0001"));
    EXPECT_EQ(joined(m_line->collect(150)), withCrc(fromHex("02 03 02 0002")));
}

TEST_F(SimulatedBus, FaultedRepliesStillCarryOutTheRequest)
{
    ASSERT_EQ(m_sim->command("fault 1:badcrc"), "ok");
    // Writes 0 to 0x010A on device 1 while its reply is corrupted. The collect only waits out that
    // reply, and the get over the control channel shows that the write still took effect.
    m_line->send(fromHex("01 06 010A 0000"));
    m_line->collect(100);
    EXPECT_EQ(m_sim->command("get 1 010A"), "ok 0");

    // A silent controller does not hear the request at all.
    ASSERT_EQ(m_sim->command("fault 1:silent"), "ok");
    // Writing 1 while silent leaves the register at 0, because the request is never processed.
    m_line->send(fromHex("01 06 010A 0001"));
    m_line->collect(100);
    EXPECT_EQ(m_sim->command("get 1 010A"), "ok 0");
}
