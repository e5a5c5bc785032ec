/*
 * Tests that a SerialChannel sends a request frame on the serial port named by a "COMn,baud"
 * entry, waits for the controller's reply, hands the checked reply without its CRC to the window's
 * decoder, and then closes the port. Two pseudo-terminals linked as COM7 and COM8 play the
 * controllers: the tests read what was sent from them and write replies into them. A fixture
 * Window registered through setPollerPort plays the poller, whose port every other window closes
 * first. ReceiveGate is the shared state the tests watch to see whether a receive is pending for a
 * channel, and TearDown waits for it to go idle.
 */
#include "app/monitoring/SerialChannel.h"

#include "app/monitoring/PollerPort.h"
#include "platform/serial/HeldPorts.h"
#include "platform/serial/ReceiveGate.h"
#include "platform/serial/SerialDevicePath.h"
#include "tests/serial/PseudoTerminal.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TempHome.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace lumaro::monitoring {
namespace {

using core::Bytes;
using platform::ReceiveGate;
using platform::SerialPortControl;

// Joins the address hex text and the request tail into one hex string and converts it. The result
// is dereferenced directly, so these fixed inputs must always convert.
Bytes requestFrame(const char *address, const char *tail)
{
    return *core::HexToFrame(QString::fromLatin1(address) + QLatin1String(tail));
}

// A read reply: address, function 03, byte count, `registers` registers, CRC.
Bytes readReply(std::uint8_t address, int registers, std::uint8_t seed)
{
    // The byte count is twice the register count. For example, 35 registers give a count of 70 and
    // a frame of 3 + 70 + 2 = 75 bytes with the CRC.
    Bytes payload{address, 0x03, static_cast<std::uint8_t>(2 * registers)};
    // Data bytes count up from the seed and wrap past 255, so replies built with different seeds
    // differ.
    for (int i = 0; i < 2 * registers; ++i)
        payload.push_back(static_cast<std::uint8_t>(seed + i));
    // The decoder is expected to receive exactly this frame minus its CRC.
    return *core::AppendCrc(payload);
}

Bytes withoutCrc(const Bytes &frame)
{
    // Drops the last two bytes, the CRC, to give what the decoder should receive. The frame must
    // be at least two bytes long.
    return Bytes(frame.begin(), frame.end() - 2);
}

// A window that talks to controllers: its channel and the replies its decoder got.
struct Window {
    // Defaults to ClosesPorts; only the live-page test passes ReturnsAtOnce.
    explicit Window(SerialChannel::EmptyEntry emptyEntry = SerialChannel::EmptyEntry::ClosesPorts)
        : channel(nullptr, emptyEntry)
    {
        // The lambda captures this, so a Window must stay where it was built. Each reply is stored
        // before onReply runs, so it is recorded even when onReply throws, which the
        // failing-decoder test relies on.
        channel.setDecoder([this](const Bytes &reply) {
            replies.push_back(reply);
            if (onReply)
                onReply(reply);
        });
    }
    // A window holds its port when its channel's port reports open.
    bool holdsPort() const { return channel.port().portOpen(); }

    SerialChannel channel;
    std::vector<Bytes> replies;
    // Optional per-test hook, empty unless a test sets it.
    std::function<void(const Bytes &)> onReply;
};

// COM7 and COM8 lead to two pseudo-terminals whose other ends the test plays.
class SerialChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both pseudo-terminals must be open before their slave paths can be linked as COM7 and
        // COM8.
        ASSERT_TRUE(com7.isOpen() && com8.isOpen());
        ASSERT_TRUE(test::linkComPort(7, com7.slavePath()));
        ASSERT_TRUE(test::linkComPort(8, com8.slavePath()));
        // Registers this window's port as the poller's. This is what makes other windows close it
        // before they send.
        setPollerPort(&poller.channel.port());
    }

    void TearDown() override
    {
        // Waits up to 2000 ms for any pending receive to finish before the poller is unregistered,
        // so a receive never outlives its test.
        EXPECT_TRUE(test::waitUntil([] { return !ReceiveGate::instance().isBusy(); }, 2000));
        setPollerPort(nullptr);
    }

    static bool numberIsFree(int portNumber)
    {
        SerialPortControl probe;
        // A number counts as free when a fresh control can both select it and open it. Tests use
        // this to show a window's port was given back.
        return probe.setCommPort(portNumber) && probe.setPortOpen(true);
    }

    // Supplies the file path used as a device that is missing.
    test::TempHome home;
    test::PseudoTerminal com7;
    test::PseudoTerminal com8;
    Window poller;
    // The live exchange uses address 01 and a 75-byte reply. The info exchange uses address 02 and
    // a 39-byte reply (3 + 34 + 2).
    const Bytes liveRequest = requestFrame("01", core::request::kReadLiveData);
    const Bytes liveReply = readReply(0x01, 35, 0x10);
    const Bytes infoRequest = requestFrame("02", core::request::kReadProductInfo);
    const Bytes infoReply = readReply(0x02, 17, 0x40);
};

