#pragma once

#include <chrono>

namespace lumaro::ctrlsim {

// Simulated time in seconds since midnight of day 0, running at a chosen speed against
// the real clock (0 stands still) and movable forward by hand.
class SimClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    SimClock(double startSeconds, double speed, TimePoint realStart);

    double at(TimePoint now) const;
    void advance(double seconds) { m_offset += seconds; }
    void setSpeed(double speed, TimePoint now);
    double speed() const { return m_speed; }

private:
    double m_offset;  // simulated time at m_anchor
    double m_speed;
    TimePoint m_anchor;
};

}  // namespace lumaro::ctrlsim
