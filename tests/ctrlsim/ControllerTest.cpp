/*
 * Drives the simulated charge controller directly, with no serial line, and checks its register
 * map. The tests cover the product information block, live values over two simulated days, the
 * daily history that rolls at midnight, seeded determinism, the load output under each working
 * mode and switch, over-discharge faults, and held register overrides. Each test builds a
 * Controller or a Bus from a seed, moves simulated time forward with advanceTo or syncTo, and
 * reads through the helpers below. Those helpers turn a refused read into a test failure plus
 * zeros. A last test checks the sign-magnitude temperature byte codec.
 */
#include "tools/ctrlsim/Bus.h"
#include "tools/ctrlsim/Controller.h"
#include "tools/ctrlsim/SignMagnitude.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumaro::ctrlsim;

namespace {

// Simulated times are in seconds, which the time-of-day arithmetic with fmod(t, day) below relies
// on.
constexpr double hour = 3600;
constexpr double day = 86400;

// Reads count registers from start. When the controller refuses the read, the failure is recorded
// with the start address in hex and the count. A zero-filled vector of the requested size is still
// returned, so callers can index it without crashing.
std::vector<std::uint16_t> readRegs(const Controller &c, std::uint16_t start, int count)
{
    const auto values = c.read(start, count);
    EXPECT_TRUE(values.has_value()) << std::hex << start << " x" << std::dec << count;
    return values.value_or(std::vector<std::uint16_t>(static_cast<std::size_t>(count)));
}

std::uint16_t live(const Controller &c, std::uint16_t reg)
{
    return readRegs(c, reg, 1)[0];
}

// Joins two consecutive registers into a 32-bit total, high word first: registers holding 0x0001
// and 0x0002 give 65538.
std::uint32_t total(const Controller &c, std::uint16_t highReg)
{
    const auto r = readRegs(c, highReg, 2);
    return std::uint32_t(r[0]) << 16 | r[1];
}

// Bit 15 of register 0x0120 is the load output flag; its low byte holds the charging state checked
// in the live-value test.
bool loadBit(const Controller &c)
{
    return live(c, 0x0120) & 0x8000;
}

}  // namespace

TEST(SimController, ProductInformationFollowsTheBlockLayout)
{
    Bus bus(1, 10 * hour);
    ASSERT_EQ(bus.addController(5), "");
    const Controller &c = *bus.controller(5);
    // 17 registers from 0x000A give 34 bytes, unpacked high byte first so b follows the byte order
    // on the wire.
    const auto regs = readRegs(c, 0x000A, 17);
    std::vector<std::uint8_t> b;
    for (auto r : regs) {
        b.push_back(static_cast<std::uint8_t>(r >> 8));
        b.push_back(static_cast<std::uint8_t>(r & 0xFF));
    }
    // b[i] is reply byte i + 3.
    EXPECT_TRUE(b[0] == 24 || b[0] == 48 || b[0] == 96) << int(b[0]);
    EXPECT_GT(b[1], 0);
    EXPECT_GT(b[2], 0);
    // The model name is the 16 bytes b[5] through b[20], padded with a space at its end.
    const std::string model(b.begin() + 5, b.begin() + 21);
    EXPECT_EQ(model.substr(0, 7), "SC-MPPT");
    EXPECT_EQ(model.back(), ' ');
    for (char ch : model)
        EXPECT_TRUE(ch >= 0x20 && ch < 0x7F);
    EXPECT_EQ(b[21], 1);  // hardware version 1.x.y
    EXPECT_EQ(b[25], 2);  // device (software) version 2.x.y
    for (int i = 28; i < 32; ++i)
        EXPECT_LE(b[i], 99) << "serial byte " << i;
    // The last register of the block, 0x001A, holds the device address.
    EXPECT_EQ(regs[16], 5);

    // Moving the device re-keys it on the bus: the address register reports the new value, and the
    // old address no longer finds a controller.
    ASSERT_EQ(bus.changeAddress(5, 9), "");
    EXPECT_EQ(readRegs(*bus.controller(9), 0x001A, 1)[0], 9);
    EXPECT_EQ(bus.controller(5), nullptr);
}

