#include "bench/poll/ProcessUsage.h"

#include <sys/resource.h>

namespace lumaro::bench {
namespace {

rusage self()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double ms(const timeval &t)
{
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

}  // namespace

double CpuTimeMs()
{
    const rusage usage = self();
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double PeakResidentMiB()
{
    // ru_maxrss is in KiB on Linux.
    return self().ru_maxrss / 1024.0;
}

}  // namespace lumaro::bench
