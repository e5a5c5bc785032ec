/*
 * A thread started in the constructor writes 64 MiB into one file of the given folder, syncs it
 * and times the sync, at most one round a second. The destructor stops and joins it and removes
 * the file; the getters read the round count, longest sync and thread CPU time from atomics.
 */
#include "bench/poll/DiskWriter.h"

#include <QDir>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace lumaro::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 1 << 20;
constexpr int kChunksPerRound = 64;

long threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1'000'000L + t.tv_nsec / 1000;
}

}  // namespace

// m_thread is declared last, so m_path is set before run() reads it.
DiskWriter::DiskWriter(const QString &folder)
    : m_path(QDir(folder).filePath(QStringLiteral("disk-writer.bin"))), m_thread([this] { run(); })
{
}

DiskWriter::~DiskWriter()
{
    // Checked between chunks and between the 20 ms naps, so join waits about one write or sync.
    m_stop = true;
    m_thread.join();
    ::unlink(m_path.toLocal8Bit().constData());
}

void DiskWriter::run()
{
    const std::vector<char> chunk(kChunk, '\x5A');
    const QByteArray path = m_path.toLocal8Bit();
    while (!m_stop) {
        const auto start = Clock::now();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // A file that cannot be opened ends the thread for good.
        if (fd < 0)
            return;
        for (int i = 0; i < kChunksPerRound && !m_stop; ++i)
            if (::write(fd, chunk.data(), chunk.size()) < 0)
                break;
        const auto syncStart = Clock::now();
        ::fdatasync(fd);
        const long syncUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - syncStart).count();
        ::close(fd);
        long seen = m_longestSyncUs.load();
        // Keeps the larger value; a failed exchange reloads seen and tests again.
        while (syncUs > seen && !m_longestSyncUs.compare_exchange_weak(seen, syncUs)) {
        }
        ++m_rounds;
        m_cpuUs = threadCpuUs();
        // A round that took over a second starts the next at once.
        const auto next = start + std::chrono::seconds(1);
        while (!m_stop && Clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_cpuUs = threadCpuUs();
}

}  // namespace lumaro::bench
