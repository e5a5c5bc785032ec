/*
 * Drives the controller simulator's text command interpreter against a bus that holds controllers
 * at addresses 1 and 2. Each command line is answered with ok and its values, or error and a
 * reason. The commands read and write registers, set and clear faults, add and remove devices, and
 * move or rate the simulated clock. Others report the frames the bus was given and how many reads
 * each address and register got. The interpreter reads real time through a callback that returns
 * the test's now, so a test moves time by adding to it.
 */
#include "tools/ctrlsim/CommandInterpreter.h"
#include "tools/ctrlsim/Crc16.h"

#include <gtest/gtest.h>

#include <regex>

using namespace lumaro::ctrlsim;

namespace {

struct Session {
    // Members are built in order of declaration: now must exist before the clock and the
    // interpreter's callback use it.
    SimClock::TimePoint now = SimClock::TimePoint{} + std::chrono::hours(1);
    // The clock starts at 10 * 3600 s, which the clock command shows as day 0 10:00:00, and it
    // runs at speed 1.
    SimClock clock{10 * 3600.0, 1, now};
    Bus bus{5, 10 * 3600.0};
    // The callback returns this session's now, so adding to s.now is real time passing for the
    // clock.
    CommandInterpreter interpreter{bus, clock, [this] { return now; }};

    Session()
    {
        bus.addController(1);
        bus.addController(2);
    }
};

}  // namespace

TEST(SimCommandInterpreter, AnswersEveryLineWithOkOrError)
{
    struct Case {
        const char *command;
        const char *answer;  // a regular expression for the whole answer
    };
    const Case cases[] = {
        {"list", "ok 1 2"},
        {"get 1 001A", "ok 1"},
        {"get 2 0x001a", "ok 2"},
        {"get 1 E01D 3", "ok 15 5 5"},
        {"get 1 0100 35", "ok( \\d+){35}"},
        {"get 1 F721 10", "ok( \\d+){10}"},
        {"get 1 0200", "error registers outside the readable blocks"},
        {"get 9 0100", "error no device 9"},
        {"get 1 0100 0", "error usage: .*"},
        {"set 1 E002 0x1F4", "ok"},
        {"set 1 0100 250", "ok"},
        {"set 1 0100 65536", "error usage: .*"},
        {"set 1 0200 1", "error register 0200 cannot be set"},
        {"set 1 001A 2", "error device 2 is already on the bus"},
        {"unset 1 0101", "error register 0101 is not held"},
        {"dump 1", "ok 000A=\\d+ .* 001A=1 0100=\\d+ .* 0122=\\d+ E001=\\d+ .* E021=\\d+ E327=0"},
        {"fault 1:slow:250", "ok"},
        {"fault 1:slow:x", "error bad parameter for slow: x"},
        {"fault 3:silent", "error no device 3"},
        {"fault bus:silent", "error silent is a fault of one device, not of the bus"},
        {"fault 1", "error fault needs ID:KIND"},
        {"faults", "ok"},
        {"clear 2", "ok"},
        {"clear bus", "ok"},
        {"clear x", "error usage: .*"},
        {"add 2", "error device 2 is already on the bus"},
        {"add 248", "error usage: add ID"},
        {"remove 7", "error no device 7"},
        {"clock", "ok day 0 10:00:00"},
        {"advance 50400", "ok day 1 00:00:00"},
        {"advance -5", "error usage: .*"},
        {"speed 0", "ok"},
        {"speed fast", "error usage: .*"},
        {"frames", "ok 0"},
        {"frames 0", "ok 0"},
        {"frames 255", "ok 0"},
        {"frames 256", "error usage: frames \\[ADDRESS\\]"},
        {"frames x", "error usage: .*"},
        {"frames 1 2", "error usage: .*"},
        {"reads 1 000A", "ok 0"},
        {"reads 256 000A", "error usage: reads ADDRESS REG"},
        {"reads 1", "error usage: .*"},
        {"reads 1 x", "error usage: .*"},
        {"", "error empty command"},
        {"   ", "error empty command"},
        {"reboot 1", "error unknown command reboot"},
    };
    // Each command gets a new session, so a set, fault or add in one case cannot change the answer
    // of another. regex_match has to match the whole answer.
    for (const Case &c : cases) {
        Session s;
        const std::string answer = s.interpreter.execute(c.command);
        EXPECT_TRUE(std::regex_match(answer, std::regex(c.answer)))
            << "command '" << c.command << "' answered '" << answer << "'";
    }
}

