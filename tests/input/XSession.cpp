/*
 * Starts a private X display for tests: an Xvfb server, then openbox on it, each in a QProcess the
 * session owns. Any start-up failure is recorded in m_problem and leaves m_ready false, and later
 * steps are skipped. environment() points child programs at the display, and xdotool calls and
 * reruns of this test binary use it. The destructor stops the window manager before the server.
 */
#include "XSession.h"

#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

namespace lumaro::test {

namespace {

// Runs in the child before the program starts, so the kernel sends the child SIGTERM when the
// parent dies.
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
    // Without a display there is nothing for openbox to manage.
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
    // Ten seconds for SIGTERM to work, then a kill and up to five more seconds.
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
}

void XSession::startServer()
{
    const int display = startXvfb(m_server, {}, &m_problem);
    // A negative display means startXvfb failed, so m_display stays empty.
    if (display >= 0)
        m_display = QStringLiteral(":%1").arg(display);
}

void XSession::startWindowManager()
{
    // openbox runs its start-up command once it manages the screen; the marker says so.
    const QString marker = m_dir.filePath(QStringLiteral("managing"));
    QProcessEnvironment env = environment();
    // Config and cache inside the temporary folder keep openbox away from the user's own settings.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setProgram(QStringLiteral("openbox"));
    m_windowManager.setArguments({QStringLiteral("--startup"), QStringLiteral("touch ") + marker});
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.setChildProcessModifier(endWithParent);
    m_windowManager.start();
    if (!m_windowManager.waitForStarted(-1)) {
        m_problem = QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
        return;
    }
    // No deadline of its own: openbox either takes the screen or ends.
    while (!QFileInfo::exists(marker) && m_windowManager.state() == QProcess::Running)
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
    // Clients then reach the Xvfb display through xcb, without the desktop's Wayland socket or its
    // X authority file.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

bool XSession::xdotool(const QStringList &args) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), args);
    return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

XSession::CaseRun XSession::runTestCases(const QString &filter, int cases) const
{
    QProcess program;
    program.setProcessEnvironment(environment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    CaseRun run;
    // Five minutes at most. A hung run is killed and its partial output kept, and the kill fails
    // it through the exit status.
    if (!program.waitForFinished(300'000)) {
        program.kill();
        program.waitForFinished(5'000);
    }
    run.output = QString::fromLocal8Bit(program.readAll());
    // gtest's summary line is singular for one test. With cases 3, it must contain "[  PASSED  ] 3
    // tests.".
    const QString passed = cases == 1 ? QStringLiteral("[  PASSED  ] 1 test.") : QStringLiteral("[  PASSED  ] %1 tests.").arg(cases);
    run.passed = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 && run.output.contains(passed);
    return run;
}

}  // namespace lumaro::test
