#pragma once

#include "tools/ctrlsim/Bus.h"
#include "tools/ctrlsim/SimClock.h"

#include <functional>
#include <string>
#include <string_view>

namespace lumaro::ctrlsim {

// The command input of the simulator: one command a line, answered by one line that
// starts with "ok" or "error". Tests use it to change the bus while a program talks to it.
class CommandInterpreter {
public:
    using Now = std::function<SimClock::TimePoint()>;

    CommandInterpreter(Bus &bus, SimClock &clock, Now now = &std::chrono::steady_clock::now);

    // The answer line, without its line end.
    std::string execute(std::string_view line);

private:
    using Words = std::vector<std::string_view>;

    std::string set(const Words &w);
    std::string unset(const Words &w);
    std::string get(const Words &w);
    std::string dump(const Words &w);
    std::string fault(const Words &w);
    std::string clear(const Words &w);
    std::string add(const Words &w);
    std::string remove(const Words &w);
    std::string list(const Words &w);
    std::string faults(const Words &w);
    std::string advance(const Words &w);
    std::string clock(const Words &w);
    std::string speed(const Words &w);
    std::string frames(const Words &w);
    std::string reads(const Words &w);

    std::string timeText() const;

    Bus &m_bus;
    SimClock &m_clock;
    Now m_now;
};

}  // namespace lumaro::ctrlsim
