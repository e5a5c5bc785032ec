/*
 * Runs LoggerCsvWriter on a std::thread of its own. The user-interface thread pushes records into
 * a bounded waiting deque and posts the latest Run under one mutex. The loop wakes, takes every
 * waiting record and that run, and calls make without the lock. State is shared through a
 * shared_ptr, so a detached thread can outlive the object. Signals go through report, which checks
 * the owner under its own mutex. Once finish has succeeded, run() makes its runs on the calling
 * thread.
 */
#include "app/history/LoggerWriterThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace lumaro::history {

struct LoggerWriterThread::State {
    State(LoggerWriterThread *owner, std::size_t maxPerStation, std::size_t maxWaiting)
        : writer([this](const QString &line) { report([&](LoggerWriterThread &o) { emit o.logLine(line); }); },
                 maxPerStation),
          maxWaiting(std::max<std::size_t>(1, maxWaiting)),
          owner(owner)
    {
    }

    // Emits through the object while it is there.
    template <class Emit>
    void report(Emit emitIt)
    {
        // The destructor clears owner under this same mutex, so no emit can reach an object that
        // has gone.
        std::lock_guard lock(ownerMutex);
        if (owner)
            emitIt(*owner);
    }

    LoggerCsvWriter writer;  // only the writer thread touches it while that runs
    // The cyclesStarted value as of the last counter reset; the count given to the writer is
    // cyclesStarted minus this.
    int resetAt = 0;
    // Lets make emit only the stations whose file changed.
    QHash<QString, QString> files;  // as last sent
    std::atomic<bool> resendFiles{false};

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<LoggerRecord> waiting;
    // Only the latest pending run is kept: a newer run() replaces it, so runs asked for while the
    // writer is busy are made as one.
    std::optional<Run> run;
    std::size_t maxWaiting;
    std::size_t droppedWaiting = 0;
    std::size_t inWriter = 0;  // records the writer holds
    bool stopping = false;
    // loopEnded is set by the thread when it leaves the loop; finished is set only after the join.
    bool loopEnded = false;
    bool finished = false;

    std::mutex ownerMutex;
    LoggerWriterThread *owner;
};

LoggerWriterThread::LoggerWriterThread(std::size_t maxPerStation, std::size_t maxWaiting, QObject *parent)
    : QObject(parent),
      m_state(std::make_shared<State>(this, maxPerStation, maxWaiting)),
      m_thread([state = m_state] { loop(state); })
{
}

LoggerWriterThread::~LoggerWriterThread()
{
    // After a finish that timed out, the destructor waits 0 ms, so the program's end is not held
    // up by a second wait; it still succeeds if the loop has ended meanwhile.
    if (finish(m_endTimedOut ? std::chrono::milliseconds(0) : kEndWait))
        return;
    {
        std::lock_guard lock(m_state->ownerMutex);
        // With owner cleared, report emits nothing more; the detached thread keeps State alive
        // through its own shared_ptr.
        m_state->owner = nullptr;
    }
    m_thread.detach();
}

void LoggerWriterThread::enqueue(LoggerRecord record)
{
    std::size_t dropped = 0;
    {
        std::lock_guard lock(m_state->mutex);
        // When the deque is full, the oldest record goes; droppedWaiting counts the drops until
        // the loop takes the records.
        if (m_state->waiting.size() >= m_state->maxWaiting) {
            m_state->waiting.pop_front();
            dropped = ++m_state->droppedWaiting;
        }
        m_state->waiting.push_back(std::move(record));
    }
    // Only the first drop of a spell is said here; the loop later reports the total and resets the
    // count, so the next spell is said again.
    if (dropped == 1)
        emit logLine(QStringLiteral("数据保存线程未能及时写入（%1 条记录等待），开始丢弃最早的记录").arg(m_state->maxWaiting));
}

