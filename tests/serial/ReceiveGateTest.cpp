/*
 * Checks the process-wide ReceiveGate. It holds a reply handler back for a fixed wait without
 * blocking the event loop, and holds other work until no receive is pending. Tests start receives
 * with beginReceive and queue work with whenIdle, each under an owner object. They then run the
 * event loop through waitUntil or spin and compare what ran and in which order. Because one gate
 * serves every test, the fixture checks at tear-down that each test left it idle. The last test
 * shows window timer ticks held back during a receive.
 */
#include "platform/serial/ReceiveGate.h"

#include "platform/base/WinTimer.h"
#include "tests/support/EventLoop.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace lumaro::platform {
namespace {

class ReceiveGateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The gate is one for the whole process; no test may leave it busy.
        EXPECT_TRUE(test::waitUntil([] { return !ReceiveGate::instance().isBusy(); }, 2000));
    }

    // A reference to the single instance, so anything left pending by one test would reach the
    // next.
    ReceiveGate &gate = ReceiveGate::instance();
    // Plain objects acting as owners of gate work. Whether an owner still exists decides whether
    // its work runs.
    QObject windowA;
    QObject windowB;
    QObject windowC;
    QStringList log;
};

TEST_F(ReceiveGateTest, RunsActionsAtOnceWhileNoReceiveIsPending)
{
    // With no receive pending, the work runs inside whenIdle itself.
    gate.whenIdle(&windowA, [&] { log << "send"; });
    EXPECT_EQ(log, QStringList{"send"});
    EXPECT_FALSE(gate.isBusy());
}

TEST_F(ReceiveGateTest, HandlerRunsAfterTheWaitWhileTheEventLoopGoesOn)
{
    // The wait is the same however the window timers are scaled.
    qputenv("LUMARO_TIME_SCALE", "0.05");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    QElapsedTimer clock;
    clock.start();
    qint64 handledAt = -1;
    int ticksAtHandler = 0;
    gate.beginReceive(&windowA, [&] {
        handledAt = clock.elapsed();
        ticksAtHandler = ticks;
    });
    EXPECT_TRUE(gate.isBusy());
    EXPECT_TRUE(gate.hasReceive(&windowA));
    EXPECT_FALSE(gate.hasReceive(&windowB));
    EXPECT_EQ(handledAt, -1) << "nothing waits inside beginReceive";

    ASSERT_TRUE(test::waitUntil([&] { return handledAt >= 0; }, 1000));
    qunsetenv("LUMARO_TIME_SCALE");
    // At least the full wait, with 400 ms of slack above it.
    EXPECT_GE(handledAt, ReceiveGate::kReceiveWaitMs);
    EXPECT_LT(handledAt, ReceiveGate::kReceiveWaitMs + 400);
    // A wait that blocked would let no tick through before the handler.
    EXPECT_GE(ticksAtHandler, 1) << "the 10 ms timer kept firing during the wait";
    EXPECT_FALSE(gate.isBusy());
    EXPECT_FALSE(gate.hasReceive(&windowA));
}

TEST_F(ReceiveGateTest, LaterBytesOfTheSameReplyDoNotStartASecondHandler)
{
    int handled = 0;
    gate.beginReceive(&windowA, [&] { ++handled; });
    test::spin(30);
    // A second beginReceive from the same owner while its receive is pending adds no handler. The
    // extra 150 ms of spinning gives a second one time to show.
    gate.beginReceive(&windowA, [&] { ++handled; });
    ASSERT_TRUE(test::waitUntil([&] { return !gate.isBusy(); }, 1000));
    test::spin(150);
    EXPECT_EQ(handled, 1);
}

TEST_F(ReceiveGateTest, HeldWorkRunsInTheOrderABlockingWaitWouldGiveIt)
{
    // A's handler queues a follow-up while the gate is still busy with A's receive.
    gate.beginReceive(&windowA, [&] {
        log << "A handles its reply";
        gate.whenIdle(&windowA, [&] { log << "A sends its follow-up"; });
    });
    test::spin(20);
    gate.whenIdle(&windowB, [&] { log << "B sends"; });
    gate.beginReceive(&windowC, [&] { log << "C handles its reply"; });
    gate.whenIdle(&windowC, [&] { log << "C sends"; });
    EXPECT_TRUE(log.isEmpty()) << "nothing runs during A's wait";
    // C's receive is registered at once, although A's wait is still running.
    EXPECT_TRUE(gate.hasReceive(&windowC));

    ASSERT_TRUE(test::waitUntil([&] { return log.size() == 5; }, 2000));
    // The follow-up goes out once A's handler has finished, before anything that
    // waited; a reply that came in meanwhile is handled before the held sends, and
    // those keep their order.
    EXPECT_EQ(log, (QStringList{"A handles its reply", "A sends its follow-up", "C handles its reply",
                                "B sends", "C sends"}));
}

