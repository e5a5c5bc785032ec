/*
 * Each 10 ms tick restarts the elapsed timer and keeps the largest gap, so one blocked stretch
 * shows up.
 */
#include "tests/support/LoopStall.h"

#include <algorithm>

namespace lumaro::test {

LoopStall::LoopStall()
{
    m_timer.setInterval(10);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_longestMs = std::max(m_longestMs, m_sinceTick.restart());
    });
    m_sinceTick.start();
    m_timer.start();
}

}  // namespace lumaro::test
