#include "platform/base/WinTimer.h"
#include "tests/support/EventLoop.h"

#include <QElapsedTimer>
#include <QWidget>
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

// A timer that only draws in its window waits while the window is hidden; showing the
// window brings its tick at once (the window shows the current state), then the
// countdown runs again. Enabled stays as the window set it throughout.
TEST(WinTimer, ADrawingTimerWaitsWhileItsWindowIsHiddenAndTicksAtOnceWhenShown)
{
    QWidget window;
    WinTimer timer(&window, 40);
    int ticks = 0;
    QObject::connect(&timer, &WinTimer::tick, [&] { ++ticks; });
    timer.pauseWhileHidden(&window);
    timer.setEnabled(true);
    spin(150);
    EXPECT_EQ(ticks, 0) << "never shown";
    EXPECT_FALSE(timer.isCounting());
    EXPECT_TRUE(timer.isEnabled());

    window.show();
    EXPECT_EQ(ticks, 1) << "the tick comes with the showing, before the event loop turns";
    EXPECT_TRUE(timer.isCounting());
    EXPECT_TRUE(waitUntil([&] { return ticks >= 3; }, 2000));

    window.hide();
    const int seen = ticks;
    spin(150);
    EXPECT_EQ(ticks, seen) << "hidden";
    EXPECT_FALSE(timer.isCounting());

    // Switched off or given no interval while hidden, it stays quiet when shown.
    struct Case {
        const char *what;
        bool enabled;
        int interval;
        int ticksOnShow;
    };
    const Case cases[] = {{"switched off", false, 40, 0}, {"interval 0", true, 0, 0}, {"switched on", true, 40, 1}};
    for (const Case &c : cases) {
        window.hide();
        timer.setEnabled(c.enabled);
        timer.setInterval(c.interval);
        const int before = ticks;
        window.show();
        EXPECT_EQ(ticks - before, c.ticksOnShow) << c.what;
        EXPECT_EQ(timer.isCounting(), c.ticksOnShow > 0) << c.what;
    }
}

// A timer of a window inside another one stops with the outer window too.
TEST(WinTimer, ADrawingTimerStopsWhenTheWindowAroundItsWindowHides)
{
    QWidget frame;
    auto *window = new QWidget(&frame);
    WinTimer timer(window, 40);
    int ticks = 0;
    QObject::connect(&timer, &WinTimer::tick, [&] { ++ticks; });
    timer.pauseWhileHidden(window);
    timer.setEnabled(true);
    frame.show();
    EXPECT_EQ(ticks, 1);
    frame.hide();
    EXPECT_FALSE(timer.isCounting());
    frame.show();
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(timer.isCounting());
}
