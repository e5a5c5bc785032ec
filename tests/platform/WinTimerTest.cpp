#include "platform/base/WinTimer.h"
#include "tests/support/EventLoop.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using lumaro::platform::WinTimer;
using lumaro::test::spin;
using lumaro::test::waitUntil;

TEST(WinTimer, EnablingARunningTimerKeepsItsCountdown)
{
    WinTimer timer(nullptr, 300);
    int ticks = 0;
    QObject::connect(&timer, &WinTimer::tick, [&] { ++ticks; });
    QElapsedTimer clock;
    clock.start();
    timer.setEnabled(true);
    spin(200);
    timer.setEnabled(true);  // must not restart the 300 ms countdown
    ASSERT_TRUE(waitUntil([&] { return ticks > 0; }, 1000));
    EXPECT_LT(clock.elapsed(), 450);
}

TEST(WinTimer, IntervalZeroStopsIt)
{
    WinTimer timer(nullptr, 20);
    int ticks = 0;
    QObject::connect(&timer, &WinTimer::tick, [&] { ++ticks; });
    timer.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return ticks > 0; }, 500));
    timer.setInterval(0);
    const int seen = ticks;
    spin(100);
    EXPECT_EQ(ticks, seen);
    EXPECT_TRUE(timer.isEnabled());
    timer.setInterval(20);
    EXPECT_TRUE(waitUntil([&] { return ticks > seen; }, 500));
}

TEST(WinTimer, TimeScaleShortensOnlyLongIntervals)
{
    qputenv("LUMARO_TIME_SCALE", "0.2");
    EXPECT_EQ(WinTimer::scaled(1000), 200);
    EXPECT_EQ(WinTimer::scaled(5000), 1000);
    EXPECT_EQ(WinTimer::scaled(300), 300);
    EXPECT_EQ(WinTimer::scaled(100), 100);
    WinTimer timer(nullptr, 1000);
    EXPECT_EQ(timer.effectiveInterval(), 200);
    qputenv("LUMARO_TIME_SCALE", "nonsense");
    EXPECT_EQ(WinTimer::scaled(1000), 1000);
    qunsetenv("LUMARO_TIME_SCALE");
    EXPECT_EQ(WinTimer::scaled(1000), 1000);
}
