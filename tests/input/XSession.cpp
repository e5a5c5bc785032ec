#include "XSession.h"

#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/prctl.h>
#include <xcb/xcb.h>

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
    const int display = startXvfb(m_server, {}, &m_problem);
    if (display >= 0)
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

bool XSession::closeThroughManager(const QString &title) const
{
    QProcess search;
    search.setProcessEnvironment(environment());
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    if (!search.waitForFinished(-1) || search.exitCode() != 0)
        return false;
    const QList<QByteArray> found = search.readAllStandardOutput().trimmed().split('\n');
    bool number = false;
    const uint32_t window = found.value(0).toUInt(&number);
    if (found.size() != 1 || !number)
        return false;

    // _NET_CLOSE_WINDOW to the root window, as a task bar sends it. A key press would
    // depend on where the keyboard's events go at that moment; this names the window.
    xcb_connection_t *c = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return false;
    const char name[] = "_NET_CLOSE_WINDOW";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
    if (!atom)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom->atom;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // the request comes from a task bar or pager
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // A round trip: the request has reached the server when the answer comes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return !xcb_connection_has_error(c);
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
