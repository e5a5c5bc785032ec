/*
 * Tests SerialPortControl against a pseudo-terminal that COM7 links to inside a temporary home:
 * its defaults, line settings reaching the device, refused values, a port number held against
 * other objects, output written straight to the device, receive events at the threshold, reading
 * and emptying the input, a vanished or missing device, and links another user owns. Each test
 * gets a fresh fixture whose SetUp links COM7 and sets the number before anything opens; openPort
 * opens and then drains the device. A message handler gathers Qt warnings under a mutex so the
 * last test can count them.
 */
#include "platform/serial/SerialPortControl.h"

#include "tests/serial/PseudoTerminal.h"
#include "tests/support/EventLoop.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace lumaro::platform {
namespace {

using test::ByteVector;

// A control on COM7, which leads to a fresh pseudo-terminal.
class SerialPortControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each step is asserted, so a missing pseudo-terminal or link stops the test before any
        // port call.
        ASSERT_TRUE(pty.isOpen());
        ASSERT_TRUE(test::linkComPort(7, pty.slavePath()));
        // The number is set while the port is closed, since setCommPort is refused on an open
        // port.
        ASSERT_TRUE(port.setCommPort(7));
    }

    void openPort()
    {
        ASSERT_TRUE(port.setPortOpen(true));
        // Reads the device for 5 ms and drops what arrives, so later readAvailable and readExactly
        // calls see only the test's own bytes.
        pty.collectFor(5);
    }

    test::TempHome home;
    test::PseudoTerminal pty;
    // Declared last, so it is destroyed first, before the pseudo-terminal and the temporary home
    // it depends on.
    SerialPortControl port;
};

TEST_F(SerialPortControlTest, StartsWithTheControlsDefaults)
{
    SerialPortControl fresh;
    // A new control starts on COM1 at 9600 baud, no parity, 8 data bits, 1 stop bit, text input,
    // InputLen 0, buffers of 1024 and 512, and both thresholds 0.
    EXPECT_EQ(fresh.commPort(), 1);
    EXPECT_EQ(fresh.settings(), QStringLiteral("9600,N,8,1"));
    EXPECT_EQ(fresh.inputMode(), InputMode::Text);
    EXPECT_EQ(fresh.inputLen(), 0);
    EXPECT_EQ(fresh.inBufferSize(), 1024);
    EXPECT_EQ(fresh.outBufferSize(), 512);
    EXPECT_EQ(fresh.sThreshold(), 0);
    EXPECT_EQ(fresh.rThreshold(), 0);
    EXPECT_FALSE(fresh.portOpen());
}

TEST_F(SerialPortControlTest, OpensTheLinkedDeviceWithItsLineSettings)
{
    // A pseudo-terminal keeps its rate and stop bits but always runs 8 data bits
    // without parity, so those two are left to the parsing tests.
    struct Case {
        const char *settings;
        speed_t speed;
        bool twoStopBits;
    };
    const Case cases[] = {
        {"9600,N,8,1", B9600, false},
        {"19200,E,7,2", B19200, true},
        {"4800,O,8,1", B4800, false},
        {"115200,N,8,2", B115200, true},
    };
    // Each case opens, reads the device's termios and closes again, so every settings text is
    // applied at the open; for example "19200,E,7,2" must give B19200 with CSTOPB set.
    for (const auto &c : cases) {
        ASSERT_TRUE(port.setSettings(QString::fromLatin1(c.settings))) << c.settings;
        ASSERT_TRUE(port.setPortOpen(true)) << c.settings;
        const termios t = pty.lineSettings();
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.settings;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.settings;
        ASSERT_TRUE(port.setPortOpen(false));
    }

    // A text set while the port is open takes effect at once.
    ASSERT_TRUE(port.setPortOpen(true));
    // Set on the open port, the new rate must show on the device without a reopen.
    ASSERT_TRUE(port.setSettings(QStringLiteral("38400,N,8,1")));
    const termios t = pty.lineSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
}

