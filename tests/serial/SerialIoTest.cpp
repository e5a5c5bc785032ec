#include "platform/serial/HeldPorts.h"
#include "platform/serial/SerialIo.h"
#include "platform/serial/SerialPortControl.h"

#include "tests/serial/PseudoTerminal.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace lumaro::platform {
namespace {

using test::ByteVector;

// What the other program's open of a device ends with.
constexpr int kOpened = 0;
constexpr int kTaken = 3;

// What another program's open of the device ends with, and when it tried, on the
// monotonic clock every process shares: the moment is the program's own, whatever
// starting and ending it took on a busy machine.
struct PeerOpen {
    int result = -1;
    qint64 triedAtMs = -1;
};

PeerOpen otherProgramOpensAt(const QString &device)
{
    QProcess process;
    process.start(QStringLiteral(SERIAL_PORT_PEER), {QStringLiteral("open"), device});
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    bool ok = false;
    const qint64 triedAt = process.readAllStandardOutput().trimmed().toLongLong(&ok);
    return {process.exitCode(), ok ? triedAt : -1};
}

int otherProgramOpens(const QString &device)
{
    return otherProgramOpensAt(device).result;
}

// COM7 and COM8 lead to two pseudo-terminals; the idle time is long unless a test
// shortens it, so nothing is let go behind a test's back.
class SerialIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(com7.isOpen() && com8.isOpen());
        ASSERT_TRUE(test::linkComPort(7, com7.slavePath()));
        ASSERT_TRUE(test::linkComPort(8, com8.slavePath()));
        SerialIo::setIdleReleaseMs(60000);
        // Devices that earlier tests left parked go now.
        SerialIo::releaseIdlePorts();
        ASSERT_TRUE(test::waitUntil([] { return SerialIo::openDevices() == 0; }, 5000));
    }

    void TearDown() override { SerialIo::setIdleReleaseMs(SerialIo::kDefaultIdleReleaseMs); }

    static bool open(SerialPortControl &port, int portNumber)
    {
        return port.setCommPort(portNumber) && port.setPortOpen(true);
    }

    test::TempHome home;
    test::PseudoTerminal com7;
    test::PseudoTerminal com8;
};

TEST_F(SerialIoTest, AClosedPortsDeviceStaysOpenForTheNextOpenUntilItsIdleTimeEnds)
{
    SerialPortControl port;
    ASSERT_TRUE(open(port, 7));
    EXPECT_EQ(SerialIo::openDevices(), 1);
    port.setPortOpen(false);
    EXPECT_EQ(SerialIo::openDevices(), 1) << "the device stays open after the close";
    EXPECT_EQ(otherProgramOpens(com7.slavePath()), kTaken);

    // The next open, also by another object, finds it open and works as a fresh one.
    SerialPortControl next;
    ASSERT_TRUE(open(next, 7));
    EXPECT_EQ(SerialIo::openDevices(), 1) << "not opened a second time";
    ASSERT_TRUE(next.output({0x01, 0x03, 0x05}));
    EXPECT_EQ(com7.readExactly(3, 1000), ByteVector({0x01, 0x03, 0x05}));
    ASSERT_TRUE(com7.write({0x7E}));
    EXPECT_TRUE(test::waitUntil([&] { return next.inBufferCount() == 1; }, 1000));
    next.setPortOpen(false);

    // What reaches a parked device is nobody's: the next open starts empty.
    ASSERT_TRUE(com7.write({0x11, 0x22}));
    test::spin(50);
    ASSERT_TRUE(port.setPortOpen(true));
    test::spin(50);
    EXPECT_EQ(port.inBufferCount(), 0);
    port.setPortOpen(false);

    SerialIo::setIdleReleaseMs(200);
    EXPECT_TRUE(test::waitUntil([] { return SerialIo::openDevices() == 0; }, 5000));
    EXPECT_EQ(otherProgramOpens(com7.slavePath()), kOpened) << "let go after the idle time";
}

