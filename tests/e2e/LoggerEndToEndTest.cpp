#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/Settings.h"
#include "app/core/Windows.h"
#include "app/history/FrmMaintenanceRecord.h"
#include "app/history/LoggerRecord.h"
#include "platform/base/AnsiText.h"
#include "tests/logger/ReadOnlyFolder.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace lumaro;
using history::FrmMaintenanceRecord;
using test::spin;
using test::waitUntil;

namespace {

// A save cycle every scaled second (0.7 s): long enough for the 300 ms walk over the
// two station rows, and the poller's one-second steps stay well above the receive wait.
const QString kScale = QStringLiteral("0.7");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The records of a station, all its files in order; each line must be whole. The logger
// writes on a thread of its own, so the last file may have been made an instant before its
// header line was written: an empty last file is one not started yet.
QStringList records(const QString &folder, int *files = nullptr)
{
    QStringList out;
    int n = 1;
    for (; QFile::exists(folder + QStringLiteral("/%1.csv").arg(n)); ++n) {
        const QByteArray bytes = fileBytes(folder + QStringLiteral("/%1.csv").arg(n));
        if (bytes.isEmpty() && !QFile::exists(folder + QStringLiteral("/%1.csv").arg(n + 1)))
            break;
        EXPECT_TRUE(bytes.endsWith("\r\n")) << n;
        QStringList lines = platform::decodeAnsi(bytes).split(QStringLiteral("\r\n"));
        lines.removeLast();
        EXPECT_EQ(lines.value(0), history::HeaderLine()) << n;
        for (int i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].count(u','), 18) << lines[i].toStdString();
            out << lines[i];
        }
    }
    if (files)
        *files = n - 1;
    return out;
}

void prepare(test::ProgramRig &rig, ctrlsim::SimulatorProcess **bus)
{
    *bus = rig.addBus(1, {1, 2}, {"--speed", "0"});
    ASSERT_TRUE(*bus);
    rig.setPorts({"COM1,9600"});
    rig.addStation("a", "COM1,9600", "1");
    rig.addStation("b", "COM1,9600", "2");
    // Battery voltage, state of charge and load power held at known values.
    for (const char *command : {"set 1 0101 133", "set 1 0100 77", "set 1 0106 321", "set 2 0101 125", "set 2 0100 42",
                                "set 2 0106 7"})
        ASSERT_TRUE((*bus)->command(command).startsWith("ok")) << command;
    QDir(rig.home()).mkpath("logs");
    core::PutIniStrings(QStringLiteral("Maintenance Record"),
                        {{"Read Interval", "1"}, {"Auto Saving", "1"}, {"Save Interval H", "0"}, {"Save Interval M", "0"},
                         {"File Path", rig.home() + "/logs"}, {"a", "-1"}, {"b", "-1"}});
}

}  // namespace

TEST(LoggerEndToEnd, TickedStationsRotateAndSurviveAFolderThatRefusesWrites)
{
    test::ProgramRig rig(kScale);
    ctrlsim::SimulatorProcess *bus = nullptr;
    prepare(rig, &bus);
    rig.openMainWindow();
    auto *logger = core::Windows::get<FrmMaintenanceRecord>();
    const QString a = rig.home() + "/logs/a";
    const QString b = rig.home() + "/logs/b";
    ASSERT_TRUE(waitUntil([&] { return records(a).size() >= 2 && records(b).size() >= 2; }, 60000));

    // The values are the simulator's registers.
    const QStringList first = records(a).last().split(u',');
    EXPECT_EQ(first.mid(1, 2), (QStringList{"a", "1"}));
    EXPECT_EQ(first[7], "13.3");
    EXPECT_EQ(first[10], "77");
    EXPECT_EQ(first[12], "321");
    const QStringList second = records(b).last().split(u',');
    EXPECT_EQ(second.mid(1, 2), (QStringList{"b", "2"}));
    EXPECT_EQ(second[7], "12.5");
    EXPECT_EQ(second[10], "42");

    // Rotation by count, typed into the box without OK: the first station starts 2.csv.
    logger->TextLineCount->setText("3");
    int files = 0;
    ASSERT_TRUE(waitUntil([&] { records(a, &files); return files >= 2; }, 30000));
    records(b, &files);
    EXPECT_EQ(files, 1);

    // Files and folders that refuse writes for a few cycles: nothing is lost or doubled.
    {
        logger->TextLineCount->setText("32000");
        records(a, &files);
        test::ReadOnlyFolder lockA(a), lockB(b);
        test::ReadOnlyFolder fileA(a + QStringLiteral("/%1.csv").arg(files)), fileB(b + "/1.csv");
        if (!lockA.ok() || !fileA.ok())
            GTEST_SKIP() << "this file system cannot refuse writes to root";
        ASSERT_TRUE(waitUntil([&] { return logger->queuedRecords() >= 6; }, 30000));
    }
    ASSERT_TRUE(waitUntil([&] { return logger->queuedRecords() == 0; }, 30000));
    logger->Timer2->setEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !logger->Timer3->isEnabled() && logger->queuedRecords() == 0; }, 10000));
    const QStringList all = records(a) + records(b);
    EXPECT_EQ(std::size_t(all.size()), logger->recordsMade());
    for (const QString &dir : {a, b}) {
        const QStringList lines = records(dir);
        for (int i = 1; i < lines.size(); ++i)
            EXPECT_LE(lines[i - 1].section(u',', 0, 0), lines[i].section(u',', 0, 0)) << "out of order at " << i;
    }
}

