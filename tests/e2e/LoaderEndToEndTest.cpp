#include "app/core/FrmMDI.h"
#include "app/core/Windows.h"
#include "app/monitoring/FrmGlobalMonitoring.h"
#include "platform/grid/FlexGrid.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRig.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSerialPort>
#include <QTreeWidget>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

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