TEST(SimCommandInterpreter, ChangesTheBus)
{
    Session s;
    auto run = [&](const char *command) { return s.interpreter.execute(command); };

    EXPECT_EQ(run("set 1 0100 42"), "ok");
    EXPECT_EQ(run("get 1 0100"), "ok 42");
    EXPECT_EQ(run("unset 1 0100"), "ok");
    EXPECT_NE(run("get 1 0100"), "ok 42");

    EXPECT_EQ(run("set 1 010A 0"), "ok");
    // substr(3) drops the leading ok and its space, leaving the register value.
    const auto status = std::stoi(run("get 1 0120").substr(3));
    EXPECT_EQ(status & 0x8000, 0);
    // A new load mode acts at once, without waiting for the clock.
    EXPECT_EQ(run("set 1 E01D 17"), "ok");
    EXPECT_EQ(std::stoi(run("get 1 0120").substr(3)) & 0x8000, 0x8000);

    EXPECT_EQ(run("fault 2:split:70"), "ok");
    EXPECT_EQ(run("fault bus:noise"), "ok");
    EXPECT_EQ(run("faults"), "ok 2:split:70 bus:noise:200");
    EXPECT_EQ(run("fault 1:wrongaddr"), "ok");
    // The new fault on device 1 is listed before the one on device 2 and the bus fault, not in the
    // order the faults were set.
    EXPECT_EQ(run("faults"), "ok 1:wrongaddr 2:split:70 bus:noise:200");
    EXPECT_EQ(run("clear all"), "ok");
    EXPECT_EQ(run("faults"), "ok");

    // Register 001A holds the device address: writing 9 moves device 2 to address 9, which frees
    // address 2 for the added device.
    EXPECT_EQ(run("set 2 001A 9"), "ok");
    EXPECT_EQ(run("add 2"), "ok");
    EXPECT_EQ(run("remove 1"), "ok");
    EXPECT_EQ(run("list"), "ok 2 9");
    EXPECT_EQ(run("get 9 001A"), "ok 9");

    // The clock runs with the real one at its speed, and can be stopped and moved.
    s.now += std::chrono::seconds(30);
    // At speed 1, 30 s of real time moves the clock 30 s. At speed 60, 60 s of real time moves it
    // 3600 s, to 11:00:30. At speed 0 five hours change nothing, and advance 3600 reaches
    // 12:00:30.
    EXPECT_EQ(run("clock"), "ok day 0 10:00:30");
    EXPECT_EQ(run("speed 60"), "ok");
    s.now += std::chrono::seconds(60);
    EXPECT_EQ(run("clock"), "ok day 0 11:00:30");
    EXPECT_EQ(run("speed 0"), "ok");
    s.now += std::chrono::hours(5);
    EXPECT_EQ(run("clock"), "ok day 0 11:00:30");
    EXPECT_EQ(run("advance 3600"), "ok day 0 12:00:30");

    // Frames for addresses nobody holds are counted too: a test can see what was sent.
    Bytes frame{0x63, 0x03, 0x00, 0x0A, 0x00, 0x11};
    // This frame goes to address 99, which no device holds, so the bus gives no answer. It is
    // still counted, and frames 99 lists it.
    appendCrc(frame);
    EXPECT_TRUE(s.bus.handleFrame(frame).empty());
    EXPECT_EQ(run("frames"), "ok 1 " + toHex(frame));
    // Counted per address as well: a test can see that nothing went to an address.
    Bytes toTwo{0x02, 0x03, 0x00, 0x0A, 0x00, 0x01};
    appendCrc(toTwo);
    EXPECT_FALSE(s.bus.handleFrame(toTwo).empty());
    EXPECT_EQ(run("frames"), "ok 2 " + toHex(toTwo));
    // frames with an address counts only the frames sent to that address: one for 99, one for 2,
    // none for 9.
    EXPECT_EQ(run("frames 99"), "ok 1 " + toHex(frame));
    EXPECT_EQ(run("frames 2"), "ok 1 " + toHex(toTwo));
    EXPECT_EQ(run("frames 9"), "ok 0");

    // Reads are counted by address and first register: identification apart from live data.
    Bytes live{0x02, 0x03, 0x01, 0x00, 0x00, 0x23};
    appendCrc(live);
    s.bus.handleFrame(live);
    s.bus.handleFrame(live);
    Bytes badCrc = toTwo;
    badCrc.back() ^= 0xFF;
    s.bus.handleFrame(badCrc);
    Bytes write{0x02, 0x06, 0x00, 0x0A, 0x00, 0x01};
    appendCrc(write);
    s.bus.handleFrame(write);
    // The read of 000A and the two reads of 0100 at address 2 are counted by their first register.
    // The frame with a spoiled CRC and the write are not counted, so 000A stays at 1.
    EXPECT_EQ(run("reads 2 000A"), "ok 1");
    EXPECT_EQ(run("reads 2 0100"), "ok 2");
    EXPECT_EQ(run("reads 99 000A"), "ok 1");
    EXPECT_EQ(run("reads 1 000A"), "ok 0");
}