TEST_F(SerialChannelTest, SendsTheFrameOnThePortSetUpForTheEntry)
{
    Window page;
    SerialPortControl &port = page.channel.port();
    // Whatever the port held before, the request sets it up afresh.
    port.setInBufferSize(64);
    port.setOutBufferSize(16);
    port.setInputLen(5);
    port.setRThreshold(0);
    port.setSThreshold(3);

    page.channel.OpenPortAndSend(QStringLiteral("COM7,19200"), liveRequest);
    EXPECT_EQ(com7.awaitBytes(liveRequest.size(), 2000), liveRequest)
        << "written by the serial I/O thread, without the user interface's event loop";
    EXPECT_TRUE(page.holdsPort());
    EXPECT_EQ(port.commPort(), 7);
    // The baud comes from the entry; parity, data bits and stop bits come out as N, 8 and 1.
    EXPECT_EQ(port.settings(), QStringLiteral("19200,N,8,1"));
    EXPECT_EQ(port.inputMode(), platform::InputMode::Binary);
    EXPECT_EQ(port.inputLen(), 0);
    EXPECT_EQ(port.inBufferSize(), 1024);
    EXPECT_EQ(port.outBufferSize(), 512);
    EXPECT_EQ(port.sThreshold(), 0);
    EXPECT_EQ(port.rThreshold(), 1);
    // The device side of the line shows the baud actually reached the terminal.
    const termios line = com7.lineSettings();
    EXPECT_EQ(cfgetospeed(&line), speed_t(B19200));

    // The next request closes the window's own port first, whatever its number.
    page.channel.OpenPortAndSend(QStringLiteral("COM8,9600"), infoRequest);
    EXPECT_EQ(com8.readExactly(infoRequest.size(), 1000), infoRequest);
    EXPECT_EQ(port.commPort(), 8);
    // Switching to COM8 released COM7.
    EXPECT_TRUE(numberIsFree(7));
}

TEST_F(SerialChannelTest, AReplyInTwoPiecesIsReadWholeAfterTheWaitAndHandedOverOnce)
{
    Window page;
    int ticksDuringWait = 0;
    QTimer ticker;
    // Counts ticks only while this channel's receive is pending, which proves the event loop kept
    // running during the wait.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (ReceiveGate::instance().hasReceive(&page.channel))
            ++ticksDuringWait;
    });
    ticker.start(10);
    QElapsedTimer sinceFirstByte;
    qint64 decodedAt = -1;
    // The timing starts at the first byte. A decode time of at least kReceiveWaitMs shows the read
    // waits out the full delay rather than acting on the first bytes.
    page.onReply = [&](const Bytes &) {
        decodedAt = sinceFirstByte.elapsed();
        EXPECT_TRUE(page.holdsPort()) << "the decoder runs before the port is closed";
    };

    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);

    // The reply arrives as 30 bytes, then the other 45 bytes 30 ms later, both within the wait.
    const auto middle = liveReply.begin() + 30;
    ASSERT_TRUE(com7.write(Bytes(liveReply.begin(), middle)));
    sinceFirstByte.start();
    test::spin(30);
    ASSERT_TRUE(com7.write(Bytes(middle, liveReply.end())));

    ASSERT_TRUE(test::waitUntil([&] { return !page.replies.empty(); }, 2000));
    EXPECT_EQ(page.replies.front(), withoutCrc(liveReply));
    EXPECT_GE(decodedAt, ReceiveGate::kReceiveWaitMs);
    EXPECT_GE(ticksDuringWait, 1) << "the user interface ran on during the wait";
    EXPECT_FALSE(page.holdsPort()) << "every reply closes the port";
    EXPECT_TRUE(numberIsFree(7));

    // Another 150 ms passes and there is still one reply, so the reply was handed over only once.
    test::spin(150);
    EXPECT_EQ(page.replies.size(), 1u);
}