TEST_F(SerialIoTest, AChangedPortListLetsUnusedDevicesGoAtOnceButNoOpenPort)
{
    SerialPortControl closed;
    ASSERT_TRUE(open(closed, 7));
    closed.setPortOpen(false);
    SerialPortControl inUse;
    ASSERT_TRUE(open(inUse, 8));

    SerialIo::releaseIdlePorts();
    EXPECT_TRUE(test::waitUntil([] { return SerialIo::openDevices() == 1; }, 5000));
    EXPECT_EQ(otherProgramOpens(com7.slavePath()), kOpened);
    EXPECT_EQ(otherProgramOpens(com8.slavePath()), kTaken);
    ASSERT_TRUE(inUse.output({0x42}));
    EXPECT_EQ(com8.readExactly(1, 1000), ByteVector{0x42});
}

// A changed port link is followed by the next open of its number, of a parked device
// at once and of a port in use once it is closed; a changed port list changes nothing
// about that.
TEST_F(SerialIoTest, AChangedPortLinkIsFollowedOnceThePortListChanges)
{
    test::PseudoTerminal moved7;
    test::PseudoTerminal moved8;
    SerialPortControl parked;
    ASSERT_TRUE(open(parked, 7));
    parked.setPortOpen(false);
    SerialPortControl inUse;
    ASSERT_TRUE(open(inUse, 8));
    ASSERT_TRUE(test::linkComPort(7, moved7.slavePath()));
    ASSERT_TRUE(test::linkComPort(8, moved8.slavePath()));

    ASSERT_TRUE(parked.setPortOpen(true));
    ASSERT_TRUE(parked.output({0x71}));
    EXPECT_EQ(moved7.readExactly(1, 1000), ByteVector{0x71}) << "where the link leads now";
    EXPECT_TRUE(com7.collectFor(50).empty());
    parked.setPortOpen(false);

    SerialIo::releaseIdlePorts();
    ASSERT_TRUE(inUse.output({0x81}));
    EXPECT_EQ(com8.readExactly(1, 1000), ByteVector{0x81}) << "a port in use keeps its device";
    inUse.setPortOpen(false);

    struct Case {
        SerialPortControl *port;
        int number;
        test::PseudoTerminal *now;
        std::uint8_t byte;
    };
    const Case cases[] = {{&parked, 7, &moved7, 0x72}, {&inUse, 8, &moved8, 0x82}};
    for (const Case &c : cases) {
        ASSERT_TRUE(open(*c.port, c.number)) << c.number;
        ASSERT_TRUE(c.port->output({c.byte}));
        EXPECT_EQ(c.now->readExactly(1, 1000), ByteVector{c.byte}) << c.number;
        c.port->setPortOpen(false);
    }
    EXPECT_TRUE(com7.collectFor(50).empty());
    EXPECT_TRUE(com8.collectFor(50).empty());
}

TEST_F(SerialIoTest, APortAnotherProgramHoldsIsBusyAndFreeOnceItLetsGo)
{
    QProcess holder;
    holder.start(QStringLiteral(SERIAL_PORT_PEER), {QStringLiteral("hold"), com7.slavePath()});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");

    SerialPortControl port;
    EXPECT_FALSE(open(port, 7));
    EXPECT_FALSE(HeldPorts::isHeld(7));

    // A request that does not wait finds the same once the I/O thread has tried: the
    // port closes again, the number is free and nothing was written.
    SerialPortControl request;
    request.setIoWaits(IoWaits::Queued);
    ASSERT_TRUE(request.setCommPort(7));
    request.setPortOpen(true);
    request.output({0x01, 0x03});
    EXPECT_TRUE(test::waitUntil([&] { return !request.portOpen() && !HeldPorts::isHeld(7); }, 5000));
    EXPECT_TRUE(com7.collectFor(50).empty());

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_TRUE(port.setPortOpen(true));
}

TEST_F(SerialIoTest, AnAdapterPulledOutWhileParkedIsClosedAndAReplacementWorks)
{
    test::PseudoTerminal adapter;
    ASSERT_TRUE(test::linkComPort(9, adapter.slavePath()));
    SerialPortControl port;
    ASSERT_TRUE(open(port, 9));
    port.setPortOpen(false);
    ASSERT_EQ(SerialIo::openDevices(), 1);

    adapter.close();
    EXPECT_TRUE(test::waitUntil([] { return SerialIo::openDevices() == 0; }, 5000));

    test::PseudoTerminal replacement;
    ASSERT_TRUE(test::linkComPort(9, replacement.slavePath()));
    ASSERT_TRUE(port.setPortOpen(true));
    ASSERT_TRUE(port.output({0x09}));
    EXPECT_EQ(replacement.readExactly(1, 1000), ByteVector{0x09});
}

