#pragma once

namespace lumaro::bench {

// CPU time of this process so far (user and system, all threads), in milliseconds.
double CpuTimeMs();
// The largest resident set this process has had, in MiB.
double PeakResidentMiB();

}  // namespace lumaro::bench
