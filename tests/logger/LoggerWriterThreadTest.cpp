#include "app/history/LoggerWriterThread.h"
#include "platform/base/AnsiText.h"
#include "platform/base/LinkGuard.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

using namespace lumaro;
using namespace lumaro::history;
using test::waitUntil;

namespace {

LoggerRecord record(const QString &station, int serial)
{
    core::Bytes reply(73, 0);
    reply[4] = std::uint8_t(serial % 256);
    reply[15] = std::uint8_t(serial / 256);  // load power: the serial less its low byte
    return *DecodeRealtimeRecord(reply, 0, station, "1", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
}

// The serial numbers of a station's record lines, all its files in order, and whether
// every file ends with a whole line.
QList<int> serialsOf(const QString &base, const QString &station, bool *whole)
{
    QList<int> out;
    *whole = true;
    for (int n = 1;; ++n) {
        QFile f(base + "/" + station + QStringLiteral("/%1.csv").arg(n));
        if (!f.open(QIODevice::ReadOnly))
            break;
        const QByteArray bytes = f.readAll();
        *whole = *whole && bytes.endsWith("\r\n");
        for (const QString &line : platform::decodeAnsi(bytes).split(QStringLiteral("\r\n")))
            if (line.count(u',') == 18 && line != HeaderLine())
                out << line.section(u',', 12, 12).toInt() + line.section(u',', 10, 10).toInt();
    }
    return out;
}

// The serials of a writer that has ended; each line whole.
QList<int> serials(const QString &base, const QString &station)
{
    bool whole = false;
    const QList<int> out = serialsOf(base, station, &whole);
    EXPECT_TRUE(whole);
    return out;
}

LoggerWriterThread::Run runIn(const QString &base, int cycles = 0, double lineCount = 32000)
{
    return {base, {"a", "b", "c"}, 30, lineCount, cycles};
}

}  // namespace

TEST(LoggerWriterThread, WritesEverythingHandedOverInOrderBeforeItEnds)
{
    QTemporaryDir dir;
    QList<int> expected[3];
    {
        LoggerWriterThread writer;
        // Handed over far faster than a save cycle would: runs asked for while the
        // writer is busy are made as one, and no record is lost or reordered.
        for (int i = 0; i < 3000; ++i) {
            const int s = i % 3;
            writer.enqueue(record(QString(QChar(u'a' + s)), i));
            expected[s] << i;
            if (i % 7 == 0)
                writer.run(runIn(dir.path()));
        }
        writer.run(runIn(dir.path()));
        // The object goes at once: what was handed over is written first.
    }
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(serials(dir.path(), QString(QChar(u'a' + s))), expected[s]) << s;
}

TEST(LoggerWriterThread, ReportsToTheThreadThatOwnsItAndWritesOnItsOwn)
{
    QTemporaryDir dir;
    LoggerWriterThread writer;
    QStringList log;
    QHash<QString, QString> files;
    QList<int> resets;
    bool elsewhere = true;
    QObject context;
    QObject::connect(&writer, &LoggerWriterThread::logLine, &context, [&](const QString &line) {
        elsewhere = elsewhere && QThread::currentThread() == context.thread();
        log << line;
    });
    QObject::connect(&writer, &LoggerWriterThread::filesSettled, &context,
                     [&](const QHash<QString, QString> &settled) { files.insert(settled); });
    QObject::connect(&writer, &LoggerWriterThread::counterReset, &context, [&](int at) { resets << at; });
    {
        QFile blocked(dir.filePath("c"));
        ASSERT_TRUE(blocked.open(QIODevice::WriteOnly));
    }
    // Save cycles 1..4 with a line count of 2: the first station starts a new file
    // when the count since the last new file reaches 2, at cycles 2 and 4.
    int serial = 0;
    for (int cycle = 1; cycle <= 4; ++cycle) {
        for (const char *s : {"a", "b", "c"})
            writer.enqueue(record(s, ++serial));
        writer.run(runIn(dir.path(), cycle, 2));
        ASSERT_TRUE(waitUntil([&] { return writer.unwritten() == std::size_t(cycle); }, 10000)) << cycle;
    }
    ASSERT_TRUE(waitUntil([&] { return resets.size() == 2; }, 10000));
    EXPECT_EQ(resets, (QList<int>{2, 4}));
    EXPECT_EQ(serials(dir.path(), "a"), (QList<int>{1, 4, 7, 10}));
    EXPECT_TRUE(QFile::exists(dir.filePath("a/3.csv")));
    EXPECT_FALSE(QFile::exists(dir.filePath("a/4.csv")));
    EXPECT_EQ(serials(dir.path(), "b"), (QList<int>{2, 5, 8, 11}));
    ASSERT_TRUE(waitUntil([&] { return files.value("a") == dir.filePath("a/3.csv"); }, 10000));
    EXPECT_EQ(files.value("b"), dir.filePath("b/1.csv"));
    EXPECT_EQ(files.value("c"), "");
    ASSERT_TRUE(waitUntil([&] { return !log.isEmpty(); }, 10000));
    test::spin(50);
    EXPECT_EQ(log.size(), 1) << log.join("\n").toStdString();  // the blocked station, once
    EXPECT_TRUE(elsewhere);

    // Unblocked, its kept records follow; then the writer ends, and a run asked for
    // after that is made at once.
    ASSERT_TRUE(QFile::remove(dir.filePath("c")));
    writer.run(runIn(dir.path(), 4, 2));
    ASSERT_TRUE(waitUntil([&] { return writer.unwritten() == 0; }, 10000));
    EXPECT_EQ(serials(dir.path(), "c"), (QList<int>{3, 6, 9, 12}));
    writer.finish();
    writer.enqueue(record("c", ++serial));
    writer.run(runIn(dir.path(), 4, 2));
    EXPECT_EQ(writer.unwritten(), 0u);
    EXPECT_EQ(serials(dir.path(), "c"), (QList<int>{3, 6, 9, 12, 13}));
}

TEST(LoggerWriterThread, RecordsWaitingForTheWriterAreBoundedToo)
{
    QTemporaryDir dir;
    LoggerWriterThread writer(100, 2);
    QStringList log;
    QObject::connect(&writer, &LoggerWriterThread::logLine, &writer, [&](const QString &line) { log << line; });
    // Nothing wakes the writer before a run is asked for: the records wait.
    for (int i = 1; i <= 5; ++i)
        writer.enqueue(record("a", i));
    EXPECT_EQ(writer.unwritten(), 2u);
    EXPECT_EQ(log.size(), 1);
    writer.run(runIn(dir.path()));
    ASSERT_TRUE(waitUntil([&] { return writer.unwritten() == 0 && log.size() == 2; }, 10000));
    EXPECT_EQ(serials(dir.path(), "a"), (QList<int>{4, 5}));
    EXPECT_TRUE(log[1].contains(QStringLiteral("3 条"))) << log[1].toStdString();
}

// A write that hangs (here the open of a station's first file, held up) does not hold up
// the writer's end: finish gives up after the time it is given, and an object that goes
// meanwhile goes within its own bound, leaving the thread to end on its own once the
// write returns, with the record written. A writer that is not held up ends as soon as
// its records are written, as before.
TEST(LoggerWriterThread, ItsEndIsBoundedEvenWhenAWriteHangs)
{
    enum class End { Finish, Destroy };
    struct Case {
        const char *name;
        bool hangs;
        End end;
    };
    const Case cases[] = {
        {"a hung write, finish", true, End::Finish},
        {"a hung write, the object goes", true, End::Destroy},
        {"no hung write, finish", false, End::Finish},
        {"no hung write, the object goes", false, End::Destroy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        platform::setLinkGuardRaceHook([&](const QString &) {
            std::unique_lock lock(mutex);
            if (!c.hangs || std::exchange(entered, true))
                return;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
        auto writer = std::make_unique<LoggerWriterThread>();
        writer->enqueue(record("a", 1));
        writer->run(runIn(dir.path()));
        if (c.hangs) {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
        }

        const auto started = std::chrono::steady_clock::now();
        if (c.end == End::Finish) {
            EXPECT_EQ(writer->finish(c.hangs ? std::chrono::milliseconds(300) : std::chrono::seconds(60)), !c.hangs);
        } else {
            writer.reset();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        platform::setLinkGuardRaceHook({});
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        // The record is the last thing the run writes. The writer may still be making the
        // file (its header not yet written) while the test looks.
        EXPECT_TRUE(waitUntil(
            [&] {
                bool whole = false;
                return serialsOf(dir.path(), "a", &whole) == QList<int>{1} && whole;
            },
            30000));
        if (writer) {
            EXPECT_TRUE(writer->finish(std::chrono::seconds(60)));
        }
    }
}