TEST_F(SerialIoTest, AQueuedOpenThatNoWriteFollowsIsStillCarriedOut)
{
    SerialPortControl request;
    request.setIoWaits(IoWaits::Queued);
    ASSERT_TRUE(request.setCommPort(7));
    ASSERT_TRUE(request.setSettings(QStringLiteral("4800,N,8,1")));
    ASSERT_TRUE(request.setPortOpen(true));
    // Seen on the device's line without asking the I/O thread anything.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const termios t = com7.lineSettings();
            return cfgetospeed(&t) == B4800;
        },
        SerialIo::kLaterMs + 3000));
    EXPECT_TRUE(request.portOpen());
}

TEST_F(SerialIoTest, AProgramThatEndsMidRequestEndsAtOnceAndLetsThePortGo)
{
    // Nobody reads this end: the program's output is stuck in the device.
    QProcess program;
    program.start(QStringLiteral(SERIAL_PORT_PEER), {QStringLiteral("quit-mid-request"), QStringLiteral("7")});
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program hung at its end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().trimmed(), "sent");
    EXPECT_EQ(otherProgramOpens(com7.slavePath()), kOpened) << "its lock went with it";
}

// A closed port's device stays open for its idle time, counted from the close, and
// is let go then, after one short wait at most for a reply coming in on another
// device: whether other work takes the close to the I/O thread at once or nothing
// does (the close then waits there for a while), and while replies keep coming in on
// another port, one after another, as on busy buses.
TEST_F(SerialIoTest, AClosedPortsDeviceIsLetGoOnceItsIdleTimeHasRunWhateverTheOtherPortDoes)
{
    struct Case {
        const char *name;
        bool otherWorkAtOnce;  // a write on the other port right after the close
        bool repliesOnOther;   // a byte reaches the other port every 50 ms throughout
    };
    const Case cases[] = {
        {"other work takes the close along", true, false},
        {"nothing else happens", false, false},
        {"replies keep coming in on the other port", true, true},
    };
    // Longer than the I/O thread may leave a close waiting, so that wait counts.
    constexpr int kIdleMs = SerialIo::kLaterMs + 1000;
    // The idle time, the short quiet wait (250 ms) and room for a loaded machine.
    constexpr qint64 kBoundMs = kIdleMs + 250 + 600;
    SerialIo::setIdleReleaseMs(kIdleMs);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SerialPortControl other;
        ASSERT_TRUE(open(other, 8));
        QTimer replies;
        QObject::connect(&replies, &QTimer::timeout, [this] { com8.write({0x55}); });
        if (c.repliesOnOther)
            replies.start(50);

        SerialPortControl port;
        ASSERT_TRUE(open(port, 7));
        ASSERT_TRUE(port.output({0x01}));
        ASSERT_EQ(com7.readExactly(1, 1000), ByteVector{0x01});
        // A loaded machine may leave every thread of this process waiting for the processor
        // for a while: the longest gap between the ticks of a 10 ms timer here says how long,
        // and that stall is added to the bound instead of a guess.
        QElapsedTimer tick;
        qint64 longestStallMs = 0;
        QTimer stalls;
        QObject::connect(&stalls, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, tick.restart() - 10);
        });
        QElapsedTimer sinceClose;
        port.setPortOpen(false);
        sinceClose.start();
        tick.start();
        stalls.start(10);
        if (c.otherWorkAtOnce) {
            ASSERT_TRUE(other.output({0x02}));
        }

        // Only other programs are asked from here on: asking the I/O thread would take
        // a waiting close along.
        test::spin(kIdleMs - 400);
        EXPECT_EQ(otherProgramOpens(com7.slavePath()), kTaken) << "kept for the idle time";
        // The other program's run blocks this thread by design: no stall of the machine's.
        tick.restart();
        PeerOpen opened;
        const bool letGo = test::waitUntil(
            [&] {
                opened = otherProgramOpensAt(com7.slavePath());
                tick.restart();
                return opened.result == kOpened;
            },
            60000);
        ASSERT_TRUE(letGo);
        ASSERT_GE(opened.triedAtMs, 0);
        stalls.stop();
        // The device was let go before the other program's open that found it free.
        EXPECT_LE(opened.triedAtMs - sinceClose.msecsSinceReference(), kBoundMs + longestStallMs)
            << "the longest stall of this process meanwhile was " << longestStallMs << " ms";
        EXPECT_EQ(otherProgramOpens(com8.slavePath()), kTaken) << "the port in use is kept";

        replies.stop();
        other.setPortOpen(false);
        SerialIo::releaseIdlePorts();
        ASSERT_TRUE(test::waitUntil([] { return SerialIo::openDevices() == 0; }, 5000));
    }
}

