#pragma once

#include <QString>
#include <atomic>
#include <thread>

namespace lumaro::bench {

// Other work that writes to the disk, as on an operator's PC where something else
// saves files: a thread of its own writes 64 MiB to a file in the given folder and
// syncs it, once a second, until the object goes.
class DiskWriter {
public:
    explicit DiskWriter(const QString &folder);
    ~DiskWriter();
    DiskWriter(const DiskWriter &) = delete;
    DiskWriter &operator=(const DiskWriter &) = delete;

    int rounds() const { return m_rounds.load(); }
    double longestSyncMs() const { return m_longestSyncUs.load() / 1000.0; }
    // The CPU time of the writer's thread so far.
    double cpuMs() const { return m_cpuUs.load() / 1000.0; }

private:
    void run();

    QString m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_rounds{0};
    std::atomic<long> m_longestSyncUs{0};
    std::atomic<long> m_cpuUs{0};
    std::thread m_thread;
};

}  // namespace lumaro::bench
