#include "app/history/LoggerCsvWriter.h"
#include "app/history/LoggerFile.h"
#include "platform/base/AnsiText.h"
#include "platform/base/LinkGuard.h"
#include "tests/logger/NumberedRecord.h"
#include "tests/logger/ReadOnlyFolder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;
using namespace lumaro::history;

namespace {

using test::numberedRecord;

class LoggerCsvWriterTest : public ::testing::Test {
protected:
    QString base() const { return dir.path(); }
    QString file(const QString &station, int n) const { return dir.filePath(station + "/" + QString::number(n) + ".csv"); }
    void makeFile(const QString &station, int n, qint64 size)
    {
        QDir(base()).mkpath(station);
        QFile f(file(station, n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size - 2, 'x') + "\r\n");
    }
    QStringList lines(const QString &station, int n) const
    {
        QFile f(file(station, n));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << file(station, n).toStdString();
        QStringList out = platform::decodeAnsi(bytes).split(QStringLiteral("\r\n"));
        out.removeLast();
        return out;
    }
    QStringList serials(const QString &station, int n) const
    {
        QStringList out;
        for (const QString &line : lines(station, n))
            if (line != HeaderLine() && line.count(u',') == 18)
                out << line.section(u',', 10, 10);
        return out;
    }
    void runFor(const QStringList &ticked, int &counter, double limit = 30, double count = 32000)
    {
        for (const QString &s : ticked)
            writer.enqueue(numberedRecord(s, ++serial));
        writer.run(base(), ticked, limit, count, counter);
    }

    QTemporaryDir dir;
    QStringList log;
    LoggerCsvWriter writer{[this](const QString &line) { log << line; }};
    int serial = 0;
};

}  // namespace

TEST_F(LoggerCsvWriterTest, AnEmptyFolderStartsWithOneCsvAndItsHeader)
{
    int counter = 5;
    runFor({"s"}, counter);
    EXPECT_EQ(lines("s", 1), (QStringList{HeaderLine(), RecordLine(numberedRecord("s", 1))}));
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(writer.currentFile("s"), file("s", 1));
    EXPECT_EQ(writer.queued(), 0u);
}

