/*
 * Reads resource figures for the benches at the moment of each call. CPU time and voluntary
 * context switches come from getrusage, either for the calling thread or for the whole process,
 * and the peak resident set comes from the same call. The switches of another thread are instead
 * found by its name under /proc/self/task.
 */
#include "bench/poll/ProcessUsage.h"

#include <QDir>
#include <QFile>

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
    // Adds whole seconds and microseconds as milliseconds: 2 s and 500000 µs give 2000 + 500 =
    // 2500 ms.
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

long SleepsOfThisThread()
{
    // ru_nvcsw counts only the switches where the thread gave up the CPU itself, such as to wait.
    return usageOf(RUSAGE_THREAD).ru_nvcsw;
}

long SleepsOfThread(const char *name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        // comm holds the thread name and a newline, hence the trim; the first thread with a
        // matching name is the one read.
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(int(sizeof "voluntary_ctxt_switches:") - 1).trimmed().toLong();
        // A matching thread without that line gives -1, and no other thread of the same name is
        // tried.
        return -1;
    }
    return -1;
}

double PeakResidentMiB()
{
    // ru_maxrss is in KiB on Linux.
    return usageOf(RUSAGE_SELF).ru_maxrss / 1024.0;
}

}  // namespace lumaro::bench
