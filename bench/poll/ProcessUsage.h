#pragma once

namespace lumaro::bench {

// CPU time of the calling thread so far (user and system), in milliseconds.
double CpuTimeMs();
// The largest resident set this process has had, in MiB.
double PeakResidentMiB();

}  // namespace lumaro::bench
