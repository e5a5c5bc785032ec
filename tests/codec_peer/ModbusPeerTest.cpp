/*
 * Checks the frame codec against libmodbus: a libmodbus RTU master opens the program's end of a
 * pseudo-terminal, and the test plays the controller on the other end. For each read, the 8 bytes
 * the master sends are compared with the codec's request tail prefixed with address 01. The test
 * then answers with a reply built by readReplyPayload and AppendCrc, and expects libmodbus to
 * accept it and decode every register. A second test flips a CRC bit and expects libmodbus to
 * refuse the reply.
 */
#include "app/core/FrameCodec.h"

#include "tests/serial/PseudoTerminal.h"

#include <gtest/gtest.h>
#include <modbus.h>
#include <cerrno>
#include <thread>

namespace lumaro::core {
namespace {

// An RTU master of libmodbus on the program's end of a pseudo-terminal; the test
// stands where the controller would.
class ModbusMaster {
public:
    // Opens at 9600 baud, no parity, 8 data bits and 1 stop bit, addressing slave 1 with a 2 s
    // response timeout; if any setup step fails the context is freed and left null, which
    // isConnected reports.
    explicit ModbusMaster(const QString &device)
        : m_ctx(modbus_new_rtu(device.toLocal8Bit().constData(), 9600, 'N', 8, 1))
    {
        if (m_ctx && (modbus_set_slave(m_ctx, 1) != 0 || modbus_set_response_timeout(m_ctx, 2, 0) != 0
                      || modbus_connect(m_ctx) != 0)) {
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
    }
    ~ModbusMaster()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    ModbusMaster(const ModbusMaster &) = delete;
    ModbusMaster &operator=(const ModbusMaster &) = delete;

    bool isConnected() const { return m_ctx != nullptr; }
    modbus_t *context() const { return m_ctx; }

private:
    modbus_t *m_ctx;
};

// The register values the test's controller answers with: distinct in both bytes.
std::uint16_t registerValue(int k)
{
    // k=0 gives 0x1200, k=1 gives 0x1303 and k=34 gives 0x3466: the step 0x0103 changes both
    // bytes, so a swapped or shifted byte shows up.
    return static_cast<std::uint16_t>(0x1200 + k * 0x0103);
}

Bytes readReplyPayload(int registers)
{
    // Slave address 1, function 3 and the byte count, two per register: 35 registers give 70.
    // AppendCrc adds the CRC afterwards.
    Bytes payload{0x01, 0x03, static_cast<std::uint8_t>(2 * registers)};
    for (int k = 0; k < registers; ++k) {
        payload.push_back(static_cast<std::uint8_t>(registerValue(k) >> 8));
        payload.push_back(static_cast<std::uint8_t>(registerValue(k) & 0xFF));
    }
    return payload;
}

struct ReadCase {
    const char *name;
    int firstRegister;
    int count;
    const char *tail;
};

constexpr ReadCase kReads[] = {
    {"live data", 0x0100, 35, request::kReadLiveData},
    {"product information", 0x000A, 17, request::kReadProductInfo},
};

TEST(ModbusPeer, OurReadFramesAreTheBytesAnRtuMasterSendsAndItAcceptsOurReplies)
{
    for (const ReadCase &read : kReads) {
        test::PseudoTerminal controller;
        ASSERT_TRUE(controller.isOpen());
        ModbusMaster master(controller.slavePath());
        ASSERT_TRUE(master.isConnected()) << read.name;

        // 64 slots cover the larger read of 35 registers.
        std::uint16_t values[64] = {};
        int result = 0;
        {
            // The read blocks until a reply or its timeout, so it runs on a jthread; leaving the
            // block joins it before result is read.
            std::jthread asking([&] { result = modbus_read_registers(master.context(), read.firstRegister, read.count, values); });
            // A read request is 8 bytes: address, function, start register, count and CRC.
            const Bytes sent = controller.readExactly(8, 3000);
            EXPECT_EQ(sent, HexToFrame(QStringLiteral("01") + QLatin1String(read.tail))) << read.name;
            ASSERT_TRUE(controller.write(*AppendCrc(readReplyPayload(read.count)))) << read.name;
        }
        ASSERT_EQ(result, read.count) << read.name << ": " << modbus_strerror(errno);
        for (int k = 0; k < read.count; ++k)
            EXPECT_EQ(values[k], registerValue(k)) << read.name << " register " << k;
    }
}

TEST(ModbusPeer, TheMasterRefusesAReplyWhoseCrcIsOff)
{
    test::PseudoTerminal controller;
    ModbusMaster master(controller.slavePath());
    ASSERT_TRUE(master.isConnected());

    Bytes reply = *AppendCrc(readReplyPayload(17));
    // Flipping the top bit of the last CRC byte makes the checksum wrong.
    reply.back() ^= 0x80;
    std::uint16_t values[17] = {};
    int result = 0;
    int error = 0;
    {
        std::jthread asking([&] {
            result = modbus_read_registers(master.context(), 0x000A, 17, values);
            // errno is per thread, so it is captured in the thread that made the call.
            error = errno;
        });
        ASSERT_EQ(controller.readExactly(8, 3000).size(), 8u);
        ASSERT_TRUE(controller.write(reply));
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, EMBBADCRC);
}

}  // namespace
}  // namespace lumaro::core
