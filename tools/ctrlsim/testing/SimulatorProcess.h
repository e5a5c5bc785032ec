#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumaro::ctrlsim {

// Runs one ctrlsim bus for a test: starts the simulator, waits for its "ready" line,
// sends command lines and returns their answers, and stops it with SIGTERM when the
// object goes (the simulator then removes its link). While it waits it keeps the
// calling thread's event loop turning, so the program under test goes on running.
//
//     SimulatorProcess sim(SimulatorProcess::busArguments(dir.filePath("com1"), {1, 2}));
//     ASSERT_TRUE(sim.start());
//     EXPECT_EQ(sim.command("fault 2:silent"), "ok");
class SimulatorProcess {
public:
    explicit SimulatorProcess(QStringList arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // "--link LINK --device 1,2 ...extra".
    static QStringList busArguments(const QString &link, const QList<int> &devices,
                                    const QStringList &extra = {});
    // The ctrlsim next to the binaries under test ($LUMARO_BIN_DIR), else the one this
    // helper was built with.
    static QString programPath();

    // True once the simulator has printed "ready"; false when it failed to start or
    // exited, or the time ran out.
    bool start(int timeoutMs = 10000);
    // The answer line ("ok ..." or "error ..."), empty when none came in time.
    QString command(const QString &line, int timeoutMs = 5000);
    // SIGTERM and wait; true when the simulator exited normally with status 0.
    bool stop(int timeoutMs = 5000);

    bool isRunning() const;
    qint64 processId() const;
    // The exit status once the simulator has ended (-1 before, or after a crash).
    int exitCode() const;
    // The link path from the "ready" line.
    QString linkPath() const { return m_link; }

private:
    QString nextLine(int timeoutMs);

    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_buffer;
    QString m_link;
};

}  // namespace lumaro::ctrlsim
