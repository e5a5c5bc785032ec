/*
 * Wraps a QProcess running ctrlsim for tests. start launches it and reads standard output until
 * the "ready PATH" line, keeping the path; command writes one line to the simulator's stdin and
 * takes the next output line as its answer. Output is kept in a byte buffer across calls, so lines
 * that arrive together are returned one at a time, in order. stop, which the destructor also
 * calls, sends SIGTERM and kills the process if it has not exited in time.
 */
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>

namespace lumaro::ctrlsim {

SimulatorProcess::SimulatorProcess(QStringList arguments) : m_arguments(std::move(arguments))
{
    // Standard error goes straight to the test's own stderr, so only stdout lines reach nextLine.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies must not leave a simulator behind.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

QStringList SimulatorProcess::busArguments(const QString &link, const QList<int> &devices,
                                           const QStringList &extra)
{
    QStringList ids;
    for (int id : devices)
        ids << QString::number(id);
    QStringList arguments{"--link", link};
    if (!ids.isEmpty())
        arguments << "--device" << ids.join(',');
    return arguments + extra;
}

QString SimulatorProcess::programPath()
{
    // An empty or unset LUMARO_BIN_DIR, or one without an executable ctrlsim in it, falls back to
    // the path fixed at build time.
    const QString binDir = qEnvironmentVariable("LUMARO_BIN_DIR");
    if (!binDir.isEmpty()) {
        const QString candidate = QDir(binDir).filePath("ctrlsim");
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return QStringLiteral(LUMARO_CTRLSIM_PATH);
}

bool SimulatorProcess::start(int timeoutMs)
{
    m_process.start(programPath(), m_arguments);
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    const QString line = nextLine(timeoutMs);
    if (!line.startsWith("ready "))
        return false;
    // mid(6) drops the six characters of "ready ".
    m_link = line.mid(6);
    return true;
}

QString SimulatorProcess::command(const QString &line, int timeoutMs)
{
    if (!isRunning())
        return {};
    m_process.write(line.toUtf8() + '\n');
    return nextLine(timeoutMs);
}

bool SimulatorProcess::stop(int timeoutMs)
{
    // A simulator that has already ended is judged by how it exited: a crash or a nonzero status
    // gives false.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    m_process.terminate();
    if (!m_process.waitForFinished(timeoutMs)) {
        // After a kill the result is false, even if the process then ends.
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
        return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool SimulatorProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

int SimulatorProcess::exitCode() const
{
    // -1 covers a process that is still running and one that ended abnormally.
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

qint64 SimulatorProcess::processId() const
{
    return m_process.processId();
}

QString SimulatorProcess::nextLine(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        m_buffer += m_process.readAllStandardOutput();
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            return line;
        }
        // Returns an empty string on timeout or once the process has left the Running state; a
        // partial line stays buffered for the next call.
        if (clock.elapsed() >= timeoutMs || m_process.state() != QProcess::Running)
            return {};
        // Turning the event loop keeps the program under test running while this waits; without an
        // application object, only the 5 ms wait runs.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_process.waitForReadyRead(5);
    }
}

}  // namespace lumaro::ctrlsim
