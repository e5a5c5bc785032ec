/*
 * Checks the simulator against libmodbus acting as an independent RTU master on its link, so the
 * framing is exercised by a separate implementation. Values read over the wire are compared with
 * what the control channel's get command reports. A parameter write to one device must leave the
 * other device unchanged.
 */
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cerrno>
#include <string>
#include <vector>

using lumaro::ctrlsim::SimulatorProcess;

namespace {

// libmodbus as an independent RTU master on the simulator's link.
class ModbusMaster {
public:
    // 9600 baud, no parity, 8 data bits, 1 stop bit. After connecting, flush discards anything
    // already waiting on the line.
    explicit ModbusMaster(const std::string &path) : m_ctx(modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1))
    {
        if (m_ctx && modbus_connect(m_ctx) == 0) {
            m_connected = true;
            modbus_flush(m_ctx);
        }
    }
    // Closes only a connected context, then frees whatever modbus_new_rtu returned.
    ~ModbusMaster()
    {
        if (m_connected)
            modbus_close(m_ctx);
        if (m_ctx)
            modbus_free(m_ctx);
    }

    bool connected() const { return m_connected; }

    // Holding-register read (function 3). On failure the mismatch is recorded with the errno text,
    // and the zero-filled vector is still returned.
    std::vector<std::uint16_t> read(int device, int start, int count)
    {
        modbus_set_slave(m_ctx, device);
        std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
        const int rc = modbus_read_registers(m_ctx, start, count, values.data());
        EXPECT_EQ(rc, count) << "read " << std::hex << start << ": " << modbus_strerror(errno);
        return values;
    }

    void write(int device, int start, const std::vector<std::uint16_t> &values)
    {
        modbus_set_slave(m_ctx, device);
        // Function 16 writes the whole block in one request, and success returns the number of
        // registers written.
        const int rc = modbus_write_registers(m_ctx, start, static_cast<int>(values.size()), values.data());
        EXPECT_EQ(rc, static_cast<int>(values.size())) << "write " << std::hex << start << ": "
                                                       << modbus_strerror(errno);
    }

    void writeOne(int device, int reg, std::uint16_t value)
    {
        modbus_set_slave(m_ctx, device);
        // Single-register write (function 6), which returns 1 on success.
        EXPECT_EQ(modbus_write_register(m_ctx, reg, value), 1) << modbus_strerror(errno);
    }

private:
    modbus_t *m_ctx;
    bool m_connected = false;
};

// "ok 1 2 3" as numbers.
std::vector<std::uint16_t> numbers(const QString &answer)
{
    std::vector<std::uint16_t> values;
    // The words after ok are parsed as unsigned numbers, and a word that is not a number becomes
    // 0.
    const QStringList words = answer.split(' ', Qt::SkipEmptyParts);
    EXPECT_EQ(words.value(0), "ok") << answer.toStdString();
    for (qsizetype i = 1; i < words.size(); ++i)
        values.push_back(static_cast<std::uint16_t>(words[i].toUInt()));
    return values;
}

}  // namespace

TEST(SimModbusPeer, ReadsTwoDevicesAndWritesTheParameterBlock)
{
    QTemporaryDir dir;
    SimulatorProcess sim(SimulatorProcess::busArguments(dir.filePath("com4"), {3, 7}, {"--speed", "0", "--seed", "21"}));
    ASSERT_TRUE(sim.start());
    ModbusMaster master(sim.linkPath().toStdString());
    ASSERT_TRUE(master.connected());

    for (int device : {3, 7}) {
        SCOPED_TRACE("device " + std::to_string(device));
        // The 35 live registers from 0x0100 must match get over the control channel.
        const auto live = master.read(device, 0x0100, 35);
        EXPECT_EQ(live, numbers(sim.command(QString("get %1 0100 35").arg(device))));
        EXPECT_GT(live[1], 0);  // battery voltage

        const auto info = master.read(device, 0x000A, 17);
        EXPECT_EQ(info, numbers(sim.command(QString("get %1 000A 17").arg(device))));
        EXPECT_EQ(info[16], device);
        // The 16-character model starts at the low byte of info[2] and ends at the high byte of
        // info[10]: 1 + 14 + 1 bytes.
        std::string model;
        model += static_cast<char>(info[2] & 0xFF);
        for (int k = 3; k <= 9; ++k) {
            model += static_cast<char>(info[k] >> 8);
            model += static_cast<char>(info[k] & 0xFF);
        }
        model += static_cast<char>(info[10] >> 8);
        EXPECT_EQ(model.substr(0, 7), "SC-MPPT");
        EXPECT_EQ(model.size(), 16u);
    }

    // 33 parameter registers from 0xE001, so params[n] is register 0xE001 + n: params[1] is 0xE002
    // and params[0x1C] is 0xE01D.
    auto params = master.read(3, 0xE001, 33);
    const auto untouched = master.read(7, 0xE001, 33);
    params[1] = 300;  // capacity
    params[7] = 145;  // boost voltage
    params[0x1C] = 0;  // load mode: light control
    master.write(3, 0xE001, params);
    EXPECT_EQ(master.read(3, 0xE001, 33), params);
    EXPECT_EQ(numbers(sim.command("get 3 E001 33")), params);
    // Device 7 must be unaffected by the write to device 3.
    EXPECT_EQ(master.read(7, 0xE001, 33), untouched);

    master.write(7, 0xE01D, {15, 10, 6});
    EXPECT_EQ(master.read(7, 0xE01D, 3), (std::vector<std::uint16_t>{15, 10, 6}));
    master.writeOne(7, 0x010A, 0);
    // Bit 15 of 0x0120 follows the switch written to 0x010A.
    EXPECT_EQ(master.read(7, 0x0120, 1)[0] & 0x8000, 0);
    master.writeOne(7, 0x010A, 1);
    EXPECT_EQ(master.read(7, 0x0120, 1)[0] & 0x8000, 0x8000);

    const auto today = master.read(3, 0xF000, 10);
    EXPECT_EQ(today, master.read(3, 0x010B, 10));
    // Day 1825 is the last readable history record, so this read must succeed.
    master.read(7, 0xF721, 10);
}
