#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::ctrlsim {

enum class FaultKind {
    Silent,  // the device does not answer (and does not act)
    BadCrc,  // the reply's CRC is wrong
    Garbage,  // random bytes of the reply's length instead of the reply
    Truncated,  // only the first bytes of the reply (parameter: how many; default half)
    Split,  // the reply in two writes (parameter: the gap in ms)
    Slow,  // the reply after a delay (parameter: ms)
    WrongAddress,  // the reply carries another address (parameter: that address)
    Exception,  // an exception reply instead of acting (parameter: exception code)
    Noise,  // for the whole bus: stray bytes between frames (parameter: period in ms)
};

struct Fault {
    FaultKind kind = FaultKind::Silent;
    // The kind's parameter; none where the kind takes none or its default depends on
    // the reply (truncated: half the reply, wrongaddr: the device's address + 1).
    std::optional<int> parameter;

    bool operator==(const Fault &) const = default;
};

// "ID:KIND[:PARAM]" or "bus:noise[:PERIOD]", as the command line and the command
// input both write it.
struct FaultSpec {
    std::optional<int> address;  // empty: the whole bus
    Fault fault;
};

struct FaultParse {
    std::optional<FaultSpec> spec;
    std::string error;
};

FaultParse parseFaultSpec(std::string_view text);
// "KIND" or "KIND:PARAM".
std::string formatFault(const Fault &fault);

}  // namespace lumaro::ctrlsim
