#pragma once

#include <cstdint>

namespace lumaro::ctrlsim {

// A small deterministic generator (splitmix64): the same seed gives the same values on
// every machine, which a simulator whose runs must repeat needs.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next();
    // A value in [0, 1).
    double uniform();
    // A whole number from low to high, both included.
    int between(int low, int high);

    // Derives an independent seed from a seed and a stream number.
    static std::uint64_t derive(std::uint64_t seed, std::uint64_t stream);

private:
    std::uint64_t m_state;
};

}  // namespace lumaro::ctrlsim
