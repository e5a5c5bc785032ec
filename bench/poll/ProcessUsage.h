#pragma once

namespace lumaro::bench {

// CPU time of the calling thread so far (user and system), in milliseconds.
double CpuTimeMs();
// CPU time of the whole process so far (every thread), in milliseconds.
double ProcessCpuTimeMs();
// The largest resident set this process has had, in MiB.
double PeakResidentMiB();

}  // namespace lumaro::bench
