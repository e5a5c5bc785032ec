/*
 * Turns the command-line arguments into Options, taking each option name with the argument after
 * it as its value, and stops at the first problem with a message and no options. Numbers must fill
 * their whole text, device IDs lie within 1 to 247 and appear once, and times of day become
 * seconds since midnight. A last check ties each addressed fault to a listed device.
 */
#include "tools/ctrlsim/Options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace lumaro::ctrlsim {

const char *const usageText =
    "usage: ctrlsim --link PATH [--baud N] --device ID[,ID...] [--seed N]\n"
    "               [--fault ID:KIND[:PARAM]]... [--start HH:MM[:SS]] [--speed FACTOR]\n";

namespace {

// Accepts only text that is wholly a number of type T: "12x" or a leading space fails, and so does
// a minus sign for an unsigned T.
template <typename T>
std::optional<T> number(std::string_view text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads HH:MM or HH:MM:SS into seconds since midnight, with hours 0 to 23 and minutes and seconds
// 0 to 59; "06:30" gives 6 × 3600 + 30 × 60 = 23400.
std::optional<double> timeOfDay(std::string_view text)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        const auto colon = text.find(':');
        const auto value = number<int>(text.substr(0, colon));
        if (!value)
            return std::nullopt;
        parts[count++] = *value;
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    // A count under 2 refuses a bare hour such as "6".
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || parts[0] < 0 || parts[1] < 0
        || parts[2] < 0)
        return std::nullopt;
    return parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
}

OptionsParse failure(std::string text)
{
    return {std::nullopt, std::move(text)};
}

}  // namespace

OptionsParse parseOptions(const std::vector<std::string> &arguments)
{
    Options o;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &name = arguments[i];
        // When the last argument has no value after it, the parse ends: "--baud" alone gives
        // "--baud needs a value".
        if (i + 1 >= arguments.size())
            return failure(name.starts_with("--") ? name + " needs a value" : "unexpected " + name);
        const std::string_view value = arguments[++i];
        if (name == "--link") {
            o.link = value;
        } else if (name == "--baud") {
            const auto baud = number<int>(value);
            if (!baud || *baud < 300 || *baud > 4'000'000)
                return failure("bad baud rate " + std::string(value));
            o.baud = *baud;
        } else if (name == "--device") {
            // o.devices is shared by repeated --device options, so "--device 1 --device 1" is
            // refused just as "1,1" is; an empty item as in "1,,2" fails the number check.
            std::string_view list = value;
            while (true) {
                const auto comma = list.find(',');
                const auto id = number<int>(list.substr(0, comma));
                if (!id || *id < 1 || *id > 247)
                    return failure("bad device ID in " + std::string(value) + " (1 to 247)");
                if (std::find(o.devices.begin(), o.devices.end(), *id) != o.devices.end())
                    return failure("device " + std::to_string(*id) + " given twice");
                o.devices.push_back(*id);
                if (comma == std::string_view::npos)
                    break;
                list.remove_prefix(comma + 1);
            }
        } else if (name == "--seed") {
            const auto seed = number<std::uint64_t>(value);
            if (!seed)
                return failure("bad seed " + std::string(value));
            o.seed = *seed;
        } else if (name == "--fault") {
            FaultParse parsed = parseFaultSpec(value);
            if (!parsed.spec)
                return failure(parsed.error);
            o.faults.push_back(*parsed.spec);
        } else if (name == "--start") {
            const auto start = timeOfDay(value);
            if (!start)
                return failure("bad start time " + std::string(value) + " (HH:MM or HH:MM:SS)");
            o.startSeconds = *start;
        } else if (name == "--speed") {
            char *end = nullptr;
            const std::string text(value);
            const double speed = std::strtod(text.c_str(), &end);
            // !(speed >= 0) refuses negatives and NaN alike, since every comparison with NaN is
            // false.
            if (end != text.c_str() + text.size() || !(speed >= 0) || speed > 100000)
                return failure("bad speed " + text + " (0 to 100000)");
            o.speed = speed;
        } else {
            return failure("unknown option " + name);
        }
    }
    if (o.link.empty())
        return failure("--link PATH is required");
    // This check runs after all arguments, so a --fault may come before the --device that lists
    // its address; a fault with no address is not checked.
    for (const FaultSpec &f : o.faults)
        if (f.address && std::find(o.devices.begin(), o.devices.end(), *f.address) == o.devices.end())
            return failure("fault for device " + std::to_string(*f.address) + ", which is not on the bus");
    return {o, {}};
}

}  // namespace lumaro::ctrlsim
