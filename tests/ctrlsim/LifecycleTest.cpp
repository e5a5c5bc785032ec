/*
 * Starts simulator processes on pseudo-terminal links inside temporary folders and checks their
 * lifecycle from outside. Each bus answers only for its own devices, and stopping or an interrupt
 * removes both the link and the process. A stale link is replaced while a plain file is refused,
 * bad arguments exit with status 2, the line survives repeated open and close, and the control
 * channel answers one line per command. Running processes are found by scanning /proc command
 * lines.
 */
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include "tests/ctrlsim/RawLine.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace lumaro::ctrlsim;
using namespace lumaro::ctrlsim::test;

namespace {

// Processes whose command line names the folder: simulators started for it.
int processesMentioning(const QString &folder)
{
    // Every entry under /proc is tried; entries without a readable cmdline simply fail to open and
    // are not counted.
    int count = 0;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : entries) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(folder.toUtf8()))
            ++count;
    }
    return count;
}

// Opens a fresh line for one exchange and waits up to 300 ms for replyLength bytes; the tests
// treat an empty result as no answer.
Bytes ask(const QString &link, const char *request, std::size_t replyLength)
{
    RawLine line(link.toStdString());
    EXPECT_TRUE(line.isOpen());
    line.send(fromHex(request));
    return line.receive(replyLength, 300);
}

}  // namespace

TEST(SimLifecycle, ThreeBusesStopWithoutLeavingProcessOrLink)
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<SimulatorProcess>> buses;
    // Three buses, com1 to com3, each holding only device n, all with seed 3.
    for (int n = 1; n <= 3; ++n) {
        buses.push_back(std::make_unique<SimulatorProcess>(
            SimulatorProcess::busArguments(dir.filePath(QString("com%1").arg(n)), {n}, {"--seed", "3"})));
        ASSERT_TRUE(buses.back()->start());
    }
    // Each simulator's command line names its link inside the folder, so exactly three processes
    // match.
    EXPECT_EQ(processesMentioning(dir.path()), 3);
    for (int n = 1; n <= 3; ++n) {
        const QString link = dir.filePath(QString("com%1").arg(n));
        ASSERT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith("/dev/pts/"));
        EXPECT_EQ(buses[n - 1]->linkPath(), link);
        // Each bus holds its own device only.
        const int other = n % 3 + 1;
        // other is the next bus's device: 1 maps to 2, 2 to 3 and 3 to 1. Reading 0x001A returns
        // the device's own number in a 7-byte reply (address, function, byte count, two data
        // bytes, two CRC bytes). The same read for another bus's device gets no answer.
        EXPECT_EQ(ask(link, QString("%1 03 001A 0001").arg(n, 2, 16, QChar('0')).toLatin1(), 7),
                  withCrc(fromHex(QString("%1 03 02 00%1").arg(n, 2, 16, QChar('0')).toStdString())));
        EXPECT_TRUE(ask(link, QString("%1 03 001A 0001").arg(other, 2, 16, QChar('0')).toLatin1(), 7).empty());
    }

    EXPECT_TRUE(buses[0]->stop());
    EXPECT_TRUE(buses[1]->stop());
    // An interrupt from the terminal ends it as cleanly.
    ASSERT_EQ(::kill(static_cast<pid_t>(buses[2]->processId()), SIGINT), 0);
    EXPECT_TRUE(lumaro::test::waitUntil([&] { return !buses[2]->isRunning(); }, 5000));
    // The interrupted process must also exit with code 0.
    EXPECT_EQ(buses[2]->exitCode(), 0);

    // Once all three have ended, no link is left, the folder is empty, and no process names it.
    for (int n = 1; n <= 3; ++n) {
        const QFileInfo link(dir.filePath(QString("com%1").arg(n)));
        EXPECT_FALSE(link.exists() || link.isSymLink()) << n;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{});
    EXPECT_EQ(processesMentioning(dir.path()), 0);
}