TEST(SimController, LiveValuesFollowTheSunAndStayPlausible)
{
    // Four seeds, each a separate controller, so the plausibility bounds must hold across
    // differently generated systems.
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Controller c(seed, 1, 0);
        // Voltage bounds scale with the system voltage: a 24 V system gives scale 2, so the
        // battery must read between 18 and 32 V.
        const double scale = c.profile().systemVoltage / 12.0;
        std::uint32_t lastGenerated = total(c, 0x011C);
        std::uint32_t lastChargeAh = total(c, 0x0118);
        // Samples every half hour for two days (96 samples), so each time of day is seen twice and
        // midnight is crossed once.
        for (double t = 1800; t <= 2 * day; t += 1800) {
            c.advanceTo(t);
            // 35 registers from 0x0100, so r[n] is register 0x0100 + n and r[0x20] is 0x0120.
            const auto r = readRegs(c, 0x0100, 35);
            const double tod = std::fmod(t, day);
            SCOPED_TRACE("time " + std::to_string(tod / hour));
            EXPECT_LE(r[0], 100);
            // Battery voltage is in tenths of a volt: 132 reads as 13.2 V.
            EXPECT_GT(r[1] / 10.0, 9.0 * scale);
            EXPECT_LT(r[1] / 10.0, 16.0 * scale);
            // Register 0x0103 packs two sign-magnitude temperature bytes, the controller's in the
            // high byte and the battery's in the low byte.
            const int controllerTemp = decodeTemperature(r[3] >> 8);
            const int batteryTemp = decodeTemperature(r[3] & 0xFF);
            EXPECT_GT(controllerTemp, -30);
            EXPECT_LT(controllerTemp, 70);
            EXPECT_GT(batteryTemp, -30);
            EXPECT_LT(batteryTemp, 60);
            const bool loadOn = r[0x20] & 0x8000;
            // Register 0x0104 (load voltage) and register 0x0105 must be nonzero exactly when the
            // load flag is set, by day as well as by night.
            EXPECT_EQ(r[4] > 0, loadOn);
            EXPECT_EQ(r[5] > 0, loadOn);
            // Before 05:00 and after 19:00 no panel output is allowed.
            if (tod < 5 * hour || tod > 19 * hour) {
                EXPECT_EQ(r[9], 0);  // panel power
                EXPECT_EQ(r[2], 0);  // charge current
                EXPECT_EQ(r[0x20] & 0xFF, 0);  // not charging
            }
            // Around noon the panel must produce power, and the charging state must be one of the
            // four accepted values.
            if (tod >= 10 * hour && tod <= 14 * hour) {
                EXPECT_GT(r[9], 0);
                EXPECT_GT(r[7], r[1]);  // panel voltage above the battery's
                const int state = r[0x20] & 0xFF;
                EXPECT_TRUE(state == 2 || state == 4 || state == 5 || state == 6) << state;
            }
            // Panel power and voltage tell the panel current.
            if (r[7] > 0 && r[9] > 5) {
                // Panel voltage is in tenths and panel current in hundredths: 180 and 500 are 18.0
                // V and 5.00 A, a product of 90. The power register must agree within 5 percent
                // plus one.
                EXPECT_NEAR(r[7] / 10.0 * r[8] / 100.0, r[9], r[9] * 0.05 + 1);
            }
            // The 32-bit totals at 0x011C and 0x0118 never decrease, not even across midnight.
            const std::uint32_t generated = total(c, 0x011C);
            const std::uint32_t chargeAh = total(c, 0x0118);
            EXPECT_GE(generated, lastGenerated);
            EXPECT_GE(chargeAh, lastChargeAh);
            lastGenerated = generated;
            lastChargeAh = chargeAh;
            // Today's extremes hold the present battery voltage.
            EXPECT_LE(r[0x0B], r[1]);
            EXPECT_GE(r[0x0C], r[1]);
        }
        // A fresh controller with the same seed at time zero shows where the total started, so the
        // two days must have added to it.
        EXPECT_GT(lastGenerated, total(Controller(seed, 1, 0), 0x011C));
    }
}

TEST(SimController, MidnightMovesTodayIntoTheHistory)
{
    // Starts at noon, so today already has generated energy when midnight is crossed.
    Controller c(5, 1, 12 * hour);
    // Keeps the day 1 and day 2 records from before midnight, to check that each shifts one day
    // older.
    const auto before = readRegs(c, 0xF001, 10);
    const auto olderBefore = readRegs(c, 0xF002, 10);
    const auto operatingDays = live(c, 0x0115);
    // Ten seconds before midnight, the day-0 history record and the live statistics block at
    // 0x010B are the same ten registers.
    c.advanceTo(day - 10);
    const auto lastOfToday = readRegs(c, 0xF000, 10);
    EXPECT_EQ(readRegs(c, 0x010B, 10), lastOfToday);  // day 0 is today's statistics

    // Ten seconds past midnight the old today becomes day 1, the old day 1 becomes day 2, the old
    // day 2 becomes day 3, and today starts again from zero.
    c.advanceTo(day + 10);
    const auto yesterday = readRegs(c, 0xF001, 10);
    EXPECT_EQ(yesterday[8], lastOfToday[8]);  // generated energy: no sun in the last seconds
    EXPECT_EQ(yesterday[6], lastOfToday[6]);  // charge ampere-hours
    EXPECT_EQ(yesterday[4], lastOfToday[4]);  // highest charge power
    EXPECT_GT(yesterday[8], 0);
    EXPECT_EQ(readRegs(c, 0xF002, 10), before);
    EXPECT_EQ(readRegs(c, 0xF003, 10), olderBefore);
    const auto today = readRegs(c, 0xF000, 10);
    EXPECT_EQ(today[8], 0);
    EXPECT_EQ(today[6], 0);
    // The operating-day counter at 0x0115 grows by one at the rollover.
    EXPECT_EQ(live(c, 0x0115), operatingDays + 1);
}

