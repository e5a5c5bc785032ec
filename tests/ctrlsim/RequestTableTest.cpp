/*
 * Drives the simulated `Bus` directly through `handleFrame`, with no serial line, and compares
 * each reply with the one expected. `transact` appends the CRC to the request, requires a single
 * undelayed reply with a valid CRC, and strips that CRC. `registers` reads a controller's model to
 * check side effects. The table test builds a fresh bus with controllers 1 and 2 for every case.
 * The other tests check frames with their CRC as they travel, the reply length of each register
 * block, and a whole parameter-block write.
 */
#include "tools/ctrlsim/Bus.h"
#include "tools/ctrlsim/Crc16.h"

#include "tests/ctrlsim/RawLine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumaro::ctrlsim;
using lumaro::ctrlsim::test::fromHex;
using lumaro::ctrlsim::test::withCrc;

namespace {

// Sends one request (CRC appended here) and returns the reply without its CRC, or
// nothing when no reply came; a reply with a bad CRC fails the test.
std::optional<Bytes> transact(Bus &bus, const Bytes &request)
{
    // Each piece the bus sends carries its bytes and a delay; an empty list means the bus stayed
    // silent.
    const auto sent = bus.handleFrame(withCrc(request));
    if (sent.empty())
        return std::nullopt;
    EXPECT_EQ(sent.size(), 1u) << "a reply goes out in one piece";
    EXPECT_EQ(sent[0].delayMs, 0);
    const Bytes &frame = sent[0].bytes;
    EXPECT_TRUE(hasValidCrc(frame)) << toHex(frame);
    // The last two bytes are the CRC, so the expected replies are written without it.
    return Bytes(frame.begin(), frame.end() - 2);
}

std::vector<std::uint16_t> registers(Bus &bus, int address, std::uint16_t start, int count)
{
    return bus.controller(address)->read(start, count).value();
}

// `check` runs afterwards on the same bus to look at side effects; a case with an empty `check`
// skips that step.
struct Case {
    const char *name;
    const char *request;  // without CRC
    const char *reply;  // without CRC; empty: no reply at all
    std::function<void(Bus &)> check;
};

}  // namespace

