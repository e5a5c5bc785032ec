/*
 * Runs the whole program inside the test process. The constructor prepares a temporary home and
 * resets the global login and window state. addBus starts simulator processes linked under
 * dosdevices, and setPorts and addStation fill the program's tables. openMainWindow then builds
 * the main window. The destructor tears this down and restores the time scale. restartProgram
 * reopens the window in-process, and startProgram runs the real binary on the same home.
 */
#include "tests/support/ProgramRig.h"

#include "app/core/CoreState.h"
#include "app/core/FrmMDI.h"
#include "app/core/PortList.h"
#include "app/core/ProgramWindows.h"
#include "app/core/StationTable.h"
#include "app/core/Startup.h"
#include "app/core/Windows.h"
#include "tests/support/ProtocolTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace lumaro::test {

ProgramRig::ProgramRig(const QString &timeScale)
{
    // Before the simulators and the serial I/O thread start, so that they inherit it.
    keepProtocolTime();
    // An empty saved value counts as unset on restore, so a variable that held an empty string
    // comes back removed.
    m_previousScale = qgetenv("LUMARO_TIME_SCALE");
    qputenv("LUMARO_TIME_SCALE", timeScale.toLatin1());
    QDir(m_home.path()).mkpath(QStringLiteral("dosdevices"));
    // IniPath points into the temporary home before CheckDatabase runs.
    core::IniPath = m_home.file(QStringLiteral("MSCON.DLL"));
    core::CheckDatabase();
    core::CurrentUser.clear();
    core::LoggedInFlag.clear();
    core::Windows::reset();
}

ProgramRig::~ProgramRig()
{
    // The main window goes first, while its buses still run. The simulators end when clearing
    // m_buses destroys their unique_ptrs.
    delete m_main;
    core::Windows::reset();
    m_buses.clear();
    core::CurrentUser.clear();
    core::LoggedInFlag.clear();
    if (m_previousScale.isEmpty())
        qunsetenv("LUMARO_TIME_SCALE");
    else
        qputenv("LUMARO_TIME_SCALE", m_previousScale);
}

ctrlsim::SimulatorProcess *ProgramRig::addBus(int comNumber, const QList<int> &devices, const QStringList &extra)
{
    // For example, COM3 gives dosdevices/com3 in the home. A bus that fails to start is not kept.
    const QString link = QDir(m_home.path()).filePath(QStringLiteral("dosdevices/com%1").arg(comNumber));
    auto bus = std::make_unique<ctrlsim::SimulatorProcess>(ctrlsim::SimulatorProcess::busArguments(link, devices, extra));
    if (!bus->start())
        return nullptr;
    m_buses.push_back(std::move(bus));
    return m_buses.back().get();
}

void ProgramRig::setPorts(const QStringList &entries)
{
    core::savePorts(entries);
}

void ProgramRig::addStation(const QString &name, const QString &port, const QString &deviceId)
{
    core::StationRecord record;
    record.StationName = name;
    record.Port = port;
    record.DeviceID = deviceId;
    core::InsertStation(record);
}

core::FrmMDI *ProgramRig::openMainWindow(const QString &user)
{
    core::CurrentUser = user;
    m_main = new core::FrmMDI;
    core::RegisterProgramWindows(m_main);
    m_main->show();
    m_main->Load();
    return m_main;
}

core::FrmMDI *ProgramRig::restartProgram()
{
    const QString user = core::CurrentUser;
    // The user is read first because openMainWindow sets CurrentUser again. The window registry
    // and login flag are cleared so the new window loads as after a fresh start.
    delete m_main;
    m_main = nullptr;
    core::Windows::reset();
    core::LoggedInFlag.clear();
    return openMainWindow(user);
}

QString ProgramRig::lockFileOf(const QString &link)
{
    // A link leading to /dev/pts/4: mid(5) drops "/dev/" and the slash becomes an underscore,
    // giving /var/lock/LCK..pts_4.
    const QString device = QFileInfo(link).canonicalFilePath();  // /dev/pts/N
    return QStringLiteral("/var/lock/LCK..") + device.mid(5).replace(u'/', u'_');
}

bool ProgramRig::startProgram(QProcess &program) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMARO_HOME"), m_home.path());
    // The child gets the time scale this process has now, which the constructor set.
    env.insert(QStringLiteral("LUMARO_TIME_SCALE"), QString::fromLocal8Bit(qgetenv("LUMARO_TIME_SCALE")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // Without LUMARO_BIN_DIR, the binary is looked for in ../bin next to the test executable's
    // folder.
    QString binDir = qEnvironmentVariable("LUMARO_BIN_DIR");
    if (binDir.isEmpty())
        binDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    program.start(binDir + QStringLiteral("/Lumaro"), {});
    // Waits up to 10 s for the process to start, not to finish.
    return program.waitForStarted(10000);
}

}  // namespace lumaro::test