TEST(SimController, HistoryReadsCoverDaysZeroTo1825)
{
    Controller c(9, 1, 15 * hour);
    // Day 0 of the history mirrors the live statistics block.
    EXPECT_EQ(readRegs(c, 0xF000, 10), readRegs(c, 0x010B, 10));
    // 0xF721 is day 1825, the oldest readable day, and 0xF722 is past the end. A read longer than
    // one ten-register record is refused.
    EXPECT_TRUE(c.read(0xF721, 10).has_value());
    EXPECT_FALSE(c.read(0xF722, 10).has_value());
    EXPECT_FALSE(c.read(0xF005, 11).has_value());
    const auto record = readRegs(c, 0xF00A, 10);
    // A shorter read returns the head of the record.
    EXPECT_EQ(readRegs(c, 0xF00A, 3), std::vector<std::uint16_t>(record.begin(), record.begin() + 3));
    EXPECT_GT(record[8], 0);
    EXPECT_LT(record[0], record[1]);  // lowest battery voltage below the highest

    // Days older than the controller's operating days can still be read, but they return all
    // zeros.
    const int operatingDays = live(c, 0x0115);
    if (operatingDays < 1825) {
        EXPECT_EQ(readRegs(c, static_cast<std::uint16_t>(0xF000 + operatingDays + 1), 10),
                  std::vector<std::uint16_t>(10, 0));
    }
}

TEST(SimController, TheSameSeedGivesTheSameBus)
{
    // Builds a bus with two controllers and runs it to 15 hours and 37 seconds. It then flattens
    // every register value, plus the history records for days 0, 100 and 1825 of both controllers,
    // into one vector.
    auto snapshot = [](std::uint64_t seed) {
        Bus bus(seed, 8 * hour);
        bus.addController(1);
        bus.addController(2);
        bus.syncTo(15 * hour + 37);
        std::vector<std::uint16_t> all;
        for (int a : {1, 2}) {
            for (const auto &[reg, value] : bus.controller(a)->allRegisters())
                all.push_back(value);
            for (std::uint16_t d : {0xF000, 0xF064, 0xF721}) {
                const auto h = *bus.controller(a)->read(d, 10);
                all.insert(all.end(), h.begin(), h.end());
            }
        }
        return all;
    };
    // The same seed must give the identical vector, and a different seed must differ somewhere.
    EXPECT_EQ(snapshot(42), snapshot(42));
    EXPECT_NE(snapshot(42), snapshot(43));
}

