/*
 * Simulates one charge controller's register image and moves its power model forward in fixed
 * ten-second steps. The constructor derives the profile, history and model from the bus seed and
 * address, starts the clock at the midnight before and catches up to the given time. Each step
 * that lands on a midnight moves today's record into the history and starts a new day. Reads are
 * served block by block, and load-switch and parameter writes settle the model at once. Held live
 * registers overlay the model's values until they are released.
 */
#include "tools/ctrlsim/Controller.h"

#include "tools/ctrlsim/Random.h"

#include <cmath>

namespace lumaro::ctrlsim {

namespace {

constexpr double day = 86400;

bool inInfo(std::uint16_t reg)
{
    // The range covers 0x000A..0x001A: the sixteen product-information registers plus the address
    // register, which is served from m_address.
    return reg >= Controller::infoFirst && reg < Controller::infoFirst + Controller::infoCount;
}

bool inLive(std::uint16_t reg)
{
    return reg >= Controller::liveFirst && reg < Controller::liveFirst + PowerModel::liveCount;
}

}  // namespace

// The members are built in declaration order, so m_profile exists before the parameters, history
// and model read it. The offsets 1000 and 2000 keep the history and model random streams apart.
// Example: simTime 90000 starts the clock at 86400 and catches up through 360 steps.
Controller::Controller(std::uint64_t seed, int address, double simTime)
    : m_address(address),
      m_profile(std::make_unique<ControllerProfile>(ControllerProfile::make(seed, address))),
      m_info(m_profile->productInfoRegisters()),
      m_params(m_profile->ratedChargeCurrent, m_profile->systemVoltage),
      m_history(*m_profile, Random::derive(seed, 1000 + static_cast<std::uint64_t>(address))),
      m_model(*m_profile, Random::derive(seed, 2000 + static_cast<std::uint64_t>(address))),
      m_time(std::floor(simTime / day) * day)
{
    advanceTo(simTime);
}

void Controller::advanceTo(double simTime)
{
    // Only whole steps are taken, and a remainder waits for a later call. Example: from 86400 to
    // 86415 takes one step, to 86410.
    while (m_time + stepSeconds <= simTime) {
        m_time += stepSeconds;
        m_model.step(m_time, stepSeconds, m_params, m_loadSwitch);
        // Steps of 10 from a midnight land exactly on each later midnight. The day must be closed
        // before startNewDay, or today's record would be lost.
        if (std::fmod(m_time, day) == 0) {
            m_history.closeDay(m_model.today());
            m_model.startNewDay();
        }
    }
}

std::array<std::uint16_t, PowerModel::liveCount> Controller::liveBlock() const
{
    auto block = m_model.liveRegisters(m_loadSwitch);
    for (const auto &[reg, value] : m_heldLive)
        block[reg - liveFirst] = value;
    return block;
}

DailyRecord Controller::historyDay(int daysBack) const
{
    // Day 0 is today's running record from the model, and days 1..lastDay come from the history.
    return daysBack == 0 ? m_model.today() : m_history.day(daysBack);
}

std::optional<std::vector<std::uint16_t>> Controller::read(std::uint16_t start, int count) const
{
    if (count < 1)
        return std::nullopt;
    std::vector<std::uint16_t> values;
    // The start selects the day and count takes that record's first registers. Example: start
    // 0xF002 with count 4 gives the first four registers of the day before yesterday.
    if (start >= historyFirst && start <= historyFirst + DailyHistory::lastDay) {
        if (count > DailyRecord::size)
            return std::nullopt;
        const DailyRecord record = historyDay(start - historyFirst);
        values.assign(record.registers.begin(), record.registers.begin() + count);
        return values;
    }
    // last is computed as an int, so a range running past 0xFFFF is refused before any cast.
    const int last = start + count - 1;
    if (last > 0xFFFF)
        return std::nullopt;
    // A range is served only when its first and last registers fall in the same block.
    if (inInfo(start) && inInfo(static_cast<std::uint16_t>(last))) {
        for (int reg = start; reg <= last; ++reg)
            values.push_back(reg == addressRegister ? static_cast<std::uint16_t>(m_address)
                                                    : m_info[reg - infoFirst]);
        return values;
    }
    if (inLive(start) && inLive(static_cast<std::uint16_t>(last))) {
        const auto block = liveBlock();
        values.assign(block.begin() + (start - liveFirst), block.begin() + (last - liveFirst + 1));
        return values;
    }
    if (ControlParameters::contains(start) && ControlParameters::contains(static_cast<std::uint16_t>(last))) {
        for (int reg = start; reg <= last; ++reg)
            values.push_back(m_params.at(static_cast<std::uint16_t>(reg)));
        return values;
    }
    return std::nullopt;
}

Controller::WriteStatus Controller::writeRegister(std::uint16_t reg, std::uint16_t value)
{
    switch (reg) {
    case loadSwitchRegister:
        // Only 0 and 1 are accepted.
        if (value > 1)
            return WriteStatus::IllegalValue;
        m_loadSwitch = value == 1;
        // The switch acts at once, not only at the next simulation step.
        m_model.settle(m_params, m_loadSwitch);
        return WriteStatus::Ok;
    case rs485RoleRegister:
        if (value > 1)
            return WriteStatus::IllegalValue;
        m_rs485Role = value;
        return WriteStatus::Ok;
    case restartRegister:
        if (value != 1)
            return WriteStatus::IllegalValue;
        // Only the counter changes; the parameters, history and live state stay as they are.
        ++m_restarts;
        return WriteStatus::Ok;
    default:
        return WriteStatus::IllegalAddress;
    }
}

Controller::WriteStatus Controller::writeBlock(std::uint16_t start, const std::vector<std::uint16_t> &values)
{
    // Exactly two shapes are accepted: the whole parameter block or the whole load-mode block. Any
    // other start or length, including a partial block, is IllegalAddress.
    const bool wholeBlock = start == ControlParameters::first && values.size() == ControlParameters::count;
    const bool loadMode = start == ControlParameters::loadModeFirst
        && values.size() == ControlParameters::loadModeCount;
    if (!wholeBlock && !loadMode)
        return WriteStatus::IllegalAddress;
    for (std::size_t k = 0; k < values.size(); ++k)
        m_params.set(static_cast<std::uint16_t>(start + k), values[k]);
    // Settling once, after every value is set, lets the model see the complete block.
    m_model.settle(m_params, m_loadSwitch);
    return WriteStatus::Ok;
}

void Controller::restoreFactory()
{
    // The load switch, RS485 role and held live registers are left as they are.
    m_params.restoreFactory();
    clearHistory();
}

void Controller::clearHistory()
{
    m_history.clear();
    // Today's running record is cleared too, so no stale day 0 is left behind.
    m_model.clearToday();
}

bool Controller::setRegister(std::uint16_t reg, std::uint16_t value)
{
    // Test writes bypass the bus checks. Only the load switch goes through writeRegister, so
    // values above 1 are refused there. The RS485 role accepts any value here.
    if (inInfo(reg) && reg != addressRegister) {
        m_info[reg - infoFirst] = value;
        return true;
    }
    if (reg == loadSwitchRegister)
        return writeRegister(reg, value) == WriteStatus::Ok;
    if (inLive(reg)) {
        m_heldLive[reg] = value;
        return true;
    }
    if (ControlParameters::contains(reg)) {
        m_params.set(reg, value);
        m_model.settle(m_params, m_loadSwitch);
        return true;
    }
    if (reg == rs485RoleRegister) {
        m_rs485Role = value;
        return true;
    }
    // Returns false for the address, restart and history registers and for unknown addresses.
    return false;
}

bool Controller::releaseRegister(std::uint16_t reg)
{
    return m_heldLive.erase(reg) > 0;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> Controller::allRegisters() const
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> all;
    // Each call reads one whole block, and the result is used without checking, so it relies on
    // read returning a value for each block.
    auto add = [&](std::uint16_t first, int count) {
        const auto values = read(first, count);
        for (int k = 0; k < count; ++k)
            all.emplace_back(static_cast<std::uint16_t>(first + k), (*values)[k]);
    };
    add(infoFirst, infoCount);
    add(liveFirst, PowerModel::liveCount);
    add(ControlParameters::first, ControlParameters::count);
    all.emplace_back(rs485RoleRegister, m_rs485Role);
    return all;
}

}  // namespace lumaro::ctrlsim