TEST_F(LoggerCsvWriterTest, TheCurrentFileIsTheLastOfTheRunFromOne)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, qint64>> files;  // number, size
        double limit, count;
        int counter;
        int expectedFile;
        int expectedCounter;
    };
    const std::vector<Case> cases = {
        {"1 and 2, room left", {{1, 10}, {2, 10}}, 30, 32000, 3, 2, 3},
        {"1 and 3: 3 is not in the run", {{1, 10}, {3, 10}}, 30, 32000, 3, 1, 3},
        {"exactly at the limit", {{1, 10}, {2, 1'000'000}}, 1, 32000, 3, 3, 0},
        {"just below the limit", {{1, 999'999}}, 1, 32000, 3, 1, 3},
        {"size limit 0", {{1, 10}}, 0, 32000, 3, 2, 0},
        {"line count 0", {{1, 10}}, 30, 0, 0, 2, 0},
        {"count reached", {{1, 10}}, 30, 4, 4, 2, 0},
    };
    for (const auto &c : cases) {
        const QString station = QString::fromUtf8(c.name);
        for (const auto &[n, size] : c.files)
            makeFile(station, n, size);
        int counter = c.counter;
        runFor({station}, counter, c.limit, c.count);
        EXPECT_EQ(writer.currentFile(station), file(station, c.expectedFile)) << c.name;
        EXPECT_EQ(serials(station, c.expectedFile), QStringList{QString::number(serial)}) << c.name;
        EXPECT_EQ(counter, c.expectedCounter) << c.name;
        const bool newFile = std::none_of(c.files.begin(), c.files.end(), [&](auto f) { return f.first == c.expectedFile; });
        EXPECT_EQ(lines(station, c.expectedFile).value(0) == HeaderLine(), newFile) << c.name;
    }
    EXPECT_EQ(QFileInfo(file(QString::fromUtf8("1 and 3: 3 is not in the run"), 3)).size(), 10);
}

TEST_F(LoggerCsvWriterTest, OnlyTheFirstStationStartsANewFileWhenTheCountIsReached)
{
    int counter = 0;
    runFor({"a", "b"}, counter, 30, 2);
    counter = 2;
    runFor({"a", "b"}, counter, 30, 2);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(writer.currentFile("a"), file("a", 2));
    EXPECT_EQ(writer.currentFile("b"), file("b", 1));
    EXPECT_EQ(serials("a", 2), QStringList{"3"});
    EXPECT_EQ(serials("b", 1), (QStringList{"2", "4"}));
}

TEST_F(LoggerCsvWriterTest, ACommaInTheNameNamesTheFolderAndBecomesFullWidthInTheLine)
{
    int counter = 0;
    runFor({"A,B"}, counter);
    ASSERT_EQ(lines("A,B", 1).size(), 2);
    EXPECT_EQ(lines("A,B", 1)[1].section(u',', 1, 1), QString::fromUtf8("A，B"));
}

TEST_F(LoggerCsvWriterTest, AMissingBaseFolderKeepsTheRecordsUntilItIsBack)
{
    const QString gone = dir.filePath("base");
    int counter = 0;
    for (int i = 1; i <= 3; ++i) {
        writer.enqueue(numberedRecord("s", i));
        writer.run(gone, {"s"}, 30, 32000, counter);
    }
    EXPECT_EQ(writer.queued(), 3u);
    EXPECT_EQ(log.size(), 1);  // said once, not once per cycle
    ASSERT_TRUE(QDir().mkpath(gone));
    writer.enqueue(numberedRecord("s", 4));
    writer.run(gone, {"s"}, 30, 32000, counter);
    EXPECT_EQ(writer.queued(), 0u);
    QFile f(gone + "/s/1.csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("\r\n"), 5);
    EXPECT_EQ(log.size(), 2);
}

TEST_F(LoggerCsvWriterTest, AFolderThatRefusesFilesLosesNoRecordAndWritesNoneTwice)
{
    int counter = 0;
    {
        test::ReadOnlyFolder readOnly(base());
        if (!readOnly.ok())
            GTEST_SKIP() << "this file system cannot refuse a folder to root";
        for (int i = 0; i < 3; ++i)
            runFor({"s", "t"}, counter);
        EXPECT_EQ(writer.queued(), 6u);
    }
    runFor({"s", "t"}, counter);
    EXPECT_EQ(writer.queued(), 0u);
    EXPECT_EQ(serials("s", 1), (QStringList{"1", "3", "5", "7"}));
    EXPECT_EQ(serials("t", 1), (QStringList{"2", "4", "6", "8"}));
}

// Every logger file is opened through LoggerFile: in a shared folder (world-writable and
// sticky) a link planted by another user is not opened, whatever the kernel's own link
// rule is set to; the user's own link, and a plain file, open as before.
TEST(LoggerFileLinks, ALinkPlantedInASharedFolderIsNotOpened)
{
    struct Case {
        const char *what;
        std::optional<uid_t> linkOwner;  // none: a plain file
        bool opens;
    };
    const Case cases[] = {
        {"a link planted by another user", test::SharedFolder::kOtherUser, false},
        {"the user's own link", ::getuid(), true},
        {"a plain file", std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::SharedFolder shared;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        {
            QFile f(c.linkOwner ? target : shared.file(QStringLiteral("1.csv")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("kept\r\n");
        }
        if (c.linkOwner && (!shared.isValid() || !shared.plantLink(QStringLiteral("1.csv"), target, *c.linkOwner)))
            GTEST_SKIP() << "planting a link owned by another user needs root";
        LoggerFile file = LoggerFile::open(shared.file(QStringLiteral("1.csv")), LoggerFile::Mode::Append);
        EXPECT_EQ(file.isOpen(), c.opens);
        EXPECT_EQ(file.appendWhole("more\r\n"), c.opens);
        QFile f(shared.file(QStringLiteral("1.csv")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.opens ? QByteArray("kept\r\nmore\r\n") : QByteArray("kept\r\n"));
    }
}

// The logger's base folder is a shared one (or lies in one) and a station's folder there
// is a link. Another user's link to their own folder is not followed: else the logger
// starts 1.csv there, and that user swaps it for a link to a file of ours (setting their
// folder's time back so the logger keeps its file number) and the next record is
// appended to that file. So too where the base folder is that user's own 1777 folder in
// the shared one, or a shared folder without the sticky bit. The station keeps its
// records instead. The user's own link to a folder is followed as before, also in a
// 1777 folder or a team folder (2775) of the user's own.
TEST(LoggerFileLinks, AStationFolderPlantedAsALinkInASharedFolderIsNotWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link owned by another user needs root";
    enum class Base { Shared, NotSticky, TheirSticky, OwnSticky, OwnTeam };
    struct Case {
        const char *what;
        uid_t linkOwner;
        bool written;
        Base base = Base::Shared;
    };
    const uid_t other = test::SharedFolder::kOtherUser;
    const Case cases[] = {
        {"another user's link to their folder", other, false},
        {"the user's own link to a folder of theirs", ::geteuid(), true},
        {"another user's link in their own 1777 folder in the shared one", other, false, Base::TheirSticky},
        {"another user's link in a shared folder without the sticky bit", other, false, Base::NotSticky},
        {"the user's own link in a 1777 folder of the user's own", ::geteuid(), true, Base::OwnSticky},
        {"the user's own link in a team folder of the user's own", ::geteuid(), true, Base::OwnTeam},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir elsewhere;
        const QString secret = elsewhere.filePath(QStringLiteral("secret"));
        {
            QFile f(secret);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("root only\n");
        }
        const QString stationFolder = elsewhere.filePath(QStringLiteral("folder"));
        const QByteArray local = QFile::encodeName(stationFolder);
        ASSERT_TRUE(QDir().mkdir(stationFolder));
        ASSERT_EQ(::chown(local.constData(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        test::SharedFolder shared(c.base == Base::NotSticky ? 0777 : 01777);
        ASSERT_TRUE(shared.isValid());
        QString base = shared.path();
        if (c.base == Base::TheirSticky || c.base == Base::OwnSticky || c.base == Base::OwnTeam) {
            base = shared.file(QStringLiteral("base"));
            const QByteArray folder = QFile::encodeName(base);
            const bool team = c.base == Base::OwnTeam;
            ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
            ASSERT_EQ(::chown(folder.constData(), c.base == Base::TheirSticky ? other : uid_t(-1),
                              team ? gid_t(other) : gid_t(-1)),
                      0);
            ASSERT_EQ(::chmod(folder.constData(), team ? 02775 : 01777), 0);
        }
        const QByteArray link = QFile::encodeName(base + QStringLiteral("/StationA"));
        ASSERT_EQ(::symlink(local.constData(), link.constData()), 0);
        ASSERT_EQ(::lchown(link.constData(), c.linkOwner, static_cast<gid_t>(-1)), 0);

        QStringList log;
        LoggerCsvWriter writer([&](const QString &line) { log << line; });
        int counter = 0;
        writer.enqueue(numberedRecord(QStringLiteral("StationA"), 1));
        writer.run(base, {QStringLiteral("StationA")}, 30, 32000, counter);
        if (!c.written) {
            // The other user's move: 1.csv becomes their link to our file, in a folder
            // whose time reads as before.
            struct stat folderTime {};
            ASSERT_EQ(::stat(local.constData(), &folderTime), 0);
            const QByteArray planted = local + "/1.csv";
            ::unlink(planted.constData());
            ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), planted.constData()), 0);
            ASSERT_EQ(::lchown(planted.constData(), c.linkOwner, static_cast<gid_t>(-1)), 0);
            const timespec times[2] = {folderTime.st_atim, folderTime.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, local.constData(), times, 0), 0);
        }
        writer.enqueue(numberedRecord(QStringLiteral("StationA"), 2));
        writer.run(base, {QStringLiteral("StationA")}, 30, 32000, counter);

        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("root only\n"));
        EXPECT_EQ(writer.queued(), c.written ? 0u : 2u);
        EXPECT_EQ(log.size(), c.written ? 0 : 1);
        if (c.written) {
            QFile written(stationFolder + QStringLiteral("/1.csv"));
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QStringList lines = platform::decodeAnsi(written.readAll()).split(QStringLiteral("\r\n"));
            ASSERT_EQ(lines.size(), 4);
            EXPECT_EQ(lines[0], HeaderLine());
            EXPECT_EQ(lines[1].section(u',', 10, 10), QStringLiteral("1"));
            EXPECT_EQ(lines[2].section(u',', 10, 10), QStringLiteral("2"));
        }
    }
}

TEST_F(LoggerCsvWriterTest, RecordsOfAStationNoLongerTickedStillReachItsFolder)
{
    int counter = 0;
    writer.enqueue(numberedRecord("gone", 1));
    writer.run(base(), {}, 30, 32000, counter);
    EXPECT_EQ(serials("gone", 1), QStringList{"1"});
}

TEST_F(LoggerCsvWriterTest, AFullQueueDropsTheOldestAndSaysHowMany)
{
    LoggerCsvWriter small([this](const QString &line) { log << line; }, 3);
    for (int i = 1; i <= 5; ++i)
        small.enqueue(numberedRecord("s", i));
    EXPECT_EQ(small.queued(), 3u);
    int counter = 0;
    small.run(base(), {"s"}, 30, 32000, counter);
    EXPECT_EQ(serials("s", 1), (QStringList{"3", "4", "5"}));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].contains("2"));
}

TEST_F(LoggerCsvWriterTest, NamesThatCannotBeFoldersStayOutside)
{
    for (const char *bad : {"..", ".", "a/b", "a\\b", "x\ty", ""})
        EXPECT_TRUE(StationFolderProblem(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"A,B", "一号站", "a b", "..x"})
        EXPECT_FALSE(StationFolderProblem(QString::fromUtf8(good))) << good;
    // One folder name holds at most 255 bytes (UTF-8: three for each Chinese character).
    for (const QString &good : {QString(255, u'a'), QString(85, QChar(0x7AD9))})
        EXPECT_FALSE(StationFolderProblem(good)) << good.size();
    for (const QString &bad : {QString(256, u'a'), QString(86, QChar(0x7AD9)), QString(200, QChar(0x7AD9))})
        EXPECT_TRUE(StationFolderProblem(bad)) << bad.size();
    int counter = 0;
    writer.enqueue(numberedRecord("..", 1));
    writer.run(base(), {".."}, 30, 32000, counter);
    EXPECT_EQ(QDir(base()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_FALSE(QFile::exists(QFileInfo(base()).dir().filePath("1.csv")));
}

TEST_F(LoggerCsvWriterTest, FilesRemovedBehindItsBackAreFoundAgain)
{
    int counter = 0;
    runFor({"s"}, counter, 0.000001);
    runFor({"s"}, counter, 0.000001);
    ASSERT_EQ(writer.currentFile("s"), file("s", 2));
    ASSERT_TRUE(QFile::remove(file("s", 2)));
    runFor({"s"}, counter, 30);
    EXPECT_EQ(writer.currentFile("s"), file("s", 1));
    EXPECT_EQ(serials("s", 1), (QStringList{"1", "3"}));
}

namespace {

// Lets files of this process grow only up to a size while it lives, as a full disk
// would: a write that crosses it is cut short, a write at it fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = nullptr;
    bool m_ok = false;
};

}  // namespace

TEST_F(LoggerCsvWriterTest, AFullDiskCutsNoLineAndLosesNoRecord)
{
    int counter = 0;
    runFor({"s"}, counter);
    const qint64 size = QFileInfo(file("s", 1)).size();
    const qint64 header = platform::encodeAnsi(HeaderLine()).size() + 2;
    {
        // Room for part of a line: the part written is taken back.
        FileSizeLimit full(rlim_t(size + 10));
        ASSERT_TRUE(full.ok());
        runFor({"s"}, counter);
        runFor({"s"}, counter);
        EXPECT_EQ(writer.queued(), 2u);
        EXPECT_EQ(QFileInfo(file("s", 1)).size(), size);
    }
    {
        // No room at all in s/1.csv and only part of the header of a new t/1.csv: two
        // failures that each say so once, however many cycles they last.
        FileSizeLimit full(rlim_t(header - 5));
        ASSERT_TRUE(full.ok());
        for (int i = 0; i < 3; ++i)
            runFor({"s", "t"}, counter);
        EXPECT_EQ(writer.queued(), 8u);
        EXPECT_EQ(QFileInfo(file("s", 1)).size(), size);
        EXPECT_FALSE(QFile::exists(file("t", 1)));
    }
    EXPECT_EQ(log.size(), 2) << log.join("\n").toStdString();
    runFor({"s", "t"}, counter);
    EXPECT_EQ(writer.queued(), 0u);
    EXPECT_EQ(serials("s", 1), (QStringList{"1", "2", "3", "4", "6", "8", "10"}));
    EXPECT_EQ(serials("t", 1), (QStringList{"5", "7", "9", "11"}));
    EXPECT_EQ(lines("t", 1).value(0), HeaderLine());
    EXPECT_EQ(log.size(), 4);  // and once for each that it works again
}

namespace {

// Ways a station's folder or file refuses writes while the others' do not.
struct Blocking {
    const char *name;
    bool needsReadOnly;  // relies on a folder or file refusing writes
    std::function<void(const QString &base)> block;
};

}  // namespace

TEST_F(LoggerCsvWriterTest, ABlockedStationKeepsItsOwnRecordsWhileTheOthersAreWritten)
{
    std::unique_ptr<test::ReadOnlyFolder> readOnly;
    const Blocking blockings[] = {
        {"a plain file holds its folder name", false,
         [](const QString &base) {
             QFile f(base + "/s");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"its current file refuses writes", true,
         [&](const QString &base) {
             QDir(base).mkpath("s");
             QFile f(base + "/s/1.csv");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(platform::encodeAnsi(HeaderLine()) + "\r\n");
             f.close();
             readOnly = std::make_unique<test::ReadOnlyFolder>(base + "/s/1.csv");
         }},
        {"its folder refuses new files", true,
         [&](const QString &base) {
             QDir(base).mkpath("s");
             readOnly = std::make_unique<test::ReadOnlyFolder>(base + "/s");
         }},
    };
    for (const Blocking &blocking : blockings) {
        SCOPED_TRACE(blocking.name);
        QTemporaryDir caseDir;
        const QString base = caseDir.path();
        const auto serialsOf = [&](const QString &station) {
            QFile f(base + "/" + station + "/1.csv");
            QStringList out;
            if (f.open(QIODevice::ReadOnly))
                for (const QString &line : platform::decodeAnsi(f.readAll()).split(QStringLiteral("\r\n")))
                    if (line.count(u',') == 18 && line != HeaderLine())
                        out << line.section(u',', 10, 10);
            return out;
        };
        QStringList caseLog;
        LoggerCsvWriter small([&](const QString &line) { caseLog << line; }, 3);
        blocking.block(base);
        if (blocking.needsReadOnly && !readOnly->ok())
            GTEST_SKIP() << "this file system cannot refuse writes to root";
        int counter = 0, n = 0;
        QStringList expectedA, expectedS, expectedB;
        for (int cycle = 1; cycle <= 5; ++cycle) {
            for (const char *station : {"a", "s", "b"}) {
                small.enqueue(numberedRecord(station, ++n));
                (station == QLatin1String("a") ? expectedA : station == QLatin1String("s") ? expectedS : expectedB)
                    << QString::number(n);
            }
            small.run(base, {"a", "s", "b"}, 30, 32000, counter);
            // The others get every record in the same run.
            EXPECT_EQ(serialsOf("a"), expectedA) << cycle;
            EXPECT_EQ(serialsOf("b"), expectedB) << cycle;
        }
        // The blocked station keeps its last three, the oldest two dropped.
        EXPECT_EQ(small.queued(), 3u);
        EXPECT_TRUE(serialsOf("s").isEmpty());
        ASSERT_EQ(caseLog.size(), 2) << caseLog.join("\n").toStdString();
        EXPECT_TRUE(caseLog[0].contains(base + "/s")) << caseLog[0].toStdString();  // the failure, once
        EXPECT_TRUE(caseLog[1].contains(QStringLiteral("开始丢弃")));  // the dropping, once

        // Unblocked: its kept records follow in order (one more dropped for the newest).
        readOnly.reset();
        QFile::remove(base + "/s");
        small.enqueue(numberedRecord("s", ++n));
        expectedS << QString::number(n);
        small.run(base, {"a", "s", "b"}, 30, 32000, counter);
        EXPECT_EQ(small.queued(), 0u);
        EXPECT_EQ(serialsOf("s"), expectedS.mid(3));
        ASSERT_EQ(caseLog.size(), 4) << caseLog.join("\n").toStdString();
        EXPECT_TRUE(caseLog[2].contains(QStringLiteral("共丢弃了 3 条")));
        EXPECT_TRUE(caseLog[3].contains(QStringLiteral("恢复正常")));
        small.run(base, {"a", "s", "b"}, 30, 32000, counter);
        EXPECT_EQ(caseLog.size(), 4);
    }
}

// A new file whose header the disk cannot take is taken back, and only that file: the
// base folder is another user's, in a shared folder, and at the moment the logger makes
// the file that user swaps the station folder for a link to the victim's old logs. The
// victim's files stay; the empty file goes from the folder it was made in. Without the
// swap the empty file is taken back as before and the records follow once there is room.
TEST(LoggerFileLinks, TheTakeBackOfAnEmptyFileRemovesNothingElsewhere)
{
    if (!test::OtherUser::available())
        GTEST_SKIP() << "playing another user needs root";
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "the station folder swapped for a link" : "nothing changed");
        QTemporaryDir victim;
        for (const char *name : {"1.csv", "2.csv", "3.csv"})
            ASSERT_TRUE(test::writeFile(victim.filePath(name), QByteArray("old log ") + name));
        test::SharedFolder shared;
        ASSERT_TRUE(shared.isValid());
        const QString base = shared.file(QStringLiteral("theirs"));
        const QByteArray baseBytes = QFile::encodeName(base);
        ASSERT_TRUE(test::OtherUser().run([&] { return ::mkdir(baseBytes.constData(), 0777) == 0; }));
        ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("St")));
        const QByteArray station = baseBytes + "/St";
        const QByteArray moved = baseBytes + "/St.old";
        const QByteArray victimFolder = QFile::encodeName(victim.path());
        int raced = 0;
        platform::setLinkGuardRaceHook([&](const QString &) {
            if (raced++ == 0 && swapped) {
                EXPECT_TRUE(test::OtherUser().run([&] {
                    return ::rename(station.constData(), moved.constData()) == 0
                        && ::symlink(victimFolder.constData(), station.constData()) == 0;
                }));
            }
        });
        QStringList log;
        LoggerCsvWriter writer([&](const QString &line) { log << line; });
        int counter = 0;
        writer.enqueue(numberedRecord(QStringLiteral("St"), 1));
        {
            FileSizeLimit full(rlim_t(platform::encodeAnsi(HeaderLine()).size() - 5));
            ASSERT_TRUE(full.ok());
            writer.run(base, {QStringLiteral("St")}, 30, 32000, counter);
        }
        platform::setLinkGuardRaceHook({});
        EXPECT_GE(raced, 1);
        for (const char *name : {"1.csv", "2.csv", "3.csv"})
            EXPECT_EQ(test::contentOf(victim.filePath(name)), QByteArray("old log ") + name);
        EXPECT_FALSE(QFileInfo::exists(base + (swapped ? "/St.old/1.csv" : "/St/1.csv")));
        EXPECT_EQ(writer.queued(), 1u);
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(QStringLiteral("无法写入数据文件"))) << log[0].toStdString();
        if (!swapped) {
            writer.run(base, {QStringLiteral("St")}, 30, 32000, counter);
            EXPECT_EQ(writer.queued(), 0u);
            const QStringList lines
                = platform::decodeAnsi(test::contentOf(base + "/St/1.csv")).split(QStringLiteral("\r\n"));
            ASSERT_EQ(lines.size(), 3);
            EXPECT_EQ(lines[0], HeaderLine());
        }
    }
}