// Bytes that reached a device while nobody had it open wait there (a pseudo-terminal
// keeps them for its next opener); whether the object waits for its open or not, the
// open empties the device, so the reply that follows the request arrives alone.
TEST_F(SerialIoTest, EveryOpenStartsWithAnEmptyInputWhateverReachedTheDeviceBefore)
{
    struct Case {
        const char *name;
        IoWaits waits;
        bool parkedBefore;
    };
    const Case cases[] = {
        {"closed device, waiting open", IoWaits::Waiting, false},
        {"closed device, queued open", IoWaits::Queued, false},
        {"parked device, waiting open", IoWaits::Waiting, true},
        {"parked device, queued open", IoWaits::Queued, true},
    };
    const ByteVector stray{0xAA, 0xBB, 0xCC};
    const ByteVector request{0x01, 0x03};
    const ByteVector reply{0x01, 0x83, 0x02};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SerialIo::releaseIdlePorts();
        ASSERT_TRUE(test::waitUntil([] { return SerialIo::openDevices() == 0; }, 5000));
        if (c.parkedBefore) {
            SerialPortControl earlier;
            ASSERT_TRUE(open(earlier, 7));
        }
        ASSERT_TRUE(com7.write(stray));
        if (!c.parkedBefore) {
            ASSERT_TRUE(test::waitUntil([&] { return com7.unreadByProgram() == int(stray.size()); }, 5000));
        }

        SerialPortControl port;
        port.setIoWaits(c.waits);
        ASSERT_TRUE(open(port, 7));
        ASSERT_TRUE(port.output({request.begin(), request.end()}));
        ASSERT_EQ(com7.readExactly(request.size(), 5000), request);
        ASSERT_TRUE(com7.write(reply));
        ASSERT_TRUE(test::waitUntil([&] { return port.inBufferCount().value_or(0) >= int(reply.size()); }, 5000));
        EXPECT_EQ(port.input(), std::optional<SerialBytes>(SerialBytes(reply.begin(), reply.end())));
        port.setPortOpen(false);
    }
}

// A request goes out whole, whoever opens the device next: a port that opens and
// empties its output right after an earlier port's request (as every request does)
// takes nothing of that request off the line, also on a pseudo-terminal, where the
// written bytes may not yet have been handed to the other end. Many requests in a row,
// each on a fresh open, arrive whole and in order.
TEST_F(SerialIoTest, EmptyingTheOutputAtAnOpenTakesBackNoRequestAnEarlierPortSent)
{
    struct Case {
        const char *name;
        IoWaits waits;
        bool sameObject;  // the next request on the same port object, else another one
    };
    const Case cases[] = {
        {"queued, one object", IoWaits::Queued, true},
        {"queued, two objects", IoWaits::Queued, false},
        {"waiting, one object", IoWaits::Waiting, true},
        {"waiting, two objects", IoWaits::Waiting, false},
    };
    constexpr int kRequests = 60;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SerialPortControl ports[2];
        ByteVector sent;
        for (int i = 0; i < kRequests; ++i) {
            for (SerialPortControl &earlier : ports)
                earlier.setPortOpen(false);
            SerialPortControl &port = ports[c.sameObject ? 0 : i % 2];
            port.setIoWaits(c.waits);
            ASSERT_TRUE(open(port, 7)) << i;
            ASSERT_TRUE(port.setInBufferCount(0));
            ASSERT_TRUE(port.setOutBufferCount(0));
            const ByteVector request{0x01, 0x03, std::uint8_t(i), 0x0A};
            ASSERT_TRUE(port.output({request.begin(), request.end()})) << i;
            sent.insert(sent.end(), request.begin(), request.end());
        }
        EXPECT_EQ(com7.readExactly(sent.size(), 20000), sent);
        for (SerialPortControl &port : ports)
            port.setPortOpen(false);
    }
}

