#pragma once

#include "app/history/LoggerRecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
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
// Records wait in one queue per station. A record leaves its queue only once its whole
// line was written; a station whose folder or file cannot be written keeps its records
// and is tried again at the next run, while every other station is written in the same
// run, each station's records in order. Each line goes to the file in one write, so a
// killed program leaves whole lines only. A station keeps at most maxPerStation
// records; beyond that its oldest are dropped, and said so. A failure is said once for
// each station, and once that it works again.
class LoggerCsvWriter {
public:
    using Log = std::function<void(const QString &)>;
    static constexpr std::size_t kDefaultMaxPerStation = 5000;
    explicit LoggerCsvWriter(Log log, std::size_t maxPerStation = kDefaultMaxPerStation);

    void enqueue(const LoggerRecord &record);
    // Records waiting, of all stations.
    std::size_t queued() const { return m_queued; }

    // One run: settles the current file of every ticked station in grid order (the
    // rotation rules may reset saveCycleCounter), then writes every station's queue.
    // sizeLimitMb and lineCount are the leading numbers of the dialog's boxes.
    void run(const QString &baseFolder, const QStringList &tickedStations, double sizeLimitMb, double lineCount,
             int &saveCycleCounter);

    // The station's current file as last settled; "" before that.
    QString currentFile(const QString &station) const;

private:
    struct StationFile {
        QString folder;
        int number = 0;         // the current file; 0 while not known
        qint64 folderTime = 0;  // the folder's modification time when number was found
    };
    struct StationQueue {
        std::deque<QByteArray> lines;  // encoded, with the line break
        std::size_t dropped = 0;       // dropped since the queue last filled up
    };
    enum class Rotation { Apply, Keep };

    std::optional<QString> settle(const QString &base, const QString &station, Rotation rotation, double sizeLimitMb,
                                  double lineCount, int &saveCycleCounter);
    std::optional<int> lastOfRun(StationFile &file);
    bool startFile(const QString &station, const QString &path);
    void writeQueue(const QString &station, StationQueue &queue, const QString &path);
    void problem(const QString &station, const QString &text);
    void resolved(const QString &station);

    Log m_log;
    std::size_t m_maxPerStation;
    std::map<QString, StationQueue> m_queues;
    std::size_t m_queued = 0;
    QHash<QString, StationFile> m_files;
    QSet<QString> m_failing;   // stations (and "" for the base folder) whose failure was said
    QSet<QString> m_failedNow; // stations that failed in the run under way
    QSet<QString> m_wroteNow;  // stations that wrote in the run under way
};

// Why a station name cannot name its folder (a path separator, "." or "..", a control
// character, more than one folder name's bytes, or nothing at all); nullopt when it can.
std::optional<QString> StationFolderProblem(const QString &station);

}  // namespace lumaro::history
