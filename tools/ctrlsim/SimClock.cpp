/*
 * Simulated seconds are the offset plus the real seconds since the anchor times speed: with offset
 * 100 and speed 2, three real seconds later gives 106.
 */
#include "tools/ctrlsim/SimClock.h"

namespace lumaro::ctrlsim {

SimClock::SimClock(double startSeconds, double speed, TimePoint realStart)
    : m_offset(startSeconds), m_speed(speed), m_anchor(realStart)
{
}

double SimClock::at(TimePoint now) const
{
    const std::chrono::duration<double> elapsed = now - m_anchor;
    return m_offset + elapsed.count() * m_speed;
}

void SimClock::setSpeed(double speed, TimePoint now)
{
    // Rebasing before changing speed keeps simulated time continuous across the change.
    m_offset = at(now);
    m_anchor = now;
    m_speed = speed;
}

}  // namespace lumaro::ctrlsim
