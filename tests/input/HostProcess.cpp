#include "HostProcess.h"

#include "XSession.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>

namespace lumaro::test {

HostProcess::HostProcess(const XSession &x, const QString &program, const QProcessEnvironment &extra)
{
    QProcessEnvironment env = x.environment();
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    m_process.setProcessEnvironment(env);
    m_process.setProgram(program);
    m_process.start();
    m_process.waitForStarted(10'000);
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

QJsonObject HostProcess::state()
{
    command("state");
    const QDeadlineTimer deadline(10'000);
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

QJsonObject HostProcess::waitFor(const std::function<bool(const QJsonObject &)> &condition)
{
    const QDeadlineTimer deadline(30'000);
    QJsonObject s = state();
    while (!condition(s) && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QThread::msleep(100);
        s = state();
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
