#pragma once

#include <functional>
#include <optional>

namespace lumaro::monitoring {

// One of the poller's one-second timers, as the schedule switches it.
struct TimerSwitch {
    std::function<bool()> isOn;
    std::function<void(bool on)> setOn;
};

struct PollTimers {
    TimerSwitch discovery;  // Timer4
    TimerSwitch counter;    // Timer2, the idle count between cycles
    TimerSwitch liveData;   // Timer1
    TimerSwitch loadMode;   // Timer3
};

// The overview grid as the schedule reads it: its row count (header row included)
// and whether a station row has answered discovery.
struct StationRows {
    std::function<int()> count;
    std::function<bool(int row)> isAnswering;
};

// Which station row the poller asks in which tick.
//
// Discovery walks every station row once a second in three passes; passes 2 and 3
// skip the rows that have answered without spending a tick on them, and the end of
// each pass costs one tick without a request. After the third pass the main window
// marks the stations, and the idle counter starts. A cycle is then: the idle count
// until it exceeds PollInterval, a live-data pass over the answering rows (one a
// tick, plus a tick that ends it), and a load-mode pass the same way; (P + 1) +
// 2(s + 1) ticks for s answering stations.
//
// Passes never overlap, so each reply belongs to the one request that is out: a
// discovery stops a running pass (which asks nobody from the moment discovery is
// switched on), and the idle counter starts no pass while discovery or another pass
// runs (with PollInterval 0 the count runs out at every tick).
class PollSchedule {
public:
    PollSchedule(PollTimers timers, StationRows rows);

    int PollInterval = 0;  // idle seconds between cycles, set by the data logger
    int DiscoveryRow = 0;  // row of the current discovery request; 0 starts a discovery

    struct DiscoveryStep {
        std::optional<int> askRow;  // send the discovery request to this row
        bool complete = false;      // discovery is over: mark the stations, then endDiscovery()
    };
    // The discovery tick. A grid without station rows completes discovery at once.
    DiscoveryStep discoveryTick();
    // Ends discovery and starts the idle counter; also when marking the stations failed.
    void endDiscovery();

    // The idle counter's tick; true when it has started a live-data pass (a new cycle).
    bool counterTick();
    // The pass ticks: the row to ask in this tick, or nothing.
    std::optional<int> liveDataTick();
    std::optional<int> loadModeTick();

    int discoveryPass() const { return m_discoveryPass; }
    int pollRow() const { return m_pollRow; }
    int tickCounter() const { return m_tickCounter; }

private:
    std::optional<int> passTick(TimerSwitch &self, TimerSwitch *next);

    PollTimers m_timers;
    StationRows m_rows;
    int m_discoveryPass = 0;
    int m_pollRow = 0;
    int m_tickCounter = 0;
};

}  // namespace lumaro::monitoring
