/*
 * Splits one command line into words, brings the bus up to the clock's simulated time, and
 * dispatches on the first word to a handler from a fixed table. Each handler checks its word count
 * and parses its arguments, then returns a line starting with "ok" or "error". Device IDs are
 * decimal 1 to 247 and register numbers are hexadecimal. Values are decimal, or hexadecimal with
 * 0x, up to 0xFFFF. Writes to the address register go through the bus, so range and uniqueness
 * checks apply there. advance and speed change the clock that every later command syncs to.
 */
#include "tools/ctrlsim/CommandInterpreter.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace lumaro::ctrlsim {

namespace {

// Space, tab and CR separate words, and runs of them yield no empty words. For example, "  get
// 3\tE001\r" gives get, 3 and E001. The views point into line and are valid only while it lives.
std::vector<std::string_view> split(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole text must be consumed: "12x", an empty string and an out-of-range value all give
// nullopt. A leading minus parses for base 10, and callers reject negatives by range. A lone "0x"
// becomes empty and fails.
std::optional<long> parseInteger(std::string_view text, int base)
{
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> deviceId(std::string_view text)
{
    const auto value = parseInteger(text, 10);
    if (!value || *value < 1 || *value > 247)
        return std::nullopt;
    return static_cast<int>(*value);
}

// Register numbers are hexadecimal, with or without 0x.
std::optional<std::uint16_t> registerNumber(std::string_view text)
{
    // "E001" and "0xE001" both give 0xE001, and "10" means sixteen here.
    const auto value = parseInteger(text, 16);
    if (!value || *value < 0 || *value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

// Values are decimal, or hexadecimal with 0x.
std::optional<std::uint16_t> registerValue(std::string_view text)
{
    // "10" is ten and "0x10" is sixteen.
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const auto value = parseInteger(text, hex ? 16 : 10);
    if (!value || *value < 0 || *value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::string hex4(std::uint16_t reg)
{
    char text[8];
    // Always four upper-case digits, for example 0x00A becomes "000A". The largest value, "FFFF",
    // fits the buffer.
    std::snprintf(text, sizeof text, "%04X", unsigned(reg));
    return text;
}

const std::string usage = "error usage: ";

}  // namespace

CommandInterpreter::CommandInterpreter(Bus &bus, SimClock &clock, Now now)
    : m_bus(bus), m_clock(clock), m_now(std::move(now))
{
}

std::string CommandInterpreter::execute(std::string_view line)
{
    using Handler = std::string (CommandInterpreter::*)(const Words &);
    struct Command {
        std::string_view name;
        Handler handler;
    };
    // Looked up linearly by exact, case-sensitive name, and the first match wins.
    static constexpr Command commands[] = {
        {"set", &CommandInterpreter::set},       {"unset", &CommandInterpreter::unset},
        {"get", &CommandInterpreter::get},       {"dump", &CommandInterpreter::dump},
        {"fault", &CommandInterpreter::fault},   {"clear", &CommandInterpreter::clear},
        {"add", &CommandInterpreter::add},       {"remove", &CommandInterpreter::remove},
        {"list", &CommandInterpreter::list},     {"faults", &CommandInterpreter::faults},
        {"advance", &CommandInterpreter::advance}, {"clock", &CommandInterpreter::clock},
        {"speed", &CommandInterpreter::speed},   {"frames", &CommandInterpreter::frames},
        {"reads", &CommandInterpreter::reads},
    };

    const Words words = split(line);
    if (words.empty())
        return "error empty command";
    // Syncing before every command, even an unknown one, means each answer reflects controllers
    // advanced to the current simulated time.
    m_bus.syncTo(m_clock.at(m_now()));
    for (const Command &c : commands)
        if (c.name == words[0])
            return (this->*c.handler)(words);
    return "error unknown command " + std::string(words[0]);
}

std::string CommandInterpreter::set(const Words &w)
{
    if (w.size() != 4)
        return usage + "set ID REG VALUE";
    const auto id = deviceId(w[1]);
    const auto reg = registerNumber(w[2]);
    const auto value = registerValue(w[3]);
    if (!id || !reg || !value)
        return usage + "set ID REG VALUE (ID 1-247, REG hex, VALUE decimal or 0x hex)";
    Controller *c = m_bus.controller(*id);
    if (!c)
        return "error no device " + std::to_string(*id);
    // The address register is routed to Bus::changeAddress instead of setRegister, so 0, values
    // above 247 and taken addresses are refused.
    if (*reg == Controller::addressRegister) {
        const std::string error = m_bus.changeAddress(*id, *value);
        return error.empty() ? "ok" : "error " + error;
    }
    if (!c->setRegister(*reg, *value))
        return "error register " + hex4(*reg) + " cannot be set";
    return "ok";
}

std::string CommandInterpreter::unset(const Words &w)
{
    if (w.size() != 3)
        return usage + "unset ID REG";
    const auto id = deviceId(w[1]);
    const auto reg = registerNumber(w[2]);
    if (!id || !reg)
        return usage + "unset ID REG";
    Controller *c = m_bus.controller(*id);
    if (!c)
        return "error no device " + std::to_string(*id);
    return c->releaseRegister(*reg) ? "ok" : "error register " + hex4(*reg) + " is not held";
}

std::string CommandInterpreter::get(const Words &w)
{
    if (w.size() != 3 && w.size() != 4)
        return usage + "get ID REG [COUNT]";
    const auto id = deviceId(w[1]);
    const auto reg = registerNumber(w[2]);
    // COUNT defaults to 1 and must lie between 1 and 125.
    const auto count = w.size() == 4 ? parseInteger(w[3], 10) : std::optional<long>(1);
    if (!id || !reg || !count || *count < 1 || *count > 125)
        return usage + "get ID REG [COUNT]";
    const Controller *c = m_bus.controller(*id);
    if (!c)
        return "error no device " + std::to_string(*id);
    const auto values = c->read(*reg, static_cast<int>(*count));
    if (!values)
        return "error registers outside the readable blocks";
    std::string answer = "ok";
    for (std::uint16_t v : *values)
        answer += " " + std::to_string(v);
    return answer;
}

std::string CommandInterpreter::dump(const Words &w)
{
    const auto id = w.size() == 2 ? deviceId(w[1]) : std::nullopt;
    if (!id)
        return usage + "dump ID";
    const Controller *c = m_bus.controller(*id);
    if (!c)
        return "error no device " + std::to_string(*id);
    std::string answer = "ok";
    for (const auto &[reg, value] : c->allRegisters())
        answer += " " + hex4(reg) + "=" + std::to_string(value);
    return answer;
}

std::string CommandInterpreter::fault(const Words &w)
{
    if (w.size() != 2)
        return usage + "fault ID:KIND[:PARAM] | fault bus:noise[:PERIOD]";
    const FaultParse parsed = parseFaultSpec(w[1]);
    if (!parsed.spec)
        return "error " + parsed.error;
    // A spec without an address is the bus noise, and its parameter is the noise period. An absent
    // period is stored as absent.
    if (!parsed.spec->address) {
        m_bus.setNoise(parsed.spec->fault.parameter);
        return "ok";
    }
    Controller *c = m_bus.controller(*parsed.spec->address);
    if (!c)
        return "error no device " + std::to_string(*parsed.spec->address);
    c->setFault(parsed.spec->fault);
    return "ok";
}

std::string CommandInterpreter::clear(const Words &w)
{
    if (w.size() != 2)
        return usage + "clear ID|bus|all";
    // "bus" and "all" both clear the noise. "all" also clears every controller's fault, and any
    // other word must be a device ID.
    if (w[1] == "bus" || w[1] == "all")
        m_bus.setNoise(std::nullopt);
    if (w[1] == "all") {
        // Each listed address was just read from the bus, so the lookup finds a controller.
        for (int a : m_bus.addresses())
            m_bus.controller(a)->setFault(std::nullopt);
        return "ok";
    }
    if (w[1] == "bus")
        return "ok";
    const auto id = deviceId(w[1]);
    if (!id)
        return usage + "clear ID|bus|all";
    Controller *c = m_bus.controller(*id);
    if (!c)
        return "error no device " + std::to_string(*id);
    c->setFault(std::nullopt);
    return "ok";
}

std::string CommandInterpreter::add(const Words &w)
{
    const auto id = w.size() == 2 ? deviceId(w[1]) : std::nullopt;
    if (!id)
        return usage + "add ID";
    const std::string error = m_bus.addController(*id);
    return error.empty() ? "ok" : "error " + error;
}

std::string CommandInterpreter::remove(const Words &w)
{
    const auto id = w.size() == 2 ? deviceId(w[1]) : std::nullopt;
    if (!id)
        return usage + "remove ID";
    return m_bus.removeController(*id) ? "ok" : "error no device " + std::to_string(*id);
}

std::string CommandInterpreter::list(const Words &w)
{
    if (w.size() != 1)
        return usage + "list";
    std::string answer = "ok";
    for (int a : m_bus.addresses())
        answer += " " + std::to_string(a);
    return answer;
}

std::string CommandInterpreter::faults(const Words &w)
{
    if (w.size() != 1)
        return usage + "faults";
    std::string answer = "ok";
    for (int a : m_bus.addresses())
        if (const auto &f = m_bus.controller(a)->fault())
            answer += " " + std::to_string(a) + ":" + formatFault(*f);
    if (const auto period = m_bus.noisePeriodMs())
        answer += " bus:noise:" + std::to_string(*period);
    return answer;
}

std::string CommandInterpreter::advance(const Words &w)
{
    // The limit is 366 × 86400 = 31622400 seconds. The clock moves first, then the bus is synced
    // so the reply shows the new time.
    const auto seconds = w.size() == 2 ? parseInteger(w[1], 10) : std::nullopt;
    // A year at most, so one command cannot keep the bus busy for long.
    if (!seconds || *seconds < 0 || *seconds > 366L * 86400)
        return usage + "advance SECONDS (0 to 31622400)";
    m_clock.advance(static_cast<double>(*seconds));
    m_bus.syncTo(m_clock.at(m_now()));
    return "ok " + timeText();
}

std::string CommandInterpreter::clock(const Words &w)
{
    if (w.size() != 1)
        return usage + "clock";
    return "ok " + timeText();
}

std::string CommandInterpreter::speed(const Words &w)
{
    if (w.size() != 2)
        return usage + "speed FACTOR";
    char *end = nullptr;
    const std::string text(w[1]);
    const double factor = std::strtod(text.c_str(), &end);
    // The whole word must parse. !(factor >= 0) rejects negatives and NaN, and the upper bound
    // rejects infinity. For example, "2.5" is accepted.
    if (end != text.c_str() + text.size() || !(factor >= 0) || factor > 100000)
        return usage + "speed FACTOR (0 to 100000)";
    m_clock.setSpeed(factor, m_now());
    return "ok";
}

std::string CommandInterpreter::frames(const Words &w)
{
    // With an address, only the frames addressed to it (0 is the broadcast).
    const auto address = w.size() == 2 ? parseInteger(w[1], 10) : std::nullopt;
    // Any address 0 to 255 is allowed, held or not, and more than one argument is refused.
    if (w.size() > 2 || (w.size() == 2 && (!address || *address < 0 || *address > 255)))
        return usage + "frames [ADDRESS]";
    const std::uint64_t count = address ? m_bus.framesSeenFor(int(*address)) : m_bus.framesSeen();
    const Bytes &last = address ? m_bus.lastFrameFor(int(*address)) : m_bus.lastFrame();
    std::string answer = "ok " + std::to_string(count);
    // The hex of the last frame follows only if one was seen, so an untouched address answers "ok
    // 0".
    if (!last.empty())
        answer += " " + toHex(last);
    return answer;
}

std::string CommandInterpreter::reads(const Words &w)
{
    const auto address = w.size() == 3 ? parseInteger(w[1], 10) : std::nullopt;
    const auto reg = w.size() == 3 ? registerNumber(w[2]) : std::nullopt;
    // Exactly two arguments: a decimal address 0 to 255 and a hexadecimal register.
    if (!address || *address < 0 || *address > 255 || !reg)
        return usage + "reads ADDRESS REG";
    return "ok " + std::to_string(m_bus.readsSeen(int(*address), *reg));
}

std::string CommandInterpreter::timeText() const
{
    // Fractional seconds are dropped. For example, 90061 gives "day 1 01:01:01", and the start of
    // the clock reads day 0.
    const auto total = static_cast<long>(m_bus.simTime());
    char text[48];
    std::snprintf(text, sizeof text, "day %ld %02ld:%02ld:%02ld", total / 86400, total % 86400 / 3600,
                  total % 3600 / 60, total % 60);
    return text;
}

}  // namespace lumaro::ctrlsim