TEST_F(SerialChannelTest, RepliesThatFailTheRuleAreDroppedAndThePortClosedAllTheSame)
{
    Bytes badCrc = liveReply;
    // Flips one bit of the last CRC byte.
    badCrc.back() ^= 0x01;
    Bytes swappedCrc = liveReply;
    // The CRC value stays the same but its byte order is reversed, so the check must compare bytes
    // in the right order.
    std::swap(swappedCrc[swappedCrc.size() - 1], swappedCrc[swappedCrc.size() - 2]);
    // A reply that is well formed but comes from address 0.
    const Bytes fromAddressZero = readReply(0x00, 1, 0x01);
    struct Case {
        const char *what;
        Bytes reply;
    };
    const Case cases[] = {
        {"bad CRC", badCrc},
        {"CRC bytes swapped", swappedCrc},
        {"reply from address 0", fromAddressZero},
        {"two bytes only", {0x01, 0x03}},
    };
    for (const auto &c : cases) {
        // A fresh window for each case, and each case waits for the gate to go idle, so no case
        // meets the previous case's receive.
        Window page;
        page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
        ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest) << c.what;
        ASSERT_TRUE(com7.write(c.reply)) << c.what;
        ASSERT_TRUE(test::waitUntil([&] { return !page.holdsPort(); }, 2000)) << c.what;
        EXPECT_TRUE(page.replies.empty()) << c.what;
        EXPECT_TRUE(test::waitUntil([] { return !ReceiveGate::instance().isBusy(); }, 1000));
    }
}

TEST_F(SerialChannelTest, AReplyStillIncompleteAfterTheWaitIsDroppedAndItsRestFindsAClosedPort)
{
    Window page;
    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);
    // Only 40 of the 75 bytes arrive before the wait ends. The port is closed, so the other 35
    // bytes find no open port and are never decoded.
    ASSERT_TRUE(com7.write(Bytes(liveReply.begin(), liveReply.begin() + 40)));
    ASSERT_TRUE(test::waitUntil([&] { return !page.holdsPort(); }, 2000));
    ASSERT_TRUE(com7.write(Bytes(liveReply.begin() + 40, liveReply.end())));
    test::spin(200);
    EXPECT_TRUE(page.replies.empty());
    EXPECT_FALSE(page.holdsPort());
}

TEST_F(SerialChannelTest, AFailingDecoderStillEmptiesAndClosesThePort)
{
    Window page;
    // The throw happens after the reply is stored, so replies is filled. The port must still close
    // within 500 ms.
    page.onReply = [](const Bytes &) { throw std::runtime_error("conversion failed"); };
    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);
    ASSERT_TRUE(com7.write(liveReply));
    ASSERT_TRUE(test::waitUntil([&] { return !page.replies.empty(); }, 2000));
    EXPECT_TRUE(test::waitUntil([&] { return !page.holdsPort(); }, 500));
    EXPECT_TRUE(numberIsFree(7));
}

TEST_F(SerialChannelTest, AWindowsSendFailsSilentlyWhileAnotherWindowHoldsThePort)
{
    Window holder;
    Window late;
    holder.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);

    // COM7 is already held by a window other than the poller, so this send fails. The holder's
    // port is not closed.
    late.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), infoRequest);
    EXPECT_FALSE(late.holdsPort());
    EXPECT_TRUE(holder.holdsPort()) << "only the poller's port is closed by others";
    EXPECT_TRUE(com7.collectFor(50).empty()) << "nothing written";

    ASSERT_TRUE(com7.write(liveReply));
    ASSERT_TRUE(test::waitUntil([&] { return !holder.replies.empty(); }, 2000));
    test::spin(50);
    // The 50 ms spin gives a misrouted reply time to show up.
    EXPECT_TRUE(late.replies.empty()) << "the reply went to the window that asked";
    EXPECT_EQ(holder.replies.size(), 1u);
}

