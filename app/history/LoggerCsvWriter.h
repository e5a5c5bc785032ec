#pragma once

#include "app/history/LoggerRecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace lumaro::history {

// The data logger's CSV files: one folder per station under the base folder, files
// 1.csv, 2.csv, ... (GBK, CR LF, the header line first, only ever appended to), the
// current one being the last of the unbroken run from 1.csv, or the next when the
// rotation starts a new file: by size (limit x 1,000,000 bytes, per station) or when the
// save-cycle count reaches the line count (shared by all stations: the first ticked
// station in grid order that settles its file after that starts a new one and resets the
// count).
//
// No record is lost to a failed write: a record leaves the queue only once its whole
// line was written; a record that cannot be written stays at the head of the queue and
// is written, in order, once that is possible again. Each line goes to the file in one
// write, so a killed program leaves whole lines only. The queue holds at most maxQueue
// records; beyond that the oldest are dropped, and said so.
class LoggerCsvWriter {
public:
    using Log = std::function<void(const QString &)>;
    explicit LoggerCsvWriter(Log log, std::size_t maxQueue = 100000);

    void enqueue(LoggerRecord record);
    std::size_t queued() const { return m_queue.size(); }

    // One run: settles the current file of every ticked station in grid order (the
    // rotation rules may reset saveCycleCounter), then writes the queue oldest first.
    // sizeLimitMb and lineCount are the leading numbers of the dialog's boxes.
    void run(const QString &baseFolder, const QStringList &tickedStations, double sizeLimitMb, double lineCount,
             int &saveCycleCounter);

    // The station's current file as last settled; "" before that.
    QString currentFile(const QString &station) const;

    // Forgets what is known of the folders (their files are looked at afresh).
    void forgetFiles() { m_files.clear(); }

private:
    struct StationFile {
        QString folder;
        int number = 0;         // the current file; 0 while not known
        qint64 folderTime = 0;  // the folder's modification time when number was found
    };
    enum class Rotation { Apply, Keep };

    std::optional<QString> settle(const QString &base, const QString &station, Rotation rotation, double sizeLimitMb,
                                  double lineCount, int &saveCycleCounter);
    std::optional<int> lastOfRun(StationFile &file);
    bool startFile(const QString &path);
    bool appendLine(const QString &path, const QString &line);
    void problem(const QString &text);
    void resolved();

    Log m_log;
    std::size_t m_maxQueue;
    std::deque<LoggerRecord> m_queue;
    QHash<QString, StationFile> m_files;
    QSet<QString> m_problems;     // the failures said in the log, until writing works again
    std::size_t m_dropped = 0;    // records dropped since the queue last filled up
};

// Why a station name cannot name its folder (a path separator, "." or "..", a control
// character, or nothing at all); nullopt when it can.
std::optional<QString> StationFolderProblem(const QString &station);

}  // namespace lumaro::history