namespace {

enum class LinkChange { RenamedOver, MadeAgain, SameTargetAgain, Removed, FolderMadeAgain };

bool changeLink(LinkChange change, const QString &target)
{
    switch (change) {
    case LinkChange::RenamedOver:
        return test::replaceComPort(7, target);
    case LinkChange::MadeAgain:
    case LinkChange::SameTargetAgain:
        return test::linkComPort(7, target);
    case LinkChange::Removed:
        return test::unlinkComPort(7);
    case LinkChange::FolderMadeAgain:
        return QDir(qEnvironmentVariable("LUMARO_HOME") + QStringLiteral("/dosdevices")).removeRecursively()
            && test::linkComPort(7, target);
    }
    return false;
}

}  // namespace

// A link that changes while its device is parked, or open between two requests, is
// followed by the next request without a changed port list; the device it led to is
// closed and its lock goes (for a parked one without waiting for a request or the
// idle time). A link made again as it was keeps its device.
TEST_F(SerialIoTest, AChangedLinkIsFollowedAtTheNextRequestAndItsOldDeviceLetGo)
{
    struct Case {
        const char *name;
        LinkChange change;
        bool openMeanwhile;  // the port is open (between requests) when the link changes
        bool requestAtOnce;  // the next request comes right after the change
    };
    const Case cases[] = {
        {"renamed over, request at once", LinkChange::RenamedOver, false, true},
        {"renamed over, no request", LinkChange::RenamedOver, false, false},
        {"removed and made again", LinkChange::MadeAgain, false, true},
        {"links folder removed and made again", LinkChange::FolderMadeAgain, false, false},
        {"renamed over while the port is open", LinkChange::RenamedOver, true, true},
        {"removed", LinkChange::Removed, false, false},
        {"made again to the same device", LinkChange::SameTargetAgain, false, true},
        {"made again to the same device while the port is open", LinkChange::SameTargetAgain, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::PseudoTerminal moved;
        ASSERT_TRUE(test::linkComPort(7, com7.slavePath()));
        SerialIo::releaseIdlePorts();
        ASSERT_TRUE(test::waitUntil([] { return SerialIo::openDevices() == 0; }, 5000));
        SerialPortControl port;
        ASSERT_TRUE(open(port, 7));
        if (!c.openMeanwhile)
            port.setPortOpen(false);

        const bool sameDevice = c.change == LinkChange::SameTargetAgain;
        const bool linked = c.change != LinkChange::Removed;
        test::PseudoTerminal &now = sameDevice ? com7 : moved;
        ASSERT_TRUE(changeLink(c.change, now.slavePath()));
        if (c.openMeanwhile) {
            // An open port keeps its device until it is closed.
            ASSERT_TRUE(port.output({0x70}));
            EXPECT_EQ(com7.readExactly(1, 5000), ByteVector{0x70});
            port.setPortOpen(false);
        }
        if (!c.requestAtOnce && !sameDevice) {
            EXPECT_TRUE(test::waitUntil([] { return SerialIo::openDevices() == 0; }, 5000)) << "let go by itself";
        }

        EXPECT_EQ(port.setPortOpen(true), linked);
        if (linked) {
            ASSERT_TRUE(port.output({0x71}));
            EXPECT_EQ(now.readExactly(1, 5000), ByteVector{0x71});
            port.setPortOpen(false);
        }
        if (!sameDevice) {
            EXPECT_TRUE(com7.collectFor(50).empty());
            EXPECT_TRUE(test::waitUntil([&] { return SerialIo::openDevices() == (linked ? 1 : 0); }, 5000));
        }
        EXPECT_EQ(otherProgramOpens(com7.slavePath()), sameDevice ? kTaken : kOpened);
    }
}

}  // namespace
}  // namespace lumaro::platform