TEST_F(SerialChannelTest, EveryOtherWindowClosesThePollersPortButThePollerClosesNoOther)
{
    poller.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);
    ASSERT_TRUE(poller.holdsPort());

    // Another window on another COM port still closes the poller's port first.
    Window page;
    // Even on a different COM number, the poller's port is closed before the page's request goes
    // out.
    page.channel.OpenPortAndSend(QStringLiteral("COM8,9600"), infoRequest);
    EXPECT_FALSE(poller.holdsPort());
    EXPECT_EQ(com8.readExactly(infoRequest.size(), 1000), infoRequest);

    // On the same COM port the window takes over what the poller held.
    poller.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);
    Window dialog;
    dialog.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), infoRequest);
    EXPECT_FALSE(poller.holdsPort());
    EXPECT_TRUE(dialog.holdsPort());
    EXPECT_EQ(com7.readExactly(infoRequest.size(), 1000), infoRequest);

    // The poller's request fails while a window holds its COM port, and leaves it be.
    poller.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    EXPECT_FALSE(poller.holdsPort());
    EXPECT_TRUE(dialog.holdsPort());
    EXPECT_TRUE(page.holdsPort()) << "the poller's request closes no other window's port";
    EXPECT_TRUE(com7.collectFor(50).empty());

    ASSERT_TRUE(com7.write(infoReply));
    ASSERT_TRUE(test::waitUntil([&] { return !dialog.replies.empty(); }, 2000));
    EXPECT_EQ(dialog.replies.front(), withoutCrc(infoReply));
    EXPECT_TRUE(poller.replies.empty());
}

TEST_F(SerialChannelTest, AnEmptyEntryReturnsAtOnceOnlyOnTheLivePage)
{
    poller.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);

    Window livePage(SerialChannel::EmptyEntry::ReturnsAtOnce);
    // ReturnsAtOnce returns before touching the poller. The default mode closes the poller's port
    // first, then fails, because an empty entry yields port number 0.
    livePage.channel.OpenPortAndSend(QString(), infoRequest);
    EXPECT_TRUE(poller.holdsPort()) << "the live page leaves the poller's port alone";
    EXPECT_FALSE(livePage.holdsPort());

    Window history;
    history.channel.OpenPortAndSend(QString(), infoRequest);
    EXPECT_FALSE(poller.holdsPort()) << "any other window closes it and then fails";
    EXPECT_FALSE(history.holdsPort());
    EXPECT_TRUE(com7.collectFor(50).empty());
}

TEST_F(SerialChannelTest, AnEntryThatLeadsNowhereEndsTheSendSilentlyAndHoldsNothing)
{
    // COM9 is linked to a path in the temporary home that does not exist, so the failure is found
    // when the I/O thread opens the device.
    ASSERT_TRUE(test::linkComPort(9, home.file(QStringLiteral("unplugged"))));
    const char *entries[] = {
        "COM7",           // no comma: port number 0
        "COMx,9600",
        "COM0,9600",
        "com7,9600",
        "COM300,9600",    // beyond the port numbers there are
        "COM-7,9600",
        "COM7,abc",       // a baud text the port cannot take
        "COM7,",
        "COM7,9600,N",
        "COM9,9600",      // a port whose device is missing
    };
    for (const char *entry : entries) {
        // The poller takes COM8 again each round, so every entry is checked for closing the
        // poller's port before its own failure.
        poller.channel.OpenPortAndSend(QStringLiteral("COM8,9600"), liveRequest);
        ASSERT_EQ(com8.readExactly(liveRequest.size(), 1000), liveRequest) << entry;

        Window page;
        page.channel.OpenPortAndSend(QString::fromLatin1(entry), infoRequest);
        EXPECT_FALSE(poller.holdsPort()) << entry << ": closed before the failing step";
        // A missing device is found by the serial I/O thread, which then closes the port.
        EXPECT_TRUE(test::waitUntil([&] { return !page.holdsPort() && !platform::HeldPorts::isHeld(9); }, 2000))
            << entry;
        EXPECT_TRUE(com7.readAvailable().empty()) << entry;
        // No port number anywhere in the range may stay held after a failed entry.
        for (int n = platform::kFirstPortNumber; n <= platform::kLastPortNumber; ++n)
            EXPECT_FALSE(platform::HeldPorts::isHeld(n)) << entry << ": port " << n << " still held";
    }
}

TEST_F(SerialChannelTest, AFrameForNoSendableAddressIsRefusedBeforeAnythingHappens)
{
    poller.channel.OpenPortAndSend(QStringLiteral("COM8,9600"), liveRequest);
    ASSERT_EQ(com8.readExactly(liveRequest.size(), 1000), liveRequest);

    // An empty frame, broadcast address 0 and address 248 are refused before the poller's port is
    // closed. That is why the poller still holds COM8.
    const Bytes frames[] = {
        {},
        *core::HexToFrame(QStringLiteral("00 03 000A 0011")),  // the bus broadcast
        *core::HexToFrame(QStringLiteral("F8 03 000A 0011")),  // 248, a reserved address
    };
    for (const Bytes &frame : frames) {
        Window page;
        page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), frame);
        EXPECT_FALSE(page.holdsPort());
        EXPECT_TRUE(poller.holdsPort());
        EXPECT_TRUE(com7.readAvailable().empty());
    }
}

