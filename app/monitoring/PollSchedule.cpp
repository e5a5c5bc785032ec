#include "app/monitoring/PollSchedule.h"

namespace lumaro::monitoring {
namespace {
constexpr int kDiscoveryPasses = 3;
}

PollSchedule::PollSchedule(PollTimers timers, StationRows rows)
    : m_timers(std::move(timers)), m_rows(std::move(rows))
{
}

PollSchedule::DiscoveryStep PollSchedule::discoveryTick()
{
    m_tickCounter = 0;
    m_timers.liveData.setOn(false);
    m_timers.counter.setOn(false);
    m_timers.loadMode.setOn(false);
    const int rows = m_rows.count();
    // Without stations there is nothing to find; ticking on would never start a cycle.
    if (rows < 2)
        return {std::nullopt, true};
    while (DiscoveryRow < rows - 1) {
        ++DiscoveryRow;
        if (m_discoveryPass > 0 && m_rows.isAnswering(DiscoveryRow))
            continue;
        return {DiscoveryRow, false};
    }
    DiscoveryRow = 0;
    ++m_discoveryPass;
    return {std::nullopt, m_discoveryPass >= kDiscoveryPasses};
}

void PollSchedule::endDiscovery()
{
    DiscoveryRow = 0;
    m_timers.counter.setOn(true);
    m_timers.discovery.setOn(false);
    m_discoveryPass = 0;
}

bool PollSchedule::counterTick()
{
    ++m_tickCounter;
    if (m_tickCounter <= PollInterval)
        return false;
    if (m_timers.liveData.isOn() || m_timers.loadMode.isOn() || m_timers.discovery.isOn())
        return false;
    m_timers.liveData.setOn(true);
    m_tickCounter = 0;
    return true;
}

std::optional<int> PollSchedule::liveDataTick()
{
    return passTick(m_timers.liveData, &m_timers.loadMode);
}

std::optional<int> PollSchedule::loadModeTick()
{
    return passTick(m_timers.loadMode, nullptr);
}

std::optional<int> PollSchedule::passTick(TimerSwitch &self, TimerSwitch *next)
{
    // A discovery that has been switched on stops the pass at its first tick; until
    // then the pass asks nobody, so its request cannot cross the discovery's.
    if (m_timers.discovery.isOn())
        return std::nullopt;
    // Every pass tick restarts the idle count, so the next cycle waits for the pass.
    m_tickCounter = 0;
    const int rows = m_rows.count();
    if (rows < 2)
        return std::nullopt;
    while (++m_pollRow <= rows - 1)
        if (m_rows.isAnswering(m_pollRow))
            return m_pollRow;
    m_pollRow = 0;
    self.setOn(false);
    if (next)
        next->setOn(true);
    return std::nullopt;
}

}  // namespace lumaro::monitoring