void LoggerWriterThread::run(Run run)
{
    State &state = *m_state;
    std::unique_lock lock(state.mutex);
    state.run = std::move(run);
    // While the thread exists, the run is only posted and the thread woken.
    if (!state.finished) {
        lock.unlock();
        state.wake.notify_one();
        return;
    }
    std::deque<LoggerRecord> records = std::exchange(state.waiting, {});
    Run latest = *std::exchange(state.run, std::nullopt);
    // Counted under the lock, so unwritten() includes these records while make works on them.
    state.inWriter += records.size();
    lock.unlock();
    make(state, std::move(records), latest);
}

void LoggerWriterThread::resendFiles()
{
    m_state->resendFiles = true;
}

std::size_t LoggerWriterThread::unwritten() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->waiting.size() + m_state->inWriter;
}

bool LoggerWriterThread::finish(std::chrono::milliseconds wait)
{
    State &state = *m_state;
    {
        std::unique_lock lock(state.mutex);
        if (state.finished)
            return true;
        state.stopping = true;
        state.wake.notify_one();
        // The loop ends only when no run is pending, so the runs already asked for are made first.
        // On a timeout, stopping stays set and the thread ends once its write returns.
        if (!state.ended.wait_for(lock, wait, [&] { return state.loopEnded; })) {
            m_endTimedOut = true;
            return false;
        }
    }
    // The loop has already returned, so this join does not wait on any disk work.
    m_thread.join();
    std::lock_guard lock(state.mutex);
    state.finished = true;
    return true;
}

void LoggerWriterThread::loop(const std::shared_ptr<State> &shared)
{
    State &state = *shared;
    for (;;) {
        std::unique_lock lock(state.mutex);
        state.wake.wait(lock, [&] { return state.run || state.stopping; });
        // A run is checked before the stop, so a stop that arrives with a run pending still makes
        // that run.
        if (!state.run) {
            state.loopEnded = true;
            state.ended.notify_all();
            return;
        }
        std::deque<LoggerRecord> records = std::exchange(state.waiting, {});
        const Run run = *std::exchange(state.run, std::nullopt);
        const std::size_t dropped = std::exchange(state.droppedWaiting, 0);
        state.inWriter += records.size();
        lock.unlock();
        if (dropped > 0)
            state.report([&](LoggerWriterThread &o) {
                emit o.logLine(QStringLiteral("数据保存线程未能及时写入时共丢弃了 %1 条最早的记录").arg(dropped));
            });
        make(state, std::move(records), run);
    }
}

void LoggerWriterThread::make(State &state, std::deque<LoggerRecord> records, const Run &run)
{
    // Taken before writing; clearing files below makes every ticked station count as changed.
    const bool resend = state.resendFiles.exchange(false);
    for (const LoggerRecord &record : records)
        state.writer.enqueue(record);
    records.clear();
    // Cycles since the last reset: with cyclesStarted 120 and resetAt 100 the count is 20; if the
    // writer resets it to 0, resetAt becomes 120 − 0 = 120.
    int counter = run.cyclesStarted - state.resetAt;
    const int before = counter;
    state.writer.run(run.baseFolder, run.tickedStations, run.sizeLimitMb, run.lineCount, counter);
    if (counter != before) {
        state.resetAt = run.cyclesStarted - counter;
        state.report([&](LoggerWriterThread &o) { emit o.counterReset(state.resetAt); });
    }
    if (resend)
        state.files.clear();
    QHash<QString, QString> changed;
    for (const QString &station : run.tickedStations) {
        const QString file = state.writer.currentFile(station);
        const auto known = state.files.constFind(station);
        // A station that was never sent, or whose file differs, is reported; stations that are not
        // ticked keep their old entries.
        if (known == state.files.cend() || *known != file) {
            state.files.insert(station, file);
            changed.insert(station, file);
        }
    }
    if (!changed.isEmpty())
        state.report([&](LoggerWriterThread &o) { emit o.filesSettled(changed); });
    // Counted last, so that once nothing is unwritten what the run said has been sent.
    std::lock_guard lock(state.mutex);
    // Set rather than subtracted, because the writer's queue now holds every record not written,
    // including those kept for stations that could not be written.
    state.inWriter = state.writer.queued();
}

}  // namespace lumaro::history