TEST_F(SerialChannelTest, ASendDuringAPendingReceiveWaitsForTheHandlerAndEachReplyReachesItsWindow)
{
    Window page;
    // Starts true, so the final check passes only if the hook ran and saw that the page had no
    // port yet.
    bool pageHeldPortWhilePollerDecoded = true;
    poller.onReply = [&](const Bytes &) { pageHeldPortWhilePollerDecoded = page.holdsPort(); };

    poller.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);
    ASSERT_TRUE(com7.write(Bytes(liveReply.begin(), liveReply.begin() + 10)));

    // The page asks on the same port while the poller's reply is being received.
    ASSERT_TRUE(test::waitUntil([&] { return ReceiveGate::instance().hasReceive(&poller.channel); }, 1000));
    // The request is held back until the poller's handler finishes: nothing is written and the
    // poller keeps COM7.
    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), infoRequest);
    EXPECT_TRUE(poller.holdsPort()) << "held back, so the poller keeps its port";
    EXPECT_FALSE(page.holdsPort());
    EXPECT_TRUE(com7.readAvailable().empty());
    ASSERT_TRUE(com7.write(Bytes(liveReply.begin() + 10, liveReply.end())));

    // Once the poller's handler is done the held request goes out.
    EXPECT_EQ(com7.readExactly(infoRequest.size(), 2000), infoRequest);
    ASSERT_EQ(poller.replies.size(), 1u);
    EXPECT_EQ(poller.replies.front(), withoutCrc(liveReply));
    EXPECT_FALSE(pageHeldPortWhilePollerDecoded);
    EXPECT_TRUE(page.holdsPort());

    ASSERT_TRUE(com7.write(infoReply));
    ASSERT_TRUE(test::waitUntil([&] { return !page.replies.empty(); }, 2000));
    EXPECT_EQ(page.replies.front(), withoutCrc(infoReply));
    EXPECT_EQ(poller.replies.size(), 1u);
}

TEST_F(SerialChannelTest, ARequestTheDecoderStartsGoesOutAfterThePortWasClosed)
{
    Window page;
    page.onReply = [&](const Bytes &reply) {
        // Only the 37-byte info reply starts a new request. The 73-byte live reply does not, so
        // the chain stops after one resend.
        if (reply.size() == withoutCrc(infoReply).size())
            page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    };
    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), infoRequest);
    ASSERT_EQ(com7.readExactly(infoRequest.size(), 1000), infoRequest);
    ASSERT_TRUE(com7.write(infoReply));

    ASSERT_EQ(com7.readExactly(liveRequest.size(), 2000), liveRequest);
    // The close that ends the first reply's handling must not close the port the second request
    // opened.
    EXPECT_TRUE(page.holdsPort()) << "the close of the first reply did not undo the second request";
    ASSERT_TRUE(com7.write(liveReply));
    ASSERT_TRUE(test::waitUntil([&] { return page.replies.size() == 2; }, 2000));
    EXPECT_EQ(page.replies.back(), withoutCrc(liveReply));
}

TEST_F(SerialChannelTest, ADeviceThatVanishesDuringTheWaitCostsOnlyThatReply)
{
    // A separate terminal is linked to COM7 so it can be closed mid-reply without touching the
    // fixture's com7.
    test::PseudoTerminal controller;
    ASSERT_TRUE(test::linkComPort(7, controller.slavePath()));
    Window page;
    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(controller.readExactly(liveRequest.size(), 1000), liveRequest);
    ASSERT_TRUE(controller.write(Bytes(liveReply.begin(), liveReply.begin() + 20)));
    test::spin(20);
    // Closing after 20 bytes drops that reply. The wait ends only when the port is closed and the
    // gate is idle.
    controller.close();

    ASSERT_TRUE(test::waitUntil([&] { return !page.holdsPort() && !ReceiveGate::instance().isBusy(); }, 2000));
    EXPECT_TRUE(page.replies.empty());

    // Plugged in again (a new device behind the same link): the next request works.
    test::PseudoTerminal replugged;
    // Linking a new terminal to the same number is enough for the next request to work.
    ASSERT_TRUE(test::linkComPort(7, replugged.slavePath()));
    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(replugged.readExactly(liveRequest.size(), 1000), liveRequest);
    ASSERT_TRUE(replugged.write(liveReply));
    ASSERT_TRUE(test::waitUntil([&] { return !page.replies.empty(); }, 2000));
    EXPECT_EQ(page.replies.front(), withoutCrc(liveReply));
}