TEST(SimController, LoadFollowsTheWorkingMode)
{
    struct Case {
        int mode;
        bool loadSwitch;
        double time;
        bool on;
    };
    // Each case writes the mode into 0xE01D and 5 into each of the next two registers, sets the
    // load switch, and runs from midnight to the given time. In the table, mode 15 follows the
    // switch, and modes 16 and 17 keep the load on with the switch off. Mode 0 is on at night and
    // off at noon whatever the switch says. Mode 2 is on at 19:00 but off by 21:00, and mode 18 is
    // off at 22:00.
    const Case cases[] = {
        {15, true, 12 * hour, true},   {15, false, 12 * hour, false}, {15, true, 23 * hour, true},
        {16, false, 12 * hour, true},  {17, false, 3 * hour, true},   {17, false, 12 * hour, true},
        {0, true, 12 * hour, false},   {0, true, 22 * hour, true},    {0, false, 3 * hour, true},
        {2, true, 19 * hour, true},    {2, true, 21 * hour, false},   {2, true, 12 * hour, false},
        {18, true, 22 * hour, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE("mode " + std::to_string(k.mode) + " at " + std::to_string(k.time / hour));
        // A fresh controller per case, so no state leaks from one case into the next.
        Controller c(7, 1, 0);
        ASSERT_EQ(c.writeBlock(0xE01D, {static_cast<std::uint16_t>(k.mode), 5, 5}), Controller::WriteStatus::Ok);
        ASSERT_EQ(c.writeRegister(0x010A, k.loadSwitch ? 1 : 0), Controller::WriteStatus::Ok);
        c.advanceTo(k.time);
        EXPECT_EQ(loadBit(c), k.on);
    }
}

TEST(SimController, LoadSwitchActsAtOnceInManualMode)
{
    // At noon with the default settings the load starts on, and writes to the switch take effect
    // without advancing time.
    Controller c(7, 1, 12 * hour);
    ASSERT_TRUE(loadBit(c));
    ASSERT_EQ(c.writeRegister(0x010A, 0), Controller::WriteStatus::Ok);
    EXPECT_FALSE(loadBit(c));
    EXPECT_EQ(live(c, 0x010A), 0);
    EXPECT_EQ(live(c, 0x0104), 0);  // load voltage
    ASSERT_EQ(c.writeRegister(0x010A, 1), Controller::WriteStatus::Ok);
    EXPECT_TRUE(loadBit(c));
    EXPECT_EQ(live(c, 0x010A), 1);
}

TEST(SimController, OverDischargeCutsTheLoadAndSetsTheFaultBits)
{
    // Starts at 18:00, and mode 17 keeps the load on through the evening, so the load drains the
    // tiny battery before 20:00.
    Controller c(3, 1, 18 * hour);
    ASSERT_TRUE(c.setRegister(0xE002, 1));  // a 1 Ah battery cannot carry the load
    ASSERT_EQ(c.writeBlock(0xE01D, {17, 5, 5}), Controller::WriteStatus::Ok);
    const auto countBefore = live(c, 0x0116);
    c.advanceTo(20 * hour);
    // Bit 0 of 0x0121 must be set after the cut, and 0x0122 must report the same bits.
    EXPECT_TRUE(live(c, 0x0121) & 0x0001);
    EXPECT_EQ(live(c, 0x0122), live(c, 0x0121));
    EXPECT_FALSE(loadBit(c));
    EXPECT_EQ(live(c, 0x0104), 0);  // load voltage
    EXPECT_GT(live(c, 0x0116), countBefore);
}

TEST(SimController, HeldRegistersOverrideTheSimulationUntilReleased)
{
    // setRegister holds a value: the simulation keeps running underneath, but reads return the
    // held value until releaseRegister. releaseRegister reports false when nothing is held.
    Controller c(2, 1, 9 * hour);
    ASSERT_TRUE(c.setRegister(0x0100, 55));
    ASSERT_TRUE(c.setRegister(0x0121, 0x1209));
    c.advanceTo(13 * hour);
    EXPECT_EQ(live(c, 0x0100), 55);
    EXPECT_EQ(live(c, 0x0121), 0x1209);
    EXPECT_TRUE(c.releaseRegister(0x0100));
    EXPECT_FALSE(c.releaseRegister(0x0100));
    Controller twin(2, 1, 9 * hour);
    twin.advanceTo(13 * hour);
    // After release the register shows the simulated value again, equal to a twin with the same
    // seed that was never overridden, so holding did not disturb the simulation.
    EXPECT_EQ(live(c, 0x0100), live(twin, 0x0100));
    EXPECT_EQ(live(c, 0x0101), live(twin, 0x0101));

    // Product-information and parameter registers can be held as well as live ones.
    ASSERT_TRUE(c.setRegister(0x000B, 0x0000));  // a controller without load output
    EXPECT_EQ(live(c, 0x000B), 0);
    ASSERT_TRUE(c.setRegister(0xE01D, 17));
    EXPECT_EQ(live(c, 0xE01D), 17);
    EXPECT_FALSE(c.setRegister(0x001A, 3));  // the bus moves addresses
    EXPECT_FALSE(c.setRegister(0x0200, 1));
}

TEST(SimSignMagnitude, TemperatureBytes)
{
    struct Case {
        double celsius;
        std::uint8_t byte;
    };
    // Sign-magnitude byte: bit 7 marks a negative value and the low seven bits hold the magnitude,
    // clamped to 127. So -20 gives 128 + 20 = 148, and -300 gives 255.
    const Case cases[] = {{0, 0},     {25, 25},   {127, 127},  {200, 127},
                          {-1, 129},  {-20, 148}, {-127, 255}, {-300, 255}};
    for (const Case &c : cases)
        EXPECT_EQ(encodeTemperature(c.celsius), c.byte) << c.celsius;
    EXPECT_EQ(decodeTemperature(128), 128);
    EXPECT_EQ(decodeTemperature(129), -1);
    EXPECT_EQ(decodeTemperature(255), -127);
    EXPECT_EQ(decodeTemperature(25), 25);
}
