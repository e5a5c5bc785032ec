#include "HostProcess.h"

#include "XSession.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>
#include <cstdio>

namespace lumaro::test {

HostProcess::HostProcess(const XSession &x, const QString &program, const QProcessEnvironment &extra)
{
    QProcessEnvironment env = x.environment();
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    m_process.setProcessEnvironment(env);
    m_process.setProgram(program);
    m_process.start();
    m_process.waitForStarted(-1);
}

HostProcess::~HostProcess()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

void HostProcess::command(const QByteArray &line)
{
    m_process.write(line + '\n');
}

// Neither waits against a clock of its own: a loaded machine may take long over an event,
// and only the test's own timeout (CTest's) ends a wait for one that never comes.
QJsonObject HostProcess::state()
{
    command("state");
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

QJsonObject HostProcess::waitFor(const std::function<bool(const QJsonObject &)> &condition)
{
    QElapsedTimer waiting;
    waiting.start();
    qint64 told = 0;
    QJsonObject s = state();
    while (!condition(s) && m_process.state() == QProcess::Running) {
        QThread::msleep(100);
        s = state();
        // What the host shows while it keeps a test waiting, should that test time out.
        if (waiting.elapsed() - told >= 30'000) {
            told = waiting.elapsed();
            std::fprintf(stderr, "still waiting for the host after %llds: %s\n", told / 1000,
                         qPrintable(describe(s)));
        }
    }
    return s;
}

QString HostProcess::errors()
{
    return QStringLiteral("host state %1, exit %2: ").arg(m_process.state()).arg(m_process.exitCode())
           + QString::fromLocal8Bit(m_process.readAllStandardError());
}

QString describe(const QJsonObject &state)
{
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

}  // namespace lumaro::test
