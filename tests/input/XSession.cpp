#include "XSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

namespace lumaro::test {

namespace {

void endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

}  // namespace

bool XSession::serverInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

XSession::XSession()
{
    if (!m_dir.isValid()) {
        m_problem = QStringLiteral("no temporary folder");
        return;
    }
    startServer();
    if (!m_display.isEmpty())
        startWindowManager();
}

XSession::~XSession()
{
    stop(m_windowManager);
    stop(m_server);
}

void XSession::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
}

void XSession::startServer()
{
    // The server picks a free display itself and writes its number once it accepts
    // clients.
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    m_server.setChildProcessModifier(endWithParent);
    m_server.start();
    if (!m_server.waitForStarted(10'000)) {
        m_problem = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    QByteArray out;
    const QDeadlineTimer deadline(30'000);
    while (!out.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(200);
        out += m_server.readAllStandardOutput();
    }
    bool number = false;
    const int display = out.trimmed().toInt(&number);
    if (!number) {
        m_problem = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return;
    }
    m_display = QStringLiteral(":%1").arg(display);
}

void XSession::startWindowManager()
{
    // openbox runs its start-up command once it manages the screen; the marker says so.
    const QString marker = m_dir.filePath(QStringLiteral("managing"));
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setProgram(QStringLiteral("openbox"));
    m_windowManager.setArguments({QStringLiteral("--startup"), QStringLiteral("touch ") + marker});
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.setChildProcessModifier(endWithParent);
    m_windowManager.start();
    if (!m_windowManager.waitForStarted(10'000)) {
        m_problem = QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
        return;
    }
    const QDeadlineTimer deadline(30'000);
    while (!QFileInfo::exists(marker) && !deadline.hasExpired() && m_windowManager.state() == QProcess::Running)
        m_windowManager.waitForFinished(50);
    if (!QFileInfo::exists(marker)) {
        m_problem = QStringLiteral("openbox did not take the screen: ") + QString::fromLocal8Bit(m_windowManager.readAll());
        return;
    }
    m_ready = true;
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

bool XSession::xdotool(const QStringList &args) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), args);
    return tool.waitForFinished(30'000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

XSession::CaseRun XSession::runTestCases(const QString &filter, int cases) const
{
    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    CaseRun run;
    if (!program.waitForFinished(300'000)) {
        program.kill();
        program.waitForFinished(5'000);
    }
    run.output = QString::fromLocal8Bit(program.readAll());
    const QString passed = cases == 1 ? QStringLiteral("[  PASSED  ] 1 test.") : QStringLiteral("[  PASSED  ] %1 tests.").arg(cases);
    run.passed = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 && run.output.contains(passed);
    return run;
}

}  // namespace lumaro::test