TEST_F(SerialPortControlTest, RefusesWhatTheControlRefuses)
{
    // Zero, a negative and 256 are refused, and a refused number leaves 7 in place.
    EXPECT_FALSE(port.setCommPort(0));
    EXPECT_FALSE(port.setCommPort(-3));
    EXPECT_FALSE(port.setCommPort(256));
    EXPECT_EQ(port.commPort(), 7);

    // Three fields are too few: the text is refused and the default stays.
    EXPECT_FALSE(port.setSettings(QStringLiteral("9600,N,8")));
    EXPECT_EQ(port.settings(), QStringLiteral("9600,N,8,1"));
    EXPECT_FALSE(port.setInputLen(-1));
    EXPECT_FALSE(port.setRThreshold(-1));
    EXPECT_FALSE(port.setInBufferSize(0));

    // Counts, input and output need an open port.
    EXPECT_EQ(port.inBufferCount(), std::nullopt);
    EXPECT_EQ(port.outBufferCount(), std::nullopt);
    EXPECT_FALSE(port.setInBufferCount(0));
    EXPECT_FALSE(port.output({0x01}));
    EXPECT_EQ(port.input(), std::nullopt);

    openPort();
    // Once open, the number and both buffer sizes are fixed, and setInBufferCount takes only 0.
    EXPECT_FALSE(port.setPortOpen(true)) << "already open";
    EXPECT_FALSE(port.setCommPort(8));
    EXPECT_FALSE(port.setInBufferSize(2048));
    EXPECT_FALSE(port.setOutBufferSize(64));
    EXPECT_FALSE(port.setInBufferCount(3)) << "only 0 empties";
    EXPECT_EQ(port.commPort(), 7);
    EXPECT_EQ(port.inBufferSize(), 1024);
}

TEST_F(SerialPortControlTest, AnotherObjectCannotOpenAHeldNumberUntilItIsFreed)
{
    test::PseudoTerminal other;
    ASSERT_TRUE(test::linkComPort(8, other.slavePath()));
    openPort();

    SerialPortControl second;
    ASSERT_TRUE(second.setCommPort(7));
    // The second object is refused while the fixture's port holds 7, and it stays closed.
    EXPECT_FALSE(second.setPortOpen(true));
    EXPECT_FALSE(second.portOpen());

    auto onOtherNumber = std::make_unique<SerialPortControl>();
    ASSERT_TRUE(onOtherNumber->setCommPort(8));
    EXPECT_TRUE(onOtherNumber->setPortOpen(true)) << "numbers do not affect each other";

    port.setPortOpen(false);
    // Closing the first holder is enough to free 7 for the second object.
    EXPECT_TRUE(second.setPortOpen(true));

    // Destroying the holder frees its number too.
    onOtherNumber.reset();
    SerialPortControl third;
    ASSERT_TRUE(third.setCommPort(8));
    EXPECT_TRUE(third.setPortOpen(true));
}

