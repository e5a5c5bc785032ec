#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace lumaro::test {

// An X server of its own (Xvfb, on the first free display) with a window manager
// (openbox), for behaviour that needs real window activation and focus. Both end with
// the session, and with the test process if it dies.
class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Whether the X server can be run at all on this machine.
    static bool serverInstalled();

    bool ready() const { return m_ready; }
    // What went wrong while starting, for the failure message.
    QString problem() const { return m_problem; }
    // The environment for a program shown on this display through the xcb platform.
    QProcessEnvironment environment() const;
    // Runs xdotool with the arguments on this display; true when it succeeded.
    bool xdotool(const QStringList &args) const;

    // Runs this test program again on this display, with the cases the filter selects,
    // for a table of cases that needs real window activation and focus.
    struct CaseRun {
        bool passed = false;  // ended normally with all `cases` cases passed
        QString output;       // the program's whole output, for the failure message
    };
    CaseRun runTestCases(const QString &filter, int cases = 1) const;

private:
    void startServer();
    void startWindowManager();
    static void stop(QProcess &process);

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_problem;
    bool m_ready = false;
};

}  // namespace lumaro::test
