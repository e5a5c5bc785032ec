/*
 * Builds 1825 past days of statistics at construction from the profile and a seeded random stream.
 * Days beyond the profile's operating days stay zero. closeDay shifts every day back by one, and
 * clear zeros every record but keeps the count.
 */
#include "tools/ctrlsim/DailyHistory.h"

#include "tools/ctrlsim/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumaro::ctrlsim {

namespace {

std::uint16_t word(double value)
{
    // Rounds to nearest and clamps into the register range, so negative values become 0.
    return static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

// A plausible past day: sun hours follow the seasons (a year of 365 days, the darkest
// day half a year back from today), clouds vary from day to day.
DailyRecord pastDay(const ControllerProfile &p, Random &random, int daysBack)
{
    const double scale = p.systemVoltage / 12.0;
    // The season factor is 1.0 at daysBack 0 and 365, and falls to about 0.5 near day 182.
    const double season = 0.75 + 0.25 * std::cos(2 * std::numbers::pi * daysBack / 365.0);
    // Example: cloudiness 0.3 and a uniform draw of 0.5 give sun = season × (1 − 0.3 × 0.85) =
    // season × 0.745.
    const double sun = season * (1 - p.cloudiness * (0.3 + 0.7 * random.uniform()));
    const double generatedWh = p.panelPeakWatts * 5.0 * sun;
    const double consumedWh = p.loadWatts * (10 + 4 * random.uniform());
    const double voltage = 12.7 * scale;
    const double chargeCurrent = std::min<double>(p.ratedChargeCurrent, p.panelPeakWatts * sun / voltage);

    DailyRecord r;
    r.registers = {
        word((voltage - (0.6 + 0.5 * random.uniform()) * scale) * 10),
        word((voltage + (0.9 + 0.6 * random.uniform()) * scale) * 10),
        word(chargeCurrent * 100),
        word(p.loadWatts * 1.05 / voltage * 100),
        word(p.panelPeakWatts * sun),
        word(p.loadWatts * 1.05),
        word(generatedWh / voltage),
        word(consumedWh / voltage),
        word(generatedWh),
        word(consumedWh),
    };
    return r;
}

}  // namespace

DailyHistory::DailyHistory(const ControllerProfile &profile, std::uint64_t seed)
{
    Random random(seed);
    // Draws are consumed in day order, and only for installed days, so the same seed yields the
    // same history.
    for (int d = 1; d <= lastDay; ++d)
        m_days.push_back(d <= profile.operatingDays ? pastDay(profile, random, d) : DailyRecord{});
}

void DailyHistory::closeDay(const DailyRecord &today)
{
    m_days.push_front(today);
    m_days.pop_back();
}

void DailyHistory::clear()
{
    // Zeroing instead of erasing keeps lastDay entries, so day() stays valid for every daysBack.
    std::fill(m_days.begin(), m_days.end(), DailyRecord{});
}

}  // namespace lumaro::ctrlsim
