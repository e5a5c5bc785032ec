/*
 * Runs the poller's PollSchedule on a simulated clock: setOn arms a timer one second ahead,
 * runUntil repeatedly takes the earliest armed timer, advances the clock to it and hands it to
 * tick. tick calls the schedule's step for that timer, and ask records each request and the
 * overlaps it sees. ask also marks a row answering once discovery reaches the pass from which that
 * row's station answers.
 */
#include "tests/poller/ScheduleClock.h"

namespace lumaro::test {

using monitoring::PollSchedule;

// Every vector has stationRows + 1 entries because row 0 is the header; every station answers from
// pass 1 by default, the header never.
ScheduleClock::ScheduleClock(int stationRows)
    : schedule(monitoring::PollTimers{{[this] { return isOn(Discovery); }, [this](bool on) { setOn(Discovery, on); }},
                                      {[this] { return isOn(Counter); }, [this](bool on) { setOn(Counter, on); }},
                                      {[this] { return isOn(LiveData); }, [this](bool on) { setOn(LiveData, on); }},
                                      {[this] { return isOn(LoadMode); }, [this](bool on) { setOn(LoadMode, on); }}},
               monitoring::StationRows{[this] { return rows; }, [this](int row) { return bool(answering.at(row)); }}),
      answersFrom(stationRows + 1, 1),
      answering(stationRows + 1, false),
      rows(stationRows + 1)
{
    answersFrom[0] = 0;
}

void ScheduleClock::setOn(Timer timer, bool on)
{
    TimerState &t = m_timers[timer];
    // Only an off-to-on switch rearms; arming at 2,000,001 gives next 3,000,001 and a fresh order
    // for tie-breaks.
    if (on && !t.on) {
        t.next = m_now + kSecond;
        t.order = ++m_order;
    }
    t.on = on;
}

void ScheduleClock::runUntil(std::int64_t micros)
{
    // Allows two seconds beyond the target, e.g. 5,500,000 µs gives 7 seconds.
    runUntil([&] { return m_now >= micros; }, static_cast<int>(micros / kSecond) + 2);
}

bool ScheduleClock::runUntil(const std::function<bool()> &condition, int maxSeconds)
{
    const std::int64_t end = m_now + maxSeconds * kSecond;
    while (!condition()) {
        int due = -1;
        for (int i = 0; i < 4; ++i) {
            const TimerState &t = m_timers[i];
            // The earliest next wins; among equal times, the timer armed first.
            if (t.on && (due < 0 || t.next < m_timers[due].next ||
                         (t.next == m_timers[due].next && t.order < m_timers[due].order)))
                due = i;
        }
        if (due < 0 || m_timers[due].next > end)
            return condition();
        m_timers[due].next += kSecond;
        // Next moves on a second before the tick runs, and now sits 1 µs after the due time: a due
        // time of 1,000,000 gives now 1,000,001 and next 2,000,000.
        m_now = m_timers[due].next - kSecond + 1;
        tick(static_cast<Timer>(due));
        if (isOn(LiveData) && isOn(LoadMode))
            overlapSeen = true;
    }
    return true;
}

void ScheduleClock::tick(Timer timer)
{
    switch (timer) {
    case Discovery: {
        // Taken before discoveryTick, which may move on to the next pass.
        m_discoveryPassOfRequest = schedule.discoveryPass() + 1;
        const PollSchedule::DiscoveryStep step = schedule.discoveryTick();
        ask(Discovery, step.askRow);
        if (step.complete) {
            discoveryCompletions.push_back(m_now);
            schedule.endDiscovery();
        }
        break;
    }
    case Counter:
        if (schedule.counterTick())
            cycleStarts.push_back(m_now);
        break;
    case LiveData:
        ask(LiveData, schedule.liveDataTick());
        break;
    case LoadMode:
        ask(LoadMode, schedule.loadModeTick());
        break;
    }
}

void ScheduleClock::ask(Timer timer, std::optional<int> row)
{
    if (!row)
        return;
    requests.push_back({timer, *row, m_now});
    if (timer != Discovery && isOn(Discovery))
        overlapSeen = true;
    const int from = answersFrom.at(*row);
    // A row with answersFrom 2 is not marked by a pass-1 request but is by the pass-2 one; 0 never
    // marks.
    if (timer == Discovery && from > 0 && from <= m_discoveryPassOfRequest)
        answering.at(*row) = true;
}

}  // namespace lumaro::test
