#pragma once

#include "tools/ctrlsim/ControllerProfile.h"
#include "tools/ctrlsim/DailyRecord.h"

#include <cstdint>
#include <deque>

namespace lumaro::ctrlsim {

// The controller's past days: day 1 is yesterday, day 1825 five years back. Day 0 is
// today, whose running statistics the power model keeps. Days before the controller was
// installed are all zero.
class DailyHistory {
public:
    static constexpr int lastDay = 1825;

    DailyHistory(const ControllerProfile &profile, std::uint64_t seed);

    // Day 1 .. lastDay.
    const DailyRecord &day(int daysBack) const { return m_days.at(daysBack - 1); }

    // Today has ended: its record becomes day 1 and the oldest day drops out.
    void closeDay(const DailyRecord &today);
    void clear();

private:
    std::deque<DailyRecord> m_days;
};

}  // namespace lumaro::ctrlsim