// The refused reads mark the block bounds. The live block holds 0x23 = 35 registers from 0x0100,
// up to 0x0122, so a read of 4 from 0x0120 runs past its end. History days sit at 0xF000 plus the
// day, so 0xF721 is day 1825 and 0xF722 lies beyond it.
TEST(SimRequestTable, ControllerSpecificFunctionsAndAddressChange)
{
    // As the case names show, an exception reply sets the top bit of the function (0x06 becomes
    // 0x86, 0x10 becomes 0x90) and carries one code. 01 marks an unknown function, 02 a register
    // outside a block or a read-only one, and 03 a bad value or length.
    const Case cases[] = {
        {"factory reset is echoed", "01 78 0000 0001", "01 78 0000 0001",
         [](Bus &bus) {
             // The reset undoes the loop's setup: 0xE002 goes from 450 back to 200, 0xE01E from 9
             // back to 5, and the history from 0xF001 is empty.
             EXPECT_EQ(registers(bus, 1, 0xE002, 1)[0], 200);
             EXPECT_EQ(registers(bus, 1, 0xE01D, 3), (std::vector<std::uint16_t>{15, 5, 5}));
             EXPECT_EQ(registers(bus, 1, 0xF001, 10), std::vector<std::uint16_t>(10, 0));
         }},
        {"factory reset echoes its data bytes", "02 78 1234 5678", "02 78 1234 5678", {}},
        {"clear history is echoed and keeps the parameters", "02 79 0000 0001", "02 79 0000 0001",
         [](Bus &bus) {
             // Clearing the history leaves the 450 written to 0xE002 in place.
             EXPECT_EQ(registers(bus, 2, 0xE002, 1)[0], 450);
             EXPECT_EQ(registers(bus, 2, 0xF001, 10), std::vector<std::uint16_t>(10, 0));
             EXPECT_EQ(registers(bus, 2, 0xF721, 10), std::vector<std::uint16_t>(10, 0));
             // Today starts again from the present battery voltage.
             const auto today = registers(bus, 2, 0xF000, 10);
             EXPECT_EQ(today[0], registers(bus, 2, 0x0101, 1)[0]);
             EXPECT_EQ(today[1], today[0]);
             EXPECT_EQ(std::vector<std::uint16_t>(today.begin() + 2, today.end()), std::vector<std::uint16_t>(8, 0));
         }},
        {"factory reset of another length", "01 78 0000 0001 00", "01 F8 03", {}},
        {"RS485 role communication", "01 06 E327 0000", "01 06 E327 0000",
         [](Bus &bus) { EXPECT_EQ(bus.controller(1)->rs485Role(), 0); }},
        {"RS485 role parallel", "01 06 E327 0001", "01 06 E327 0001",
         [](Bus &bus) { EXPECT_EQ(bus.controller(1)->rs485Role(), 1); }},
        {"RS485 role out of range", "01 06 E327 0002", "01 86 03", {}},
        {"restart", "02 06 DF01 0001", "02 06 DF01 0001",
         [](Bus &bus) { EXPECT_EQ(bus.controller(2)->restartCount(), 1); }},
        {"restart with another value", "02 06 DF01 0000", "02 86 03", {}},
        {"load switch off", "01 06 010A 0000", "01 06 010A 0000",
         [](Bus &bus) { EXPECT_EQ(registers(bus, 1, 0x0120, 1)[0] & 0x8000, 0); }},
        {"load switch on", "01 06 010A 0001", "01 06 010A 0001",
         [](Bus &bus) { EXPECT_EQ(registers(bus, 1, 0x0120, 1)[0] & 0x8000, 0x8000); }},
        {"load switch out of range", "01 06 010A 0002", "01 86 03", {}},
        {"write to a read-only register", "01 06 0100 0001", "01 86 02", {}},
        {"address change answers from the old address", "01 06 001A 0005", "01 06 001A 0005",
         [](Bus &bus) {
             // The reply still comes from address 1, but from then on only 5 answers: a read at 5
             // returns the new address, and a read at 1 meets silence.
             EXPECT_EQ(bus.controller(1), nullptr);
             ASSERT_NE(bus.controller(5), nullptr);
             EXPECT_EQ(transact(bus, fromHex("05 03 001A 0001")), fromHex("05 03 02 0005"));
             EXPECT_EQ(transact(bus, fromHex("01 03 001A 0001")), std::nullopt);
         }},
        {"address change to its own address", "01 06 001A 0001", "01 06 001A 0001", {}},
        {"address change to an address in use", "01 06 001A 0002", "01 86 03",
         [](Bus &bus) { EXPECT_EQ(bus.addresses(), (std::vector<int>{1, 2})); }},
        {"address change to the broadcast address", "01 06 001A 0000", "01 86 03", {}},
        {"address change beyond 247", "01 06 001A 00F8", "01 86 03", {}},
        {"address register read", "02 03 001A 0001", "02 03 02 0002", {}},
        {"load working mode read", "01 03 E01D 0001", "01 03 02 000F", {}},
        {"load-mode block write", "01 10 E01D 0003 06 0000 0007 0006", "01 10 E01D 0003",
         [](Bus &bus) { EXPECT_EQ(registers(bus, 1, 0xE01D, 3), (std::vector<std::uint16_t>{0, 7, 6})); }},
        {"write of a part of the parameters", "01 10 E002 0001 02 0064", "01 90 02", {}},
        {"write whose byte count disagrees", "01 10 E01D 0003 04 0000 0005", "01 90 03", {}},
        {"read outside the blocks", "01 03 0200 0001", "01 83 02", {}},
        {"read across the end of the live block", "01 03 0120 0004", "01 83 02", {}},
        {"read of no register", "01 03 0100 0000", "01 83 03", {}},
        {"history day beyond 1825", "01 03 F722 000A", "01 83 02", {}},
        {"history read of eleven registers", "01 03 F000 000B", "01 83 02", {}},
        {"unknown function", "01 04 0100 0001", "01 84 01", {}},
        {"broadcast gets no answer", "00 78 0000 0001", "",
         [](Bus &bus) { EXPECT_EQ(registers(bus, 1, 0xE002, 1)[0], 450); }},
        {"absent device gets no answer", "09 03 000A 0011", "", {}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bus for each case, so no write or address change carries over to the next case.
        Bus bus(11, 12 * 3600.0);
        bus.addController(1);
        bus.addController(2);
        // Something for the factory reset to undo.
        bus.controller(1)->setRegister(0xE002, 450);
        bus.controller(2)->setRegister(0xE002, 450);
        // Gives the factory-reset case a changed load-mode register to restore.
        bus.controller(1)->setRegister(0xE01E, 9);

        const auto reply = transact(bus, fromHex(c.request));
        // An empty reply text means the bus must stay silent.
        if (std::string(c.reply).empty())
            EXPECT_EQ(reply, std::nullopt);
        else
            EXPECT_EQ(reply, fromHex(c.reply));
        if (c.check)
            c.check(bus);
    }
}

TEST(SimRequestTable, KnownFramesOnTheWire)
{
    Bus bus(1, 0);
    bus.addController(1);
    // Bytes as they travel, CRC included.
    auto sent = bus.handleFrame(fromHex("01 03 00 0A 00 11 A5 C4"));
    ASSERT_EQ(sent.size(), 1u);
    const Bytes &info = sent[0].bytes;
    // 3 header bytes, then 0x11 = 17 registers as 34 bytes, then 2 CRC bytes make 39. The address
    // register 0x001A is register 16 after 0x000A, so it lands at bytes 3 + 32 = 35 and 36.
    ASSERT_EQ(info.size(), 39u);
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 3), fromHex("01 03 22"));
    EXPECT_EQ(info[35], 0x00);  // address register, high byte
    EXPECT_EQ(info[36], 0x01);  // and low byte
    EXPECT_TRUE(hasValidCrc(info));

    sent = bus.handleFrame(fromHex("01 06 00 1A 00 05 68 0E"));
    ASSERT_EQ(sent.size(), 1u);
    // A single-register write is acknowledged with the whole request echoed, CRC included.
    EXPECT_EQ(sent[0].bytes, fromHex("01 06 00 1A 00 05 68 0E"));
    EXPECT_EQ(bus.addresses(), std::vector<int>{5});

    // These are the bytes of the first request with the address changed to 5, so the CRC no longer
    // matches and the controller, now at 5, stays silent.
    EXPECT_TRUE(bus.handleFrame(fromHex("05 03 00 0A 00 11 A5 C4")).empty()) << "bad CRC: no answer";
}