TEST_F(SerialChannelTest, ALinkRemovedDuringTheWaitDoesNotDisturbTheOpenPort)
{
    Window page;
    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
    ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);
    ASSERT_TRUE(com7.write(Bytes(liveReply.begin(), liveReply.begin() + 20)));
    // Removing the link does not disturb the port already opened through it; the rest of the reply
    // still arrives.
    ASSERT_TRUE(test::unlinkComPort(7));
    ASSERT_TRUE(com7.write(Bytes(liveReply.begin() + 20, liveReply.end())));
    ASSERT_TRUE(test::waitUntil([&] { return !page.replies.empty(); }, 2000));
    EXPECT_EQ(page.replies.front(), withoutCrc(liveReply));

    // The link has to be restored before the next open can find COM7.
    ASSERT_TRUE(test::linkComPort(7, com7.slavePath()));
    page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), infoRequest);
    EXPECT_EQ(com7.readExactly(infoRequest.size(), 1000), infoRequest);
}

}  // namespace
}  // namespace lumaro::monitoring

namespace lumaro::monitoring {
namespace {

// A window's deadline gives its port back only when no reply is on its way: not while
// a reply waits for its read (its first byte came just before the deadline), not while
// bytes sit unannounced in the input, and at once when the line has been quiet.
TEST_F(SerialChannelTest, TheDeadlineGivesThePortBackOnlyWhenNoReplyIsArriving)
{
    // Quiet means no bytes arrive. DuringTheWait means a receive is pending. BeforeTheEvent means
    // bytes are in the input but no receive has started.
    enum class When { Quiet, DuringTheWait, BeforeTheEvent };
    struct Case {
        const char *name;
        When when;
        bool closedAtOnce;
    };
    const Case cases[] = {
        {"nothing came", When::Quiet, true},
        {"first bytes came, the read is pending", When::DuringTheWait, false},
        {"bytes came, no event handled yet", When::BeforeTheEvent, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window page;
        page.channel.OpenPortAndSend(QStringLiteral("COM7,9600"), liveRequest);
        ASSERT_EQ(com7.readExactly(liveRequest.size(), 1000), liveRequest);
        if (c.when != When::Quiet) {
            ASSERT_TRUE(com7.write(Bytes(liveReply.begin(), liveReply.begin() + 20)));
            if (c.when == When::DuringTheWait) {
                ASSERT_TRUE(test::waitUntil([&] { return ReceiveGate::instance().hasReceive(&page.channel); }, 1000));
            } else {
                // The serial thread takes the bytes in; the event loop does not run.
                QElapsedTimer waited;
                waited.start();
                // Polls the input count without running the event loop, every 5 ms for up to 2000
                // ms. A missing count is treated as zero.
                while (page.channel.port().inBufferCount().value_or(0) == 0 && waited.elapsed() < 2000)
                    QThread::msleep(5);
                // Confirms this case really has bytes in with no receive started yet.
                ASSERT_FALSE(ReceiveGate::instance().hasReceive(&page.channel));
            }
        }
        // isReplyArriving is false only in the quiet case, and giveBackPort closes the port only
        // then.
        EXPECT_EQ(page.channel.isReplyArriving(), !c.closedAtOnce);
        page.channel.giveBackPort();
        EXPECT_EQ(page.holdsPort(), !c.closedAtOnce);
        // A quiet case ends here because its port is already closed.
        if (c.closedAtOnce)
            continue;
        // The rest of the reply comes; it is read whole, decoded, and the port closed.
        ASSERT_TRUE(com7.write(Bytes(liveReply.begin() + 20, liveReply.end())));
        ASSERT_TRUE(test::waitUntil([&] { return !page.replies.empty(); }, 2000));
        EXPECT_EQ(page.replies.front(), withoutCrc(liveReply));
        EXPECT_TRUE(test::waitUntil([&] { return !page.holdsPort(); }, 1000));
    }
}

}  // namespace
}  // namespace lumaro::monitoring
