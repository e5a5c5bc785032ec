#include "bench/poll/PauseProbe.h"

#include <chrono>
#include <ctime>

namespace lumaro::bench {
namespace {

using Clock = std::chrono::steady_clock;

// About 0.3 ms of arithmetic on an idle core; the result is kept so it is not optimised away.
volatile double g_sink = 0;

void fixedWork()
{
    double x = 1.0;
    for (int i = 0; i < 60000; ++i)
        x = x * 1.0000001 + 0.5 / (x + 1.0);
    g_sink = x;
}

}  // namespace

PauseProbe::PauseProbe() : m_thread([this] { run(); }) {}

PauseProbe::~PauseProbe()
{
    m_stop = true;
    m_thread.join();
}

void PauseProbe::run()
{
    while (!m_stop) {
        const auto start = Clock::now();
        fixedWork();
        const long us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        long seen = m_longestUs.load();
        while (us > seen && !m_longestUs.compare_exchange_weak(seen, us)) {
        }
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        m_cpuUs = cpu.tv_sec * 1'000'000L + cpu.tv_nsec / 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

}  // namespace lumaro::bench
