#include "app/history/LoggerCsvWriter.h"

#include "platform/base/AnsiText.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro::history {
namespace {

const QByteArray kLineBreak("\r\n");
constexpr int kDiscoveriesPerRun = 4;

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

// Writes the bytes at the end of the open file in one call; a short write (a full disk)
// is cut off again, so the file never ends in part of a line.
bool writeWhole(int fd, const QByteArray &bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    ssize_t written;
    do
        written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    while (written < 0 && errno == EINTR);
    if (written == bytes.size())
        return true;
    if (written > 0 && ::ftruncate(fd, st.st_size) != 0)
        return false;
    return false;
}

}  // namespace

std::optional<QString> StationFolderProblem(const QString &station)
{
    if (station.isEmpty() || station == QLatin1String(".") || station == QLatin1String(".."))
        return QStringLiteral("站点名称 \"%1\" 不能作为文件夹名").arg(station);
    for (QChar c : station)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return QStringLiteral("站点名称 \"%1\" 含有不能用于文件夹名的字符").arg(station);
    return std::nullopt;
}

LoggerCsvWriter::LoggerCsvWriter(Log log, std::size_t maxQueue) : m_log(std::move(log)), m_maxQueue(std::max<std::size_t>(1, maxQueue))
{
}

void LoggerCsvWriter::enqueue(LoggerRecord record)
{
    if (m_queue.size() >= m_maxQueue) {
        if (m_dropped == 0 && m_log)
            m_log(QStringLiteral("数据保存队列已满（%1 条），开始丢弃最早的记录").arg(m_maxQueue));
        m_queue.pop_front();
        ++m_dropped;
    }
    m_queue.push_back(std::move(record));
}

void LoggerCsvWriter::run(const QString &baseFolder, const QStringList &tickedStations, double sizeLimitMb,
                          double lineCount, int &saveCycleCounter)
{
    const auto base = statOf(baseFolder);
    if (baseFolder.isEmpty() || !base || !S_ISDIR(base->st_mode)) {
        problem(QStringLiteral("数据保存文件夹 \"%1\" 不存在，记录暂存在队列中").arg(baseFolder));
        return;
    }
    QHash<QString, QString> settled;
    // Finding a station's file for the first time lists its folder; a few stations a
    // run, so that a first run over hundreds of stations with old files does not hold
    // up the program. The others are found in the next runs (their records still go
    // to their current files meanwhile).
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
    while (!m_queue.empty()) {
        const LoggerRecord &record = m_queue.front();
        const QString &station = record[2];
        // A record of a station that is no longer ticked, renamed or deleted still goes
        // to its own folder, to the file that is current there.
        std::optional<QString> path = settled.contains(station) ? std::optional<QString>(settled.value(station))
                                                                : settle(baseFolder, station, Rotation::Keep, 0, 0, saveCycleCounter);
        if (!path)
            return;
        settled.insert(station, *path);
        if (!appendLine(*path, RecordLine(record))) {
            problem(QStringLiteral("无法写入数据文件 \"%1\"，记录暂存在队列中").arg(*path));
            m_files.remove(station);
            return;
        }
        m_queue.pop_front();
        resolved();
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
        problem(*why);
        return std::nullopt;
    }
    StationFile &file = m_files[station];
    const QString folder = base + QLatin1Char('/') + station;
    if (file.folder != folder)
        file = StationFile{folder};
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        problem(QStringLiteral("无法建立站点文件夹 \"%1\"，记录暂存在队列中").arg(folder));
        return std::nullopt;
    }
    const std::optional<int> last = lastOfRun(file);
    if (!last)
        return std::nullopt;
    int number = *last;
    if (number == 0) {
        number = 1;
        if (!startFile(fileOf(folder, number)))
            return std::nullopt;
    } else if (rotation == Rotation::Apply) {
        const auto st = statOf(fileOf(folder, number));
        const bool fits = st && double(st->st_size) < sizeLimitMb * 1'000'000.0;
        if (!fits || !(lineCount > saveCycleCounter)) {
            ++number;
            if (!startFile(fileOf(folder, number)))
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

bool LoggerCsvWriter::startFile(const QString &path)
{
    const int fd = ::open(pathBytes(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem(QStringLiteral("无法建立数据文件 \"%1\"，记录暂存在队列中").arg(path));
        return false;
    }
    const bool ok = writeWhole(fd, platform::encodeAnsi(HeaderLine()) + kLineBreak);
    ::close(fd);
    if (!ok) {
        // An empty file would count as a file of the run: take it back and try again later.
        ::unlink(pathBytes(path).constData());
        problem(QStringLiteral("无法写入数据文件 \"%1\"，记录暂存在队列中").arg(path));
    }
    return ok;
}

bool LoggerCsvWriter::appendLine(const QString &path, const QString &line)
{
    const int fd = ::open(pathBytes(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = writeWhole(fd, platform::encodeAnsi(line) + kLineBreak);
    ::close(fd);
    return ok;
}

void LoggerCsvWriter::problem(const QString &text)
{
    // Each failure once: two that alternate (a station whose file cannot be started,
    // another whose file cannot be written) must not fill the log every cycle.
    if (m_problems.contains(text))
        return;
    m_problems.insert(text);
    if (m_log)
        m_log(text);
}

void LoggerCsvWriter::resolved()
{
    if (!m_problems.isEmpty() && m_log)
        m_log(QStringLiteral("数据保存恢复正常"));
    m_problems.clear();
    if (m_queue.empty() && m_dropped > 0) {
        if (m_log)
            m_log(QStringLiteral("数据保存队列已满时共丢弃了 %1 条最早的记录").arg(m_dropped));
        m_dropped = 0;
    }
}

}  // namespace lumaro::history
