/*
 * Steps the state by a fixed constant and scrambles it through mix, so each value depends only on
 * the seed and the number of calls made.
 */
#include "tools/ctrlsim/Random.h"

namespace lumaro::ctrlsim {

namespace {

std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

std::uint64_t Random::next()
{
    m_state += 0x9E3779B97F4A7C15ULL;
    return mix(m_state);
}

double Random::uniform()
{
    // The top 53 bits scaled by 2^-53 give a double below 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

int Random::between(int low, int high)
{
    const auto span = static_cast<std::uint64_t>(high - low + 1);
    return low + static_cast<int>(next() % span);
}

std::uint64_t Random::derive(std::uint64_t seed, std::uint64_t stream)
{
    return mix(mix(seed + 0x9E3779B97F4A7C15ULL) ^ (stream * 0xD6E8FEB86659FD93ULL));
}

}  // namespace lumaro::ctrlsim