TEST(SimRequestTable, ReplyLengthsOfEveryBlock)
{
    struct Case {
        const char *request;
        std::size_t length;  // without CRC
    };
    // A read reply is 3 bytes plus 2 per register: 17 registers give 37, 35 give 73, 33 give 69, 3
    // give 9, 1 gives 5, and 10 give 23. The reset and clear-history functions echo their 6 bytes.
    const Case cases[] = {
        {"01 03 000A 0011", 37}, {"01 03 0100 0023", 73}, {"01 03 E001 0021", 69},
        {"01 03 E01D 0003", 9},  {"01 03 E01D 0001", 5},  {"01 03 F000 000A", 23},
        {"01 03 F721 000A", 23}, {"01 78 0000 0001", 6},  {"01 79 0000 0001", 6},
    };
    Bus bus(3, 12 * 3600.0);
    bus.addController(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        const auto reply = transact(bus, fromHex(c.request));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->size(), c.length);
        // The function byte equals the request's, so none of these replies is an exception.
        EXPECT_EQ((*reply)[1], fromHex(c.request)[1]);
    }
}

TEST(SimRequestTable, ParameterBlockWriteIsAcknowledgedAndStored)
{
    Bus bus(3, 12 * 3600.0);
    bus.addController(4);
    // 0x21 = 33 registers, so the byte count is 0x42 = 66; 7 header bytes plus 66 make the 73
    // checked below.
    Bytes request = fromHex("04 10 E001 0021 42");
    std::vector<std::uint16_t> values;
    for (int k = 0; k < 33; ++k) {
        // 0x0101 × k + 7 gives different high and low bytes for each word (k = 2 gives 0x0209), so
        // a byte swap or a shift would show.
        values.push_back(static_cast<std::uint16_t>(0x0101 * k + 7));
        appendWord(request, values.back());
    }
    ASSERT_EQ(request.size(), 73u);
    // The acknowledgement repeats only the address, function, start and count.
    EXPECT_EQ(transact(bus, request), fromHex("04 10 E001 0021"));
    EXPECT_EQ(registers(bus, 4, 0xE001, 33), values);
}