TEST(LoggerEndToEnd, AKilledProgramLeavesOnlyWholeLines)
{
    test::ProgramRig rig(kScale);
    ctrlsim::SimulatorProcess *bus = nullptr;
    prepare(rig, &bus);
    QProcess program;
    ASSERT_TRUE(rig.startProgram(program)) << program.program().toStdString() << ": " << program.errorString().toStdString();
    // The login window logs the administrator in by itself.
    const QString a = rig.home() + "/logs/a";
    ASSERT_TRUE(waitUntil([&] { return fileBytes(a + "/1.csv").count("\r\n") >= 5; }, 60000));
    program.kill();
    program.waitForFinished(10000);
    for (const QString &dir : {a, rig.home() + "/logs/b"}) {
        const QByteArray bytes = fileBytes(dir + "/1.csv");
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << dir.toStdString();
        for (const QByteArray &line : bytes.split('\n')) {
            if (!line.isEmpty()) {
                EXPECT_TRUE(line.endsWith('\r') && line.count(',') == 18) << line.toStdString();
            }
        }
    }
}

TEST(LoggerEndToEnd, ABlockedStationHoldsUpNoOtherAndGetsItsKeptRecordsOnceFreed)
{
    // A tick is 1.5 s and three rows take 1.35 s to walk; a save cycle every other tick
    // (set below) lets each walk reach every row even on a loaded machine.
    test::ProgramRig rig(QStringLiteral("1.5"));
    ctrlsim::SimulatorProcess *bus = rig.addBus(1, {1, 2, 3}, {"--speed", "0"});
    ASSERT_TRUE(bus);
    rig.setPorts({"COM1,9600"});
    for (const char *name : {"a", "c", "b"})
        rig.addStation(name, "COM1,9600", name == QLatin1String("a") ? "1" : name == QLatin1String("c") ? "3" : "2");
    const QString logs = rig.home() + "/logs";
    QDir(rig.home()).mkpath("logs");
    {
        QFile blocker(logs + "/c");  // a plain file holds the folder name of station c
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    core::PutIniStrings(QStringLiteral("Maintenance Record"),
                        {{"Read Interval", "1"}, {"Auto Saving", "1"}, {"Save Interval H", "0"}, {"Save Interval M", "0"},
                         {"File Path", logs}, {"a", "-1"}, {"b", "-1"}, {"c", "-1"}});
    core::FrmMDI *main = rig.openMainWindow();
    auto *logger = core::Windows::get<FrmMaintenanceRecord>();
    logger->SaveIntervalSeconds = 1;
    const auto walkEnded = [&] { return !logger->Timer3->isEnabled(); };

    // While c is blocked, a and b get a record in every cycle that c gets one: c keeps
    // its own, and theirs are written. Each count is taken with the save cycles stopped,
    // the walk ended and the writer quiet (the last row's record may still be on its way
    // to the file when the walk ends), from a moment when every station has answered
    // (the poller finds them one by one).
    const auto pausedCounts = [&](qsizetype &a, qsizetype &b, std::size_t &kept) {
        logger->Timer2->setEnabled(false);
        if (!waitUntil(walkEnded, 10000))
            return false;
        std::size_t before = logger->queuedRecords();
        for (int quiet = 0; quiet < 5;) {
            spin(100);
            const std::size_t now = logger->queuedRecords();
            quiet = now == before ? quiet + 1 : 0;
            before = now;
        }
        a = records(logs + "/a").size();
        b = records(logs + "/b").size();
        kept = logger->queuedRecords();
        return std::size_t(a + b) + kept == logger->recordsMade();
    };
    // Three records waiting are at least one of c's: a walk has at most a's and b's on
    // their way to the writer.
    ASSERT_TRUE(waitUntil([&] {
        return logger->queuedRecords() >= 3 && !records(logs + "/a").isEmpty() && !records(logs + "/b").isEmpty();
    }, 60000));
    qsizetype a0 = 0, b0 = 0;
    std::size_t kept0 = 0;
    ASSERT_TRUE(pausedCounts(a0, b0, kept0));
    logger->Timer2->setEnabled(true);
    // Six more waiting are at least four more of c's.
    ASSERT_TRUE(waitUntil([&] { return logger->queuedRecords() >= kept0 + 6; }, 60000));
    qsizetype a1 = 0, b1 = 0;
    std::size_t kept = 0;
    ASSERT_TRUE(pausedCounts(a1, b1, kept));
    const qsizetype keptSince = qsizetype(kept - kept0);
    EXPECT_GE(keptSince, 4);
    EXPECT_LE(std::abs(a1 - a0 - keptSince), 1);
    EXPECT_LE(std::abs(b1 - b0 - keptSince), 1);
    EXPECT_EQ(main->logText().count(logs + "/c"), 1) << main->logText().toStdString();

    // Freed: its kept records come first, in order, then it goes on with the others.
    ASSERT_TRUE(QFile::remove(logs + "/c"));
    logger->Timer2->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return std::size_t(records(logs + "/c").size()) > kept; }, 30000));
    logger->Timer2->setEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return walkEnded() && logger->queuedRecords() == 0; }, 10000));
    const QStringList c = records(logs + "/c");
    for (int i = 1; i < c.size(); ++i)
        EXPECT_LE(c[i - 1].section(u',', 0, 0), c[i].section(u',', 0, 0)) << "out of order at " << i;
    EXPECT_EQ(std::size_t(records(logs + "/a").size() + records(logs + "/b").size() + c.size()), logger->recordsMade());
    EXPECT_EQ(main->logText().count(QString::fromUtf8("站点 \"c\" 的数据保存恢复正常")), 1);
}