// A FIFO put at a station's file name, between the logger finding that file and opening
// it, is refused at once: the station keeps its record and says so, and the next station
// is written in the same run. An ordinary file there is written as before. The run goes
// on a thread of its own, so that a writer that waits fails the test instead of holding
// it up (after ten seconds the FIFO gets a reader).
TEST(LoggerFileLinks, AFifoAtAStationsFileNameHoldsUpNoOtherStation)
{
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO at the name" : "the station's own file");
        QTemporaryDir dir;
        const QString base = dir.path();
        QStringList log;
        LoggerCsvWriter writer([&](const QString &line) { log << line; });
        int counter = 0;
        for (const char *station : {"a", "b"})
            writer.enqueue(numberedRecord(station, 1));
        writer.run(base, {"a", "b"}, 30, 32000, counter);
        ASSERT_EQ(writer.queued(), 0u);
        const QString fileA = base + "/a/1.csv";
        const QByteArray before = test::contentOf(fileA);
        bool planted = false;
        platform::setLinkGuardRaceHook([&](const QString &at) {
            if (fifo && at == fileA && !planted) {
                planted = QFile::rename(fileA, base + "/a/kept") && ::mkfifo(QFile::encodeName(fileA).constData(), 0600) == 0;
            }
        });
        for (const char *station : {"a", "b"})
            writer.enqueue(numberedRecord(station, 2));
        auto pending = std::async(std::launch::async, [&] { writer.run(base, {"a", "b"}, 30, 32000, counter); });
        const bool waited = pending.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
        if (waited) {
            const int reader = ::open(QFile::encodeName(fileA).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            pending.wait();
            if (reader >= 0)
                ::close(reader);
        }
        platform::setLinkGuardRaceHook({});
        EXPECT_FALSE(waited);
        EXPECT_EQ(planted, fifo);
        EXPECT_EQ(test::contentOf(base + "/b/1.csv").count("\r\n"), 3);
        EXPECT_EQ(writer.queued(), fifo ? 1u : 0u);
        EXPECT_EQ(log.size(), fifo ? 1 : 0);
        if (fifo) {
            EXPECT_TRUE(log.value(0).contains(fileA)) << log.value(0).toStdString();
            EXPECT_EQ(test::contentOf(base + "/a/kept"), before);
        } else {
            EXPECT_EQ(test::contentOf(fileA).count("\r\n"), 3);
        }
    }
}
