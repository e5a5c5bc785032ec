#pragma once

#include <atomic>
#include <thread>

namespace lumaro::bench {

// Measures how long the machine itself holds a thread up: a thread of its own, sharing
// nothing with the program, does a fixed 0.3 ms of arithmetic every 30 ms and records
// the longest such slice. A stall of the program's event loop that is no longer than
// this reference says more about the machine than about the program.
class PauseProbe {
public:
    PauseProbe();
    ~PauseProbe();
    PauseProbe(const PauseProbe &) = delete;
    PauseProbe &operator=(const PauseProbe &) = delete;

    // The longest slice since the last reset, in milliseconds.
    double longestSliceMs() const { return m_longestUs.load() / 1000.0; }
    void reset() { m_longestUs.store(0); }
    // The CPU time of the probe's thread so far.
    double cpuMs() const { return m_cpuUs.load() / 1000.0; }

private:
    void run();

    std::atomic<bool> m_stop{false};
    std::atomic<long> m_longestUs{0};
    std::atomic<long> m_cpuUs{0};
    std::thread m_thread;
};

}  // namespace lumaro::bench
