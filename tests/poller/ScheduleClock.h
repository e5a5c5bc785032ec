#pragma once

#include "app/monitoring/PollSchedule.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumaro::test {

// The poller's four one-second timers on a simulated clock, driving a PollSchedule
// over a grid of station rows. A timer switched on while off fires one second later
// and then every second; switching on a running timer leaves its countdown alone.
// Every tick runs one microsecond after it fell due, so a timer switched on inside
// another timer's tick fires after the timers that were already due at the same
// second, as on a real event loop.
//
// Requests are answered at once when the row's station answers (see answersFrom).
class ScheduleClock {
public:
    enum Timer { Discovery, Counter, LiveData, LoadMode };

    struct Request {
        Timer timer;
        int row;
        std::int64_t atMicros;
    };

    explicit ScheduleClock(int stationRows);

    monitoring::PollSchedule schedule;

    // The discovery pass (1, 2 or 3) from which the station of a row answers; 0: never.
    std::vector<int> answersFrom;
    // Rows marked answering (index 0 is the header row).
    std::vector<bool> answering;
    int rows;

    std::vector<Request> requests;
    std::vector<std::int64_t> cycleStarts;
    std::vector<std::int64_t> discoveryCompletions;
    // Set when a live-data and a load-mode pass ever ran at once, or a pass asked a
    // station while discovery was on.
    bool overlapSeen = false;

    void setOn(Timer timer, bool on);
    bool isOn(Timer timer) const { return m_timers[timer].on; }

    // Runs ticks until the given simulated time (microseconds from the start).
    void runUntil(std::int64_t micros);
    // Runs until the condition holds after a tick, at most the given simulated seconds.
    bool runUntil(const std::function<bool()> &condition, int maxSeconds);
    std::int64_t now() const { return m_now; }

    static constexpr std::int64_t kSecond = 1'000'000;

private:
    struct TimerState {
        bool on = false;
        std::int64_t next = 0;
        std::uint64_t order = 0;
    };
    void tick(Timer timer);
    void ask(Timer timer, std::optional<int> row);

    std::array<TimerState, 4> m_timers;
    std::int64_t m_now = 0;
    std::uint64_t m_order = 0;
    int m_discoveryPassOfRequest = 1;
};

}  // namespace lumaro::test
