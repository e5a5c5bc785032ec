/*
 * Keeps one tick counter per timer, in the order the timers were listed, and has the wait methods
 * poll those counters through waitUntil with the hang guard as its limit.
 */
#include "tests/support/TimerTicks.h"

#include "platform/base/WinTimer.h"
#include "tests/support/EventLoop.h"

#include <algorithm>
#include <numeric>

namespace lumaro::test {

TimerTicks::TimerTicks(std::initializer_list<platform::WinTimer *> timers) : m_ticks(timers.size(), 0)
{
    std::size_t i = 0;
    for (platform::WinTimer *timer : timers) {
        // The index is captured by value, so each connection bumps only its own counter.
        connect(timer, &platform::WinTimer::tick, this, [this, i] { ++m_ticks[i]; });
        ++i;
    }
}

int TimerTicks::total() const
{
    return std::accumulate(m_ticks.begin(), m_ticks.end(), 0);
}

bool TimerTicks::waitForEach(int ticks)
{
    return waitUntil([&] { return std::all_of(m_ticks.begin(), m_ticks.end(), [&](int n) { return n >= ticks; }); },
                     kHangGuardMs);
}

bool TimerTicks::waitForTotal(int ticks)
{
    return waitUntil([&] { return total() >= ticks; }, kHangGuardMs);
}

}  // namespace lumaro::test
