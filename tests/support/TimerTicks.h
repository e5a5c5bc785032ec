#pragma once

#include <QObject>
#include <initializer_list>
#include <vector>

namespace lumaro::platform {
class WinTimer;
}

namespace lumaro::test {

// Counts the ticks of window timers from its making on, each timer apart. A test that
// waits for something the program does at a tick waits for that tick, not for a span of
// wall time that a busy machine may overrun; and a test that checks that nothing
// happens waits for the ticks at which it would have happened.
class TimerTicks : public QObject {
public:
    explicit TimerTicks(std::initializer_list<platform::WinTimer *> timers);

    // Ticks of the i-th timer so far.
    int of(std::size_t i) const { return m_ticks.at(i); }
    // Ticks of all the timers together.
    int total() const;

    // Runs the event loop until every timer has ticked `ticks` times since the making
    // (true), or a time has passed that only a program whose timers stopped would
    // need. No check may rest on that guard: it only keeps a broken program from
    // holding the test up for ever.
    bool waitForEach(int ticks);
    // The same until the timers have ticked `ticks` times together.
    bool waitForTotal(int ticks);

    static constexpr int kHangGuardMs = 120000;

private:
    std::vector<int> m_ticks;
};

}  // namespace lumaro::test
