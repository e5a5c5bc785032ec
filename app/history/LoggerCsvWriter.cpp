#include "app/history/LoggerCsvWriter.h"

#include "app/core/StationNameRules.h"
#include "app/history/LoggerFile.h"
#include "platform/base/AnsiText.h"
#include "platform/base/LinkGuard.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::history {
namespace {

const QByteArray kLineBreak("\r\n");
constexpr int kDiscoveriesPerRun = 4;
// The failures of the base folder are kept under a key no station can have.
const QString kBaseFolder = QStringLiteral("/");

QByteArray pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

std::optional<struct stat> statOf(const QString &path)
{
    struct stat st {};
    if (::stat(pathBytes(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

qint64 modified(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

bool isFile(const QString &path)
{
    const auto st = statOf(path);
    return st && S_ISREG(st->st_mode);
}

QString fileOf(const QString &folder, int number)
{
    return folder + QLatin1Char('/') + QString::number(number) + QStringLiteral(".csv");
}

}  // namespace

std::optional<QString> StationFolderProblem(const QString &station)
{
    if (station.isEmpty() || station == QLatin1String(".") || station == QLatin1String(".."))
        return QStringLiteral("站点名称 \"%1\" 不能作为文件夹名").arg(station);
    for (QChar c : station)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return QStringLiteral("站点名称 \"%1\" 含有不能用于文件夹名的字符").arg(station);
    if (!core::FitsOneFolderName(station))
        return QStringLiteral("站点名称 \"%1\" 超过 %2 字节，不能作为文件夹名").arg(station).arg(core::kMaxFolderNameBytes);
    return std::nullopt;
}

LoggerCsvWriter::LoggerCsvWriter(Log log, std::size_t maxPerStation)
    : m_log(std::move(log)), m_maxPerStation(std::max<std::size_t>(1, maxPerStation))
{
}

void LoggerCsvWriter::enqueue(const LoggerRecord &record)
{
    const QString &station = record[2];
    StationQueue &queue = m_queues[station];
    if (queue.lines.size() >= m_maxPerStation) {
        if (queue.dropped == 0 && m_log)
            m_log(QStringLiteral("站点 \"%1\" 的数据保存队列已满（%2 条），开始丢弃最早的记录").arg(station).arg(m_maxPerStation));
        queue.lines.pop_front();
        ++queue.dropped;
        --m_queued;
    }
    queue.lines.push_back(platform::encodeAnsi(RecordLine(record)) + kLineBreak);
    ++m_queued;
}

void LoggerCsvWriter::run(const QString &baseFolder, const QStringList &tickedStations, double sizeLimitMb,
                          double lineCount, int &saveCycleCounter)
{
    const auto base = statOf(baseFolder);
    if (baseFolder.isEmpty() || !base || !S_ISDIR(base->st_mode)) {
        problem(kBaseFolder, QStringLiteral("数据保存文件夹 \"%1\" 不存在，记录暂存在队列中").arg(baseFolder));
        return;
    }
    m_failedNow.clear();
    m_wroteNow.clear();
    m_wroteNow.insert(kBaseFolder);
    QHash<QString, QString> settled;
    // Finding a station's file for the first time lists its folder; a few stations a
    // run, so that a first run over hundreds of stations with old files does not hold
    // up the writer. The others are found in the next runs (their records still go to
    // their current files meanwhile).
    int discovered = 0;
    for (const QString &station : tickedStations) {
        if (settled.contains(station))
            continue;
        const auto known = m_files.constFind(station);
        if ((known == m_files.cend() || known->number == 0) && discovered++ >= kDiscoveriesPerRun)
            continue;
        if (auto path = settle(baseFolder, station, Rotation::Apply, sizeLimitMb, lineCount, saveCycleCounter))
            settled.insert(station, *path);
    }
    for (auto it = m_queues.begin(); it != m_queues.end();) {
        const QString &station = it->first;
        if (m_failedNow.contains(station)) {
            ++it;
            continue;
        }
        // A record of a station that is no longer ticked, renamed or deleted still goes
        // to its own folder, to the file that is current there.
        std::optional<QString> path = settled.contains(station)
            ? std::optional<QString>(settled.value(station))
            : settle(baseFolder, station, Rotation::Keep, 0, 0, saveCycleCounter);
        if (path)
            writeQueue(station, it->second, *path);
        if (it->second.lines.empty())
            it = m_queues.erase(it);
        else
            ++it;
    }
    for (const QString &station : std::as_const(m_wroteNow))
        if (!m_failedNow.contains(station))
            resolved(station);
}

void LoggerCsvWriter::writeQueue(const QString &station, StationQueue &queue, const QString &path)
{
    while (!queue.lines.empty()) {
        LoggerFile file = LoggerFile::open(path, LoggerFile::Mode::Append);
        if (!file.isOpen() || !file.appendWhole(queue.lines.front())) {
            problem(station, QStringLiteral("无法写入数据文件 \"%1\"，该站点的记录暂存在队列中").arg(path));
            m_files.remove(station);
            return;
        }
        queue.lines.pop_front();
        --m_queued;
        m_wroteNow.insert(station);
    }
    if (queue.dropped > 0) {
        if (m_log)
            m_log(QStringLiteral("站点 \"%1\" 的数据保存队列已满时共丢弃了 %2 条最早的记录").arg(station).arg(queue.dropped));
        queue.dropped = 0;
    }
}

QString LoggerCsvWriter::currentFile(const QString &station) const
{
    const auto it = m_files.constFind(station);
    return it == m_files.cend() || it->number == 0 ? QString() : fileOf(it->folder, it->number);
}

std::optional<QString> LoggerCsvWriter::settle(const QString &base, const QString &station, Rotation rotation,
                                               double sizeLimitMb, double lineCount, int &saveCycleCounter)
{
    if (auto why = StationFolderProblem(station)) {
        problem(station, *why);
        return std::nullopt;
    }
    StationFile &file = m_files[station];
    const QString folder = base + QLatin1Char('/') + station;
    if (file.folder != folder)
        file = StationFile{folder};
    // Made in the base folder the walk reached, not through a link planted on the way.
    if (!QFileInfo(folder).isDir() && platform::makeFolderGuarded(folder) != 0) {
        problem(station, QStringLiteral("无法建立站点文件夹 \"%1\"，该站点的记录暂存在队列中").arg(folder));
        return std::nullopt;
    }
    const std::optional<int> last = lastOfRun(file);
    if (!last) {
        problem(station, QStringLiteral("无法读取站点文件夹 \"%1\"，该站点的记录暂存在队列中").arg(folder));
        return std::nullopt;
    }
    int number = *last;
    if (number == 0) {
        number = 1;
        if (!startFile(station, fileOf(folder, number)))
            return std::nullopt;
    } else if (rotation == Rotation::Apply) {
        const auto st = statOf(fileOf(folder, number));
        const bool fits = st && double(st->st_size) < sizeLimitMb * 1'000'000.0;
        if (!fits || !(lineCount > saveCycleCounter)) {
            ++number;
            if (!startFile(station, fileOf(folder, number)))
                return std::nullopt;
            saveCycleCounter = 0;
        }
    }
    file.number = number;
    if (const auto st = statOf(folder))
        file.folderTime = modified(*st);
    return fileOf(folder, number);
}

std::optional<int> LoggerCsvWriter::lastOfRun(StationFile &file)
{
    const auto st = statOf(file.folder);
    if (!st)
        return std::nullopt;
    // The number found before still holds while the folder is unchanged (no file was
    // added, removed or renamed in it) and its file is there with no next one.
    if (file.number > 0 && modified(*st) == file.folderTime && isFile(fileOf(file.folder, file.number))
        && !isFile(fileOf(file.folder, file.number + 1)))
        return file.number;
    // Otherwise one listing of the folder: a thousand old files cost one read of the
    // folder instead of a thousand look-ups.
    DIR *dir = ::opendir(pathBytes(file.folder).constData());
    if (!dir)
        return std::nullopt;
    std::vector<bool> present;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(".csv") || name.size() > 14 || name.startsWith('0'))
            continue;
        bool ok = false;
        const int n = name.left(name.size() - 4).toInt(&ok);
        if (!ok || n < 1 || n > 100'000'000)
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        if (std::size_t(n) >= present.size())
            present.resize(std::size_t(n) + 1, false);
        present[std::size_t(n)] = true;
    }
    ::closedir(dir);
    int n = 0;
    while (std::size_t(n + 1) < present.size() && present[std::size_t(n + 1)])
        ++n;
    return n;
}

bool LoggerCsvWriter::startFile(const QString &station, const QString &path)
{
    LoggerFile file = LoggerFile::open(path, LoggerFile::Mode::Create);
    if (!file.isOpen()) {
        problem(station, QStringLiteral("无法建立数据文件 \"%1\"，该站点的记录暂存在队列中").arg(path));
        return false;
    }
    if (!file.appendWhole(platform::encodeAnsi(HeaderLine()) + kLineBreak)) {
        // An empty file would count as a file of the run: take it back and try again later.
        file.takeBack();
        problem(station, QStringLiteral("无法写入数据文件 \"%1\"，该站点的记录暂存在队列中").arg(path));
        return false;
    }
    m_wroteNow.insert(station);
    return true;
}

void LoggerCsvWriter::problem(const QString &station, const QString &text)
{
    // Once for each station however long the failure lasts, and however its texts
    // alternate (a file that cannot be started, then one that cannot be written).
    m_failedNow.insert(station);
    if (m_failing.contains(station))
        return;
    m_failing.insert(station);
    if (m_log)
        m_log(text);
}

void LoggerCsvWriter::resolved(const QString &station)
{
    if (!m_failing.remove(station) || !m_log)
        return;
    m_log(station == kBaseFolder ? QStringLiteral("数据保存文件夹恢复正常")
                                 : QStringLiteral("站点 \"%1\" 的数据保存恢复正常").arg(station));
}

}  // namespace lumaro::history
