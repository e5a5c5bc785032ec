// The reference for the poller bench: a minimal Modbus RTU master on libmodbus that
// reads the live block (35 registers from 0x0100) of every controller on one bus, in
// turn, and prints what that cost it.
//
//     modbus_master <device> <stations> <rounds>
//
// Prints one line: "requests N answered M cpu_ms C wall_ms W".

#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <device> <stations> <rounds>\n", argv[0]);
        return 2;
    }
    const int stations = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    modbus_t *ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], modbus_strerror(errno));
        return 1;
    }
    modbus_set_response_timeout(ctx, 0, 500000);
    uint16_t registers[0x23];
    int requests = 0;
    int answered = 0;
    const double cpuStart = cpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int id = 1; id <= stations; ++id) {
            modbus_set_slave(ctx, id);
            ++requests;
            answered += modbus_read_registers(ctx, 0x0100, 0x23, registers) == 0x23;
        }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("requests %d answered %d cpu_ms %.3f wall_ms %.1f\n", requests, answered, cpuMs() - cpuStart, wallMs);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