TEST(SimLifecycle, StaleLinkIsReplacedAndOtherFilesAreLeftAlone)
{
    QTemporaryDir dir;
    const QString stale = dir.filePath("com1");
    // A dangling link sits at the path the simulator is told to use.
    ASSERT_TRUE(QFile::link("/dev/pts/99999", stale));
    {
        SimulatorProcess sim(SimulatorProcess::busArguments(stale, {1}));
        ASSERT_TRUE(sim.start());
        // The simulator replaced it with a link to its own existing terminal.
        const QString target = QFileInfo(stale).symLinkTarget();
        EXPECT_NE(target, "/dev/pts/99999");
        EXPECT_TRUE(QFileInfo::exists(target));
        EXPECT_EQ(ask(stale, "01 03 001A 0001", 7).size(), 7u);
    }
    // Destroying sim at the end of the block removes the link.
    EXPECT_FALSE(QFileInfo(stale).isSymLink());

    const QString plain = dir.filePath("com2");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    // A regular file at the link path is refused: start fails, the process exits with 1, and the
    // file keeps its contents.
    SimulatorProcess refused(SimulatorProcess::busArguments(plain, {1}));
    EXPECT_FALSE(refused.start());
    EXPECT_TRUE(lumaro::test::waitUntil([&] { return !refused.isRunning(); }, 5000));
    EXPECT_EQ(refused.exitCode(), 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
}

TEST(SimLifecycle, BadArgumentsEndWithStatusTwoAndNoLink)
{
    QTemporaryDir dir;
    // Device address 0 is rejected as an argument, so the process exits with 2 without creating a
    // link.
    SimulatorProcess sim(SimulatorProcess::busArguments(dir.filePath("com1"), {0}));
    EXPECT_FALSE(sim.start());
    EXPECT_TRUE(lumaro::test::waitUntil([&] { return !sim.isRunning(); }, 5000));
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_FALSE(QFileInfo(dir.filePath("com1")).isSymLink());
}

TEST(SimLifecycle, TheLineSurvivesEveryCloseAndReopen)
{
    QTemporaryDir dir;
    SimulatorProcess sim(SimulatorProcess::busArguments(dir.filePath("com1"), {1}, {"--speed", "0"}));
    ASSERT_TRUE(sim.start());
    Bytes first;
    // Each round reads 0x23 = 35 registers, a 75-byte reply (3 + 70 + 2). With --speed 0, every
    // round must return the same bytes.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Like the program: open the port, send, read the reply, close it again.
        RawLine line(sim.linkPath().toStdString());
        ASSERT_TRUE(line.isOpen());
        line.send(fromHex("01 03 0100 0023"));
        const Bytes reply = line.receive(75, 500);
        ASSERT_EQ(reply.size(), 75u);
        if (first.empty())
            first = reply;
        EXPECT_EQ(reply, first);
        line.close();
    }
    // The first number after ok in the frames answer counts the requests handled, one per round
    // here.
    EXPECT_EQ(sim.command("frames").section(' ', 0, 1), "ok 5");
}

TEST(SimLifecycle, CommandsAreAnsweredOneLineEach)
{
    QTemporaryDir dir;
    SimulatorProcess sim(SimulatorProcess::busArguments(dir.filePath("com1"), {1, 2}));
    ASSERT_TRUE(sim.start());
    // list answers ok followed by the device addresses, remove and add change that set, and dump
    // answers with register=value pairs starting at 000A.
    EXPECT_EQ(sim.command("list"), "ok 1 2");
    EXPECT_EQ(sim.command("nonsense"), "error unknown command nonsense");
    EXPECT_EQ(sim.command(""), "error empty command");
    EXPECT_EQ(sim.command("remove 2"), "ok");
    EXPECT_EQ(sim.command("add 9"), "ok");
    EXPECT_EQ(sim.command("list"), "ok 1 9");
    EXPECT_TRUE(sim.command("dump 9").startsWith("ok 000A="));
}
