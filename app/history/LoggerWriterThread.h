#pragma once

#include "app/history/LoggerCsvWriter.h"
#include "app/history/LoggerRecord.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <memory>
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

    // How long the end of the writer is waited for at most: a write that hangs (a file
    // system that no longer answers) must not hold up the program's end.
    static constexpr std::chrono::milliseconds kEndWait{5000};

    // Makes the runs asked for, then ends the thread, waiting at most `wait` for that.
    // True once the thread has ended; later runs are then made on the calling thread.
    // False while it is still busy (a write that hangs): it goes on with the runs asked
    // for and ends once the write returns; finish() may be asked again. An object that
    // goes while its thread is still busy leaves the thread to end on its own, with
    // nothing more reported.
    bool finish(std::chrono::milliseconds wait = kEndWait);

signals:
    void logLine(const QString &line);
    // The current files of a run's ticked stations that changed since they were last
    // sent ("" while unknown).
    void filesSettled(const QHash<QString, QString> &files);
    // A run started a new file by the rotation rules: the save-cycle count is 0 as of
    // the given number of cycles started.
    void counterReset(int cyclesStarted);

private:
    // What the writer thread touches, kept alive by that thread too: a thread left busy
    // at the end outlives this object.
    struct State;
    static void loop(const std::shared_ptr<State> &state);
    static void make(State &state, std::deque<LoggerRecord> records, const Run &run);

    std::shared_ptr<State> m_state;
    bool m_endTimedOut = false;
    std::thread m_thread;
};

}  // namespace lumaro::history
