/*
 * Checks how the simulator reads its command line. `parseOptions` takes the arguments as separate
 * words and returns either filled `Options` or an error text. `parseFaultSpec` turns one fault
 * specification into an optional address plus a `Fault`, and `formatFault` turns that `Fault` back
 * into text. The tests cover the values read and their defaults, a set of lines that must be
 * refused with a message, and each fault kind with and without its parameter.
 */
#include "tools/ctrlsim/Options.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace lumaro::ctrlsim;

namespace {

// Splits on runs of whitespace with no quoting, so a test can write its arguments as one line; an
// empty line gives an empty list.
std::vector<std::string> words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> list;
    for (std::string w; in >> w;)
        list.push_back(w);
    return list;
}

}  // namespace

TEST(SimOptions, ReadsTheCommandLine)
{
    // `--device` may repeat and takes comma lists, so "1,2" then "7" give {1, 2, 7}; the three
    // `--fault` options keep the order they were given in.
    const auto parsed = parseOptions(words(
        "--link /tmp/x/com1 --baud 19200 --device 1,2 --device 7 --seed 99 --fault 2:slow:150 "
        "--fault bus:noise --fault 7:silent --start 06:30 --speed 60"));
    ASSERT_TRUE(parsed.options) << parsed.error;
    const Options &o = *parsed.options;
    EXPECT_EQ(o.link, "/tmp/x/com1");
    EXPECT_EQ(o.baud, 19200);
    EXPECT_EQ(o.devices, (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(o.seed, 99u);
    ASSERT_EQ(o.faults.size(), 3u);
    EXPECT_EQ(o.faults[0].address, 2);
    EXPECT_EQ(o.faults[0].fault, (Fault{FaultKind::Slow, 150}));
    // "bus" in the address place gives no address, and noise written without a parameter takes
    // 200.
    EXPECT_EQ(o.faults[1].address, std::nullopt);
    EXPECT_EQ(o.faults[1].fault, (Fault{FaultKind::Noise, 200}));
    EXPECT_EQ(o.faults[2].fault, (Fault{FaultKind::Silent, std::nullopt}));
    // `--start` is read as seconds since midnight: 06:30 is 6.5 × 3600 = 23400.
    EXPECT_EQ(o.startSeconds, 6.5 * 3600);
    EXPECT_EQ(o.speed, 60);

    // Only `--link` and one device are given, so the other fields show their defaults: 9600 baud,
    // seed 1, start 10:00 (36000 s) and speed 1.
    const auto defaults = parseOptions(words("--link l --device 3"));
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->baud, 9600);
    EXPECT_EQ(defaults.options->seed, 1u);
    EXPECT_EQ(defaults.options->startSeconds, 10 * 3600);
    EXPECT_EQ(defaults.options->speed, 1);
}

TEST(SimOptions, RefusesWhatCannotBeServed)
{
    const char *lines[] = {
        "--device 1",
        "--link l --device 0",
        "--link l --device 248",
        "--link l --device 1,1",
        "--link l --device 1,x",
        "--link l --baud 0",
        "--link l --seed -1",
        "--link l --device 1 --fault 2:silent",
        "--link l --device 1 --fault 1:loud",
        "--link l --device 1 --fault 1:badcrc:3",
        "--link l --device 1 --fault 1:noise",
        "--link l --start 25:00",
        "--link l --start 7",
        "--link l --speed -1",
        "--link l --colour red",
        "--link",
    };
    for (const char *line : lines) {
        const auto parsed = parseOptions(words(line));
        EXPECT_FALSE(parsed.options) << line;
        // Every line must give no options and also a non-empty error, so a refusal without a
        // message fails as well.
        EXPECT_FALSE(parsed.error.empty()) << line;
    }
}

TEST(SimFault, SpecificationsWithTheirParameters)
{
    // The address is empty for a bus-wide fault; `fault` is what parsing should yield once
    // defaults are filled in; `formatted` is the text `formatFault` gives back.
    struct Case {
        const char *text;
        std::optional<int> address;
        Fault fault;
        const char *formatted;
    };
    // Kinds with a default show it even when the text left it out (split 40, slow 300, exception
    // 4, noise 200). Silent, badcrc, garbage, truncated and wrongaddr have no parameter unless one
    // is written. Address 247 is accepted.
    const Case cases[] = {
        {"1:silent", 1, {FaultKind::Silent, std::nullopt}, "silent"},
        {"2:badcrc", 2, {FaultKind::BadCrc, std::nullopt}, "badcrc"},
        {"3:garbage", 3, {FaultKind::Garbage, std::nullopt}, "garbage"},
        {"4:truncated", 4, {FaultKind::Truncated, std::nullopt}, "truncated"},
        {"4:truncated:5", 4, {FaultKind::Truncated, 5}, "truncated:5"},
        {"5:split", 5, {FaultKind::Split, 40}, "split:40"},
        {"5:split:120", 5, {FaultKind::Split, 120}, "split:120"},
        {"6:slow", 6, {FaultKind::Slow, 300}, "slow:300"},
        {"7:wrongaddr", 7, {FaultKind::WrongAddress, std::nullopt}, "wrongaddr"},
        {"7:wrongaddr:0", 7, {FaultKind::WrongAddress, 0}, "wrongaddr:0"},
        {"247:exception", 247, {FaultKind::Exception, 4}, "exception:4"},
        {"8:exception:2", 8, {FaultKind::Exception, 2}, "exception:2"},
        {"bus:noise", std::nullopt, {FaultKind::Noise, 200}, "noise:200"},
        {"bus:noise:50", std::nullopt, {FaultKind::Noise, 50}, "noise:50"},
    };
    for (const Case &c : cases) {
        const FaultParse parsed = parseFaultSpec(c.text);
        ASSERT_TRUE(parsed.spec) << c.text << ": " << parsed.error;
        EXPECT_EQ(parsed.spec->address, c.address) << c.text;
        EXPECT_EQ(parsed.spec->fault, c.fault) << c.text;
        // The formatted text holds only the kind and its parameter, never the address.
        EXPECT_EQ(formatFault(parsed.spec->fault), c.formatted);
    }
    // Each of these must be refused: no address, address 0, slow on the bus, a negative or
    // oversized slow delay, exception 0, noise 5 (50 is accepted), truncated 0, a non-numeric
    // address, and an empty kind.
    for (const char *bad : {"silent", "0:silent", "bus:slow", "1:slow:-5", "1:slow:99999999", "1:exception:0",
                            "bus:noise:5", "1:truncated:0", "x:silent", "1:"})
        EXPECT_FALSE(parseFaultSpec(bad).spec) << bad;
}