// A FIFO stands at one station's file name, swapped again and again with that station's
// own file (as another program or user might): the real program never waits on it, the
// other station's records keep coming, and a TERM ends the program.
TEST(LoggerEndToEnd, AFifoAtAStationsFileNameHoldsUpNeitherTheOtherStationsNorTheEnd)
{
    test::ProgramRig rig(kScale);
    ctrlsim::SimulatorProcess *bus = nullptr;
    prepare(rig, &bus);
    const QString a = rig.home() + "/logs/a";
    const QString b = rig.home() + "/logs/b";
    ASSERT_TRUE(QDir().mkpath(b));
    {
        QFile own(b + "/1.csv");
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(platform::encodeAnsi(history::HeaderLine()) + "\r\n");
    }
    const QByteArray file = QFile::encodeName(b + "/1.csv");
    const QByteArray fifo = QFile::encodeName(b + "/.fifo");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    struct Swapper {
        std::atomic<bool> stop{false};
        std::thread thread;
        ~Swapper()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
        }
    } swapper;
    swapper.thread = std::thread([&] {
        while (!swapper.stop) {
            ::renameat2(AT_FDCWD, file.constData(), AT_FDCWD, fifo.constData(), RENAME_EXCHANGE);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });

    QProcess program;
    ASSERT_TRUE(rig.startProgram(program)) << program.errorString().toStdString();
    // The login window logs the administrator in by itself.
    ASSERT_TRUE(waitUntil([&] { return records(a).size() >= 2; }, 60000));
    const qsizetype before = records(a).size();
    EXPECT_TRUE(waitUntil([&] { return records(a).size() >= before + 8; }, 60000)) << records(a).size();

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
