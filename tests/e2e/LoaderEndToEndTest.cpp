#include "app/core/FrmMDI.h"
#include "app/core/Windows.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSerialPort>
#include <QTreeWidget>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumaro;

// The real main window against two simulated buses: the tree and the overview hold
// both buses' stations, and discovery starts once the loader has walked every port.
TEST(LoaderEndToEnd, TwoSimulatedBuses)
{
    test::ProgramRig rig;
    ASSERT_TRUE(rig.addBus(1, {1, 2}));
    ASSERT_TRUE(rig.addBus(2, {1}));
    rig.setPorts({"COM1,9600", "COM2,9600"});
    rig.addStation(QString::fromUtf8("一号站"), "COM1,9600", "1");
    rig.addStation(QString::fromUtf8("二号站"), "COM1,9600", "2");
    rig.addStation(QString::fromUtf8("三号站"), "COM2,9600", "1");
    core::FrmMDI *main = rig.openMainWindow();
    ASSERT_TRUE(test::waitUntil([&] { return !main->Timer2->isEnabled(); }, 5000));
    auto *poller = core::Windows::get<monitoring::FrmGlobalMonitoring>();
    EXPECT_EQ(poller->VsFList1->rows(), 4);
    EXPECT_EQ(main->nodeByKey("COM2,9600,1")->text(0), QString::fromUtf8("三号站"));
    EXPECT_TRUE(poller->Timer4->isEnabled());
}

namespace {

// A lock left by a program that was killed earlier on a pseudo-terminal of the same
// number is not this test's; one whose owner still runs is.
bool clearStaleLock(const QString &lock)
{
    qint64 owner = 0;
    QLockFile file(lock);
    if (!QFile::exists(lock) || !file.getLockInfo(&owner, nullptr, nullptr))
        return !QFile::exists(lock);
    if (::kill(pid_t(owner), 0) == 0 || errno != ESRCH)
        return false;
    return file.removeStaleLockFile();
}

}  // namespace

// The real program, polling a simulated bus, is told to stop by the system: it ends
// at once and normally, as "退出" ends it, and leaves the port free for the next program.
TEST(LoaderEndToEnd, ASignalToStopEndsTheProgramAndFreesItsPort)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        test::ProgramRig rig;
        ctrlsim::SimulatorProcess *bus = rig.addBus(1, {1});
        ASSERT_TRUE(bus);
        rig.setPorts({"COM1,9600"});
        rig.addStation(QString::fromUtf8("一号站"), "COM1,9600", "1");
        const QString device = QFileInfo(bus->linkPath()).canonicalFilePath();
        const QString lock = test::ProgramRig::lockFileOf(bus->linkPath());
        ASSERT_TRUE(clearStaleLock(lock)) << lock.toStdString();

        QProcess program;
        ASSERT_TRUE(rig.startProgram(program)) << program.errorString().toStdString();
        // The login window logs the administrator in by itself; discovery then opens COM1.
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(lock); }, 30000)) << lock.toStdString();
        {
            QSerialPort other(device);
            EXPECT_FALSE(other.open(QIODevice::ReadWrite)) << "the program holds the port";
        }

        ASSERT_EQ(::kill(pid_t(program.processId()), signalNumber), 0);
        ASSERT_TRUE(test::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(lock)) << lock.toStdString();
        QSerialPort other(device);
        EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    }
}

namespace {

// Whether the program has a file of that name open (its handles in /proc).
bool holdsOpen(qint64 pid, const QString &file)
{
    const QString handles = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &handle : QDir(handles).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(handles + u'/' + handle).constData(), target, sizeof target);
        if (length > 0 && QFile::decodeName(QByteArray(target, length)) == file)
            return true;
    }
    return false;
}

}  // namespace

// The program folder lies in a folder that other users can write to (sticky, as /tmp), and
// another user put a FIFO at the settings file's name before the program first ran. The
// program neither waits on it nor reads it: it comes up as it does without a settings
// file, and TERM ends it. The user's own settings file there is read as before (its port
// list has the program open COM1).
TEST(LoaderEndToEnd, AFifoAtTheSettingsFileDoesNotHoldUpTheStart)
{
    struct Case {
        const char *name;
        bool fifo;  // another user's FIFO at the settings file; else the user's own file
    };
    const Case cases[] = {
        {"another user's FIFO at the settings file", true},
        {"the user's own settings file", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramRig rig;
        ctrlsim::SimulatorProcess *bus = rig.addBus(1, {1});
        ASSERT_TRUE(bus);
        rig.setPorts({"COM1,9600"});
        rig.addStation(QString::fromUtf8("一号站"), "COM1,9600", "1");
        const QString lock = test::ProgramRig::lockFileOf(bus->linkPath());
        ASSERT_TRUE(clearStaleLock(lock)) << lock.toStdString();
        const QString settings = rig.home() + QStringLiteral("/MSCON.DLL");
        const QString database = QFileInfo(rig.home() + QStringLiteral("/MSCONS.DLL")).canonicalFilePath();
        ASSERT_FALSE(database.isEmpty());
        ASSERT_EQ(::chmod(QFile::encodeName(rig.home()).constData(), 01777), 0);
        if (c.fifo) {
            const QByteArray path = QFile::encodeName(settings);
            ASSERT_TRUE(QFile::remove(settings));
            ASSERT_EQ(::mkfifo(path.constData(), 0666), 0);
            ASSERT_EQ(::lchown(path.constData(), 65534, 65534), 0) << "planting another user's FIFO needs root";
        }

        QProcess program;
        ASSERT_TRUE(rig.startProgram(program)) << program.errorString().toStdString();
        const qint64 pid = program.processId();
        // The station database is checked after the handlers of TERM are set up, and
        // right before the settings file is first read.
        ASSERT_TRUE(test::waitUntil([&] { return holdsOpen(pid, database); }, 30000));
        if (!c.fifo) {
            ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(lock); }, 30000)) << "the port list was not read";
        }

        ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
        const bool ended = test::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 15000);
        if (c.fifo) {
            // A reader of the FIFO lets a writer open it at once.
            const int writer = ::open(QFile::encodeName(settings).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            EXPECT_LT(writer, 0) << "the program opened the FIFO";
            if (writer >= 0)
                ::close(writer);
        }
        if (!ended) {
            program.kill();
            program.waitForFinished(10000);
        }
        EXPECT_TRUE(ended) << "TERM did not end the program";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}
