#pragma once

#include "app/history/LoggerCsvWriter.h"
#include "app/history/LoggerRecord.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace lumaro::history {

// The data logger's file work on a thread of its own, so that the user-interface
// thread never waits for the disk: that thread only hands records and runs over, and
// the writer thread opens, writes, truncates, rotates and lists folders
// (LoggerCsvWriter). Runs are made in the order they were asked for; runs asked for
// while the writer is busy are made as one, with the latest settings and every record
// handed over meanwhile. Records waiting for the writer are bounded as well: beyond
// maxWaiting the oldest are dropped, and said so.
//
// The signals are emitted on the writer thread; connected to objects of the
// user-interface thread they arrive there as queued calls.
class LoggerWriterThread : public QObject {
    Q_OBJECT
public:
    struct Run {
        QString baseFolder;
        QStringList tickedStations;  // in grid order
        double sizeLimitMb = 0;
        double lineCount = 0;
        int cyclesStarted = 0;       // save cycles started so far, never reset
    };

    explicit LoggerWriterThread(std::size_t maxPerStation = LoggerCsvWriter::kDefaultMaxPerStation,
                                std::size_t maxWaiting = 20000, QObject *parent = nullptr);
    ~LoggerWriterThread() override;

    // Both return at once.
    void enqueue(LoggerRecord record);
    void run(Run run);

    // The next run sends every ticked station's current file again.
    void resendFiles();

    // Records handed over and not written yet (waiting, or kept for a station that
    // cannot be written).
    std::size_t unwritten() const;

    // Makes the runs asked for, then ends the thread. Later runs are made on the
    // calling thread.
    void finish();

signals:
    void logLine(const QString &line);
    // The current files of a run's ticked stations that changed since they were last
    // sent ("" while unknown).
    void filesSettled(const QHash<QString, QString> &files);
    // A run started a new file by the rotation rules: the save-cycle count is 0 as of
    // the given number of cycles started.
    void counterReset(int cyclesStarted);

private:
    void loop();
    void make(std::deque<LoggerRecord> records, const Run &run);

    LoggerCsvWriter m_writer;  // only the writer thread touches it while that runs
    int m_resetAt = 0;
    QHash<QString, QString> m_files;  // as last sent
    std::atomic<bool> m_resendFiles{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<LoggerRecord> m_waiting;
    std::optional<Run> m_run;
    std::size_t m_maxWaiting;
    std::size_t m_droppedWaiting = 0;
    std::size_t m_inWriter = 0;  // records the writer holds
    bool m_stopping = false;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace lumaro::history
