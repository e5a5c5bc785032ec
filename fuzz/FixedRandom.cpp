// The system's random source, replaced in a fuzz target by a fixed stream of bytes: the
// code under test then draws the same "random" values in every run, and a run over the
// same inputs takes the same paths and gives the same verdict. Every call still gets
// fresh bytes of the stream, so the values keep varying from call to call.
#include <sys/random.h>

#include <cstddef>
#include <cstdint>

extern "C" ssize_t getrandom(void *buffer, std::size_t length, unsigned int /*flags*/)
{
    static std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto *bytes = static_cast<unsigned char *>(buffer);
    for (std::size_t i = 0; i < length; ++i) {
        // xorshift64*: plenty for varied key digits.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        bytes[i] = static_cast<unsigned char>((state * 0x2545F4914F6CDD1Du) >> 56);
    }
    return static_cast<ssize_t>(length);
}
