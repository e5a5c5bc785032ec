#include "bench/poll/ProcessUsage.h"

#include <sys/resource.h>

namespace lumaro::bench {
namespace {

rusage usageOf(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage;
}

double ms(const timeval &t)
{
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

}  // namespace

double CpuTimeMs()
{
    // The calling thread only: the program runs on it, and the bench's own pause probe
    // runs on another.
    const rusage usage = usageOf(RUSAGE_THREAD);
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double ProcessCpuTimeMs()
{
    const rusage usage = usageOf(RUSAGE_SELF);
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double PeakResidentMiB()
{
    // ru_maxrss is in KiB on Linux.
    return usageOf(RUSAGE_SELF).ru_maxrss / 1024.0;
}

}  // namespace lumaro::bench
