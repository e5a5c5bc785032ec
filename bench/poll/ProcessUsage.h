#pragma once

namespace lumaro::bench {

// CPU time of the calling thread so far (user and system), in milliseconds.
double CpuTimeMs();
// CPU time of the whole process so far (every thread), in milliseconds.
double ProcessCpuTimeMs();
// How often the calling thread has gone to sleep so far (its voluntary context
// switches): each time, its next wake-up costs the machine a switch back.
long SleepsOfThisThread();
// The same for the thread of this process with the given name; -1 when there is none.
long SleepsOfThread(const char *name);
// The largest resident set this process has had, in MiB.
double PeakResidentMiB();

}  // namespace lumaro::bench
