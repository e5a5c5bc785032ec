#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <functional>

namespace lumaro::test {

class XSession;

// A host program of a test on the session's display, driven through its standard
// input one command a line; it answers the line "state" with one JSON line.
class HostProcess {
public:
    // extra: variables set for the host on top of the session's environment.
    HostProcess(const XSession &x, const QString &program, const QProcessEnvironment &extra = {});
    ~HostProcess();
    HostProcess(const HostProcess &) = delete;
    HostProcess &operator=(const HostProcess &) = delete;

    void command(const QByteArray &line);
    QJsonObject state();
    // Asks until the state satisfies the condition or the host has ended; the last state
    // either way.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &condition);
    // How the host stands and what it wrote to standard error, for a failure message.
    QString errors();

private:
    QProcess m_process;
};

// The state as one line of text, for a failure message.
QString describe(const QJsonObject &state);

}  // namespace lumaro::test