TEST_F(ReceiveGateTest, QueuedReceiveWaitsItsOwnFullWait)
{
    QElapsedTimer clock;
    clock.start();
    qint64 aAt = -1;
    qint64 bAt = -1;
    gate.beginReceive(&windowA, [&] { aAt = clock.elapsed(); });
    test::spin(50);
    // B's receive starts 50 ms into A's wait, but its own wait begins only after A's handler ran.
    // So the two handlers are at least one full wait apart.
    gate.beginReceive(&windowB, [&] { bAt = clock.elapsed(); });
    ASSERT_TRUE(test::waitUntil([&] { return bAt >= 0; }, 2000));
    EXPECT_GE(bAt - aAt, ReceiveGate::kReceiveWaitMs) << "one handler at a time, as if the wait blocked";
}

TEST_F(ReceiveGateTest, WorkOfADestroyedOwnerIsDropped)
{
    auto gone = std::make_unique<QObject>();
    auto goneToo = std::make_unique<QObject>();
    gate.beginReceive(gone.get(), [&] { log << "handler of a closed window"; });
    gate.whenIdle(goneToo.get(), [&] { log << "send of a closed window"; });
    gate.whenIdle(&windowB, [&] { log << "B sends"; });
    // Work with no owner cannot be dropped by a destruction and runs like the rest.
    gate.whenIdle(nullptr, [&] { log << "ownerless work"; });
    // Both owners are gone before the gate reaches their work. So only B's send and the ownerless
    // work run, in the order they were queued.
    gone.reset();
    goneToo.reset();
    ASSERT_TRUE(test::waitUntil([&] { return !gate.isBusy(); }, 1000));
    EXPECT_EQ(log, (QStringList{"B sends", "ownerless work"}));
}

TEST_F(ReceiveGateTest, AFailingHandlerStillOpensTheGate)
{
    // The handler throws, and the gate must still end the receive and run the held send.
    gate.beginReceive(&windowA, [] { throw std::runtime_error("decoder failed"); });
    gate.whenIdle(&windowB, [&] { log << "B sends"; });
    ASSERT_TRUE(test::waitUntil([&] { return !log.isEmpty(); }, 1000));
    EXPECT_EQ(log, QStringList{"B sends"});
    EXPECT_FALSE(gate.isBusy());
}

TEST_F(ReceiveGateTest, WindowTimerTicksWaitForAPendingReceiveAndMerge)
{
    // Ticks fall due every 10 ms, yet the handler must see none, since ticks wait for the pending
    // receive.
    WinTimer timer(nullptr, 10);
    WinTimer stopped(nullptr, 10);
    int ticks = 0;
    int stoppedTicks = 0;
    QObject::connect(&timer, &WinTimer::tick, [&] { ++ticks; });
    QObject::connect(&stopped, &WinTimer::tick, [&] { ++stoppedTicks; });
    bool handled = false;
    gate.beginReceive(&windowA, [&] {
        handled = true;
        log << QStringLiteral("handler, ticks so far %1").arg(ticks);
    });
    timer.setEnabled(true);
    stopped.setEnabled(true);
    test::spin(50);
    // A timer switched off during the wait loses the tick that fell due meanwhile.
    stopped.setEnabled(false);
    ASSERT_TRUE(test::waitUntil([&] { return handled; }, 2000));
    EXPECT_EQ(log, QStringList{"handler, ticks so far 0"});
    EXPECT_TRUE(test::waitUntil([&] { return ticks >= 1; }, 500));
    // The ticks that fell due during the wait arrive as one.
    const int afterWait = ticks;
    // At most two ticks right after the wait: the held ones merged into one, and one more that may
    // have fallen due since.
    EXPECT_LE(afterWait, 2);
    EXPECT_TRUE(test::waitUntil([&] { return ticks > afterWait; }, 500)) << "ticks go on after the wait";
    EXPECT_EQ(stoppedTicks, 0);
}

}  // namespace
}  // namespace lumaro::platform
