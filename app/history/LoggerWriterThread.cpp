#include "app/history/LoggerWriterThread.h"

#include <utility>

namespace lumaro::history {

LoggerWriterThread::LoggerWriterThread(std::size_t maxPerStation, std::size_t maxWaiting, QObject *parent)
    : QObject(parent),
      m_writer([this](const QString &line) { emit logLine(line); }, maxPerStation),
      m_maxWaiting(std::max<std::size_t>(1, maxWaiting)),
      m_thread([this] { loop(); })
{
}

LoggerWriterThread::~LoggerWriterThread()
{
    finish();
}

void LoggerWriterThread::enqueue(LoggerRecord record)
{
    std::size_t dropped = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.size() >= m_maxWaiting) {
            m_waiting.pop_front();
            dropped = ++m_droppedWaiting;
        }
        m_waiting.push_back(std::move(record));
    }
    if (dropped == 1)
        emit logLine(QStringLiteral("数据保存线程未能及时写入（%1 条记录等待），开始丢弃最早的记录").arg(m_maxWaiting));
}

void LoggerWriterThread::run(Run run)
{
    bool now = false;
    {
        std::lock_guard lock(m_mutex);
        m_run = std::move(run);
        now = m_finished;
    }
    if (now) {
        std::unique_lock lock(m_mutex);
        std::deque<LoggerRecord> records = std::exchange(m_waiting, {});
        Run latest = *std::exchange(m_run, std::nullopt);
        m_inWriter += records.size();
        lock.unlock();
        make(std::move(records), latest);
        return;
    }
    m_wake.notify_one();
}

void LoggerWriterThread::resendFiles()
{
    m_resendFiles = true;
}

std::size_t LoggerWriterThread::unwritten() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.size() + m_inWriter;
}

void LoggerWriterThread::finish()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    std::lock_guard lock(m_mutex);
    m_finished = true;
}

void LoggerWriterThread::loop()
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_run || m_stopping; });
        if (!m_run)
            return;
        std::deque<LoggerRecord> records = std::exchange(m_waiting, {});
        const Run run = *std::exchange(m_run, std::nullopt);
        const std::size_t dropped = std::exchange(m_droppedWaiting, 0);
        m_inWriter += records.size();
        lock.unlock();
        if (dropped > 0)
            emit logLine(QStringLiteral("数据保存线程未能及时写入时共丢弃了 %1 条最早的记录").arg(dropped));
        make(std::move(records), run);
    }
}

void LoggerWriterThread::make(std::deque<LoggerRecord> records, const Run &run)
{
    const bool resend = m_resendFiles.exchange(false);
    for (const LoggerRecord &record : records)
        m_writer.enqueue(record);
    records.clear();
    int counter = run.cyclesStarted - m_resetAt;
    const int before = counter;
    m_writer.run(run.baseFolder, run.tickedStations, run.sizeLimitMb, run.lineCount, counter);
    if (counter != before) {
        m_resetAt = run.cyclesStarted - counter;
        emit counterReset(m_resetAt);
    }
    if (resend)
        m_files.clear();
    QHash<QString, QString> changed;
    for (const QString &station : run.tickedStations) {
        const QString file = m_writer.currentFile(station);
        const auto known = m_files.constFind(station);
        if (known == m_files.cend() || *known != file) {
            m_files.insert(station, file);
            changed.insert(station, file);
        }
    }
    if (!changed.isEmpty())
        emit filesSettled(changed);
    // Counted last, so that once nothing is unwritten what the run said has been sent.
    std::lock_guard lock(m_mutex);
    m_inWriter = m_writer.queued();
}

}  // namespace lumaro::history
