/*
 * Parses and formats fault specifications through one table of kinds. The table gives each kind's
 * name, whether it belongs to the bus, whether it takes a parameter, its default and its allowed
 * range. parseFaultSpec splits the target at the first colon, then splits the kind from an
 * optional parameter at the next colon. It checks the target against the kind's scope and
 * range-checks the parameter. formatFault writes the kind and any parameter back in the same
 * notation.
 */
#include "tools/ctrlsim/Fault.h"

#include <charconv>

namespace lumaro::ctrlsim {

namespace {

struct KindInfo {
    FaultKind kind;
    std::string_view name;
    bool forBus;
    bool takesParameter;
    std::optional<int> defaultParameter;
    int minimum;
    int maximum;
};

// Truncated and wrongaddr have no default, so the reply decides at send time. Noise is the only
// bus-wide kind.
constexpr KindInfo kinds[] = {
    {FaultKind::Silent, "silent", false, false, std::nullopt, 0, 0},
    {FaultKind::BadCrc, "badcrc", false, false, std::nullopt, 0, 0},
    {FaultKind::Garbage, "garbage", false, false, std::nullopt, 0, 0},
    {FaultKind::Truncated, "truncated", false, true, std::nullopt, 1, 255},
    {FaultKind::Split, "split", false, true, 40, 0, 10000},
    {FaultKind::Slow, "slow", false, true, 300, 0, 60000},
    {FaultKind::WrongAddress, "wrongaddr", false, true, std::nullopt, 0, 255},
    {FaultKind::Exception, "exception", false, true, 4, 1, 255},
    {FaultKind::Noise, "noise", true, true, 200, 10, 60000},
};

const KindInfo *findKind(std::string_view name)
{
    for (const KindInfo &k : kinds)
        if (k.name == name)
            return &k;
    return nullptr;
}

std::optional<int> parseNumber(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed. "12x" and " 12" are refused, while "-3" parses and is left
    // to the range checks.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

FaultParse failure(std::string text)
{
    return {std::nullopt, std::move(text)};
}

}  // namespace

FaultParse parseFaultSpec(std::string_view text)
{
    const auto firstColon = text.find(':');
    if (firstColon == std::string_view::npos)
        return failure("fault needs ID:KIND");
    const std::string_view target = text.substr(0, firstColon);
    std::string_view rest = text.substr(firstColon + 1);
    std::string_view kindName = rest;
    std::optional<std::string_view> parameterText;
    // Any further colons stay in the parameter text and make its number parse fail. Example:
    // "5:slow:100:2" fails on "100:2".
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        kindName = rest.substr(0, colon);
        parameterText = rest.substr(colon + 1);
    }

    const KindInfo *kind = findKind(kindName);
    if (!kind)
        return failure("unknown fault kind " + std::string(kindName));

    FaultSpec spec;
    if (target == "bus") {
        if (!kind->forBus)
            return failure(std::string(kind->name) + " is a fault of one device, not of the bus");
    } else {
        const auto address = parseNumber(target);
        // Device addresses must be 1..247.
        if (!address || *address < 1 || *address > 247)
            return failure("bad device ID " + std::string(target));
        if (kind->forBus)
            return failure(std::string(kind->name) + " is a fault of the bus: use bus:" + std::string(kind->name));
        spec.address = *address;
    }

    spec.fault.kind = kind->kind;
    // The default is set first and an explicit parameter overrides it. Example: "3:slow" gives
    // 300, and "3:slow:0" gives 0.
    spec.fault.parameter = kind->defaultParameter;
    if (parameterText) {
        if (!kind->takesParameter)
            return failure(std::string(kind->name) + " takes no parameter");
        const auto value = parseNumber(*parameterText);
        // Example: "3:exception:0" is refused, since that kind's minimum is 1.
        if (!value || *value < kind->minimum || *value > kind->maximum)
            return failure("bad parameter for " + std::string(kind->name) + ": "
                           + std::string(*parameterText));
        spec.fault.parameter = *value;
    }
    return {spec, {}};
}

std::string formatFault(const Fault &fault)
{
    for (const KindInfo &k : kinds) {
        if (k.kind != fault.kind)
            continue;
        std::string text(k.name);
        // Any parameter is written, defaults included, so a parsed "slow" formats as "slow:300".
        if (fault.parameter)
            text += ":" + std::to_string(*fault.parameter);
        return text;
    }
    return "?";
}

}  // namespace lumaro::ctrlsim
