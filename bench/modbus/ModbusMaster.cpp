// The reference for the poller bench: a minimal Modbus RTU master on libmodbus that
// reads the live block (35 registers from 0x0100) of every controller on one bus, in
// turn, and prints what that cost it.
//
//     modbus_master <device> <stations> <rounds> [<tick-ms>]
//
// Without a tick it asks the next controller as soon as the last one has answered.
// With a tick it is paced like the program: at each tick it sends a request, waits
// 100 ms, reads the reply and sleeps until the next tick.
//
// Prints one line: "requests N answered M cpu_ms C wall_ms W wakeups K".

#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int kFirstRegister = 0x0100;
constexpr int kRegisters = 0x23;
// As long as the program waits after the first byte of a reply before it reads it.
constexpr long kReceiveWaitNs = 100'000'000;

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long sleeps()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

timespec plusNs(timespec t, long ns)
{
    t.tv_nsec += ns;
    t.tv_sec += t.tv_nsec / 1'000'000'000;
    t.tv_nsec %= 1'000'000'000;
    return t;
}

// One paced request: send, wait as the program does, read what came.
bool pacedRequest(modbus_t *ctx, int id)
{
    const std::uint8_t request[] = {std::uint8_t(id), 0x03, kFirstRegister >> 8, kFirstRegister & 0xFF, 0, kRegisters};
    if (modbus_send_raw_request(ctx, request, sizeof request) < 0)
        return false;
    const timespec wait = plusNs({}, kReceiveWaitNs);
    nanosleep(&wait, nullptr);
    std::uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    return modbus_receive_confirmation(ctx, reply) == 5 + 2 * kRegisters;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <device> <stations> <rounds> [<tick-ms>]\n", argv[0]);
        return 2;
    }
    const int stations = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    const long tickMs = argc == 5 ? std::atol(argv[4]) : 0;
    modbus_t *ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], modbus_strerror(errno));
        return 1;
    }
    modbus_set_response_timeout(ctx, 0, 500000);
    uint16_t registers[kRegisters];
    int requests = 0;
    int answered = 0;
    const double cpuStart = cpuMs();
    const long sleepsStart = sleeps();
    const auto wallStart = std::chrono::steady_clock::now();
    timespec nextTick{};
    clock_gettime(CLOCK_MONOTONIC, &nextTick);
    for (int r = 0; r < rounds; ++r)
        for (int id = 1; id <= stations; ++id) {
            modbus_set_slave(ctx, id);
            ++requests;
            if (tickMs <= 0) {
                answered += modbus_read_registers(ctx, kFirstRegister, kRegisters, registers) == kRegisters;
                continue;
            }
            answered += pacedRequest(ctx, id);
            nextTick = plusNs(nextTick, tickMs * 1'000'000);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &nextTick, nullptr);
        }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("requests %d answered %d cpu_ms %.3f wall_ms %.1f wakeups %ld\n", requests, answered,
                cpuMs() - cpuStart, wallMs, sleeps() - sleepsStart);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