TEST_F(SerialPortControlTest, OutputReachesTheDeviceAtOnce)
{
    openPort();
    const ByteVector frame{0x01, 0x03, 0x00, 0x0A, 0x00, 0x11, 0xA5, 0xC4};
    ASSERT_TRUE(port.output(frame));
    // readAvailable takes only what is there already, so the bytes must have been written during
    // output itself.
    EXPECT_EQ(pty.readAvailable(), frame) << "written without waiting for the event loop";

    port.setPortOpen(false);
    // OutBufferSize is changed while closed; with 4, the 8-byte frame is refused and exactly 4
    // bytes are accepted.
    ASSERT_TRUE(port.setOutBufferSize(4));
    openPort();
    EXPECT_FALSE(port.output(frame)) << "larger than OutBufferSize";
    EXPECT_TRUE(port.output({0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(pty.readExactly(4, 500), (ByteVector{0x01, 0x02, 0x03, 0x04}));
}

TEST_F(SerialPortControlTest, ReceiveEventComesAtTheThreshold)
{
    // The spy is attached before the open so no event is missed.
    QSignalSpy events(&port, &SerialPortControl::commEvent);
    openPort();

    // Threshold 0: no event at all. Each step waits until the bytes are in the
    // buffer, so a slow machine cannot carry them over into the next step.
    ASSERT_TRUE(pty.write({0x01, 0x02}));
    // inBufferCount returns an optional; nullopt never equals 2, so the wait simply keeps polling.
    ASSERT_TRUE(test::waitUntil([&] { return port.inBufferCount() == 2; }, 5000));
    // Gives a late event time to arrive before the count is checked.
    test::spin(50);
    EXPECT_EQ(events.count(), 0);
    ASSERT_TRUE(port.setInBufferCount(0));

    ASSERT_TRUE(port.setRThreshold(4));
    ASSERT_TRUE(pty.write({0x01, 0x02, 0x03}));
    ASSERT_TRUE(test::waitUntil([&] { return port.inBufferCount() == 3; }, 5000));
    test::spin(50);
    EXPECT_EQ(events.count(), 0) << "3 bytes are below the threshold";
    ASSERT_TRUE(pty.write({0x04}));
    ASSERT_TRUE(test::waitUntil([&] { return events.count() > 0; }, 5000));
    // The CommEvent carried by the first emission's first argument.
    EXPECT_EQ(events.first().first().value<CommEvent>(), CommEvent::Receive);
    ASSERT_TRUE(port.setInBufferCount(0));

    events.clear();
    // With threshold 1, a single byte is enough.
    ASSERT_TRUE(port.setRThreshold(1));
    ASSERT_TRUE(pty.write({0x7F}));
    EXPECT_TRUE(test::waitUntil([&] { return events.count() > 0; }, 5000)) << "the first byte raises it";
}

TEST_F(SerialPortControlTest, InputTakesTheWholeBufferAndCountsCanBeEmptied)
{
    openPort();
    ASSERT_TRUE(pty.write({0x10, 0x20, 0x30}));
    // Counted and read without the event loop having seen the bytes.
    ASSERT_TRUE(test::waitUntil([&] { return port.inBufferCount() == 3; }, 1000));
    EXPECT_EQ(port.input(), ByteVector({0x10, 0x20, 0x30}));
    // On an open port an empty buffer reads as an empty vector, not nullopt.
    EXPECT_EQ(port.input(), ByteVector{}) << "the read emptied the buffer";

    ASSERT_TRUE(port.setInputLen(2));
    ASSERT_TRUE(pty.write({0x01, 0x02, 0x03}));
    ASSERT_TRUE(test::waitUntil([&] { return port.inBufferCount() == 3; }, 1000));
    // With InputLen 2, three bytes in give two out and leave a count of 1.
    EXPECT_EQ(port.input(), ByteVector({0x01, 0x02}));
    EXPECT_EQ(port.inBufferCount(), 1);

    ASSERT_TRUE(pty.write({0x04, 0x05}));
    // The byte left over plus two new ones makes 3 again before the buffer is emptied.
    ASSERT_TRUE(test::waitUntil([&] { return port.inBufferCount() == 3; }, 1000));
    ASSERT_TRUE(port.setInBufferCount(0));
    EXPECT_EQ(port.inBufferCount(), 0);
    EXPECT_EQ(port.outBufferCount(), 0);
    EXPECT_TRUE(port.setOutBufferCount(0));
}

TEST_F(SerialPortControlTest, AVanishedDeviceClosesThePortAndFreesItsNumber)
{
    openPort();
    pty.close();
    // The loss of the device is noticed asynchronously, so the test polls; afterwards input is
    // refused with nullopt.
    ASSERT_TRUE(test::waitUntil([&] { return !port.portOpen(); }, 2000));
    EXPECT_EQ(port.input(), std::nullopt);

    test::PseudoTerminal replugged;
    ASSERT_TRUE(test::linkComPort(7, replugged.slavePath()));
    SerialPortControl other;
    ASSERT_TRUE(other.setCommPort(7));
    // A different object can take 7, which shows the vanished port gave its number back.
    ASSERT_TRUE(other.setPortOpen(true)) << "the number was given back";
    other.setPortOpen(false);

    // The same object reopens through the new link target and writes to it.
    ASSERT_TRUE(port.setPortOpen(true));
    ASSERT_TRUE(port.output({0x05, 0x7F, 0x43}));
    EXPECT_EQ(replugged.readExactly(3, 500), ByteVector({0x05, 0x7F, 0x43}));
    port.setPortOpen(false);
}

TEST_F(SerialPortControlTest, AMissingDeviceFailsTheOpenAndHoldsNothing)
{
    // The link leads to a file that does not exist in the temporary home.
    ASSERT_TRUE(test::linkComPort(9, home.file(QStringLiteral("no-such-device"))));
    SerialPortControl missing;
    ASSERT_TRUE(missing.setCommPort(9));
    EXPECT_FALSE(missing.setPortOpen(true));
    EXPECT_FALSE(missing.portOpen());

    ASSERT_TRUE(test::linkComPort(9, pty.slavePath()));
    // The failed object itself opens once the link leads to a real device.
    EXPECT_TRUE(missing.setPortOpen(true)) << "the failed open kept no claim on the number";
}

// Shared between recordWarning and the test; the mutex covers messages logged from other threads.
QMutex g_warningsMutex;
QStringList g_warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Only warnings are kept; every other message type is ignored.
    if (type != QtWarningMsg)
        return;
    QMutexLocker lock(&g_warningsMutex);
    g_warnings << text;
}

// A port link that another user made is not opened: the port fails as one with no
// device, and standard error says whose link it is, once. Root's link to the same device
// (the set-up of the test's own links) opens it.
TEST_F(SerialPortControlTest, AnotherUsersLinkIsNotOpenedAndTheMessageSaysWhose)
{
    struct Case {
        uid_t owner;
        bool opens;
    };
    const uid_t other = test::OtherUser(0).uid();
    const Case cases[] = {{other, false}, {0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.owner);
        ASSERT_TRUE(test::linkComPort(11, pty.slavePath()));
        const QByteArray link = QFile::encodeName(home.file(QStringLiteral("dosdevices/com11")));
        // lchown changes the owner of the link itself, not of the device it leads to.
        ASSERT_EQ(::lchown(link.constData(), c.owner, c.owner), 0);
        {
            QMutexLocker lock(&g_warningsMutex);
            g_warnings.clear();
        }
        // The handler is installed only around the open attempts, and the previous one is restored
        // afterwards.
        const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
        SerialPortControl linked;
        ASSERT_TRUE(linked.setCommPort(11));
        const bool opened = linked.setPortOpen(true);
        // A second attempt, made only after a refusal, must be refused again and must not repeat
        // the warning.
        const bool openedAgain = !opened && linked.setPortOpen(true);
        linked.setPortOpen(false);
        qInstallMessageHandler(previous);
        EXPECT_EQ(opened, c.opens);
        EXPECT_FALSE(openedAgain);
        QMutexLocker lock(&g_warningsMutex);
        // Only warnings naming COM11 count; the case owned by uid 0 must have none, the other
        // user's exactly one, naming that user's ID.
        const QStringList whose = g_warnings.filter(QStringLiteral("COM11 is not set up"));
        if (c.opens) {
            EXPECT_TRUE(whose.isEmpty()) << whose.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(whose.size(), 1) << g_warnings.join(u'\n').toStdString();
            EXPECT_TRUE(whose.first().contains(QStringLiteral("belongs to user ID %1").arg(other)))
                << whose.first().toStdString();
        }
    }
}

}  // namespace
}  // namespace lumaro::platform
