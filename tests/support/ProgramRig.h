#pragma once

#include "tests/support/MessageRecorder.h"
#include "tests/support/TempHome.h"
#include "tools/ctrlsim/testing/SimulatorProcess.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QProcess;

namespace lumaro::core {
class FrmMDI;
}

namespace lumaro::test {

// The whole program in a test: a fresh program folder, simulated buses on
// pseudo-terminals linked as dosdevices/com<n>, the port list and the station table,
// and the real main window with every window it loads, logged in as the given user.
// Window timers run at LUMARO_TIME_SCALE (0.2 unless the test sets another).
class ProgramRig {
public:
    explicit ProgramRig(const QString &timeScale = QStringLiteral("0.2"));
    ~ProgramRig();

    QString home() const { return m_home.path(); }
    MessageRecorder &messages() { return m_messages; }

    // Starts a simulated bus on COM<n> with the given device IDs; extra ctrlsim
    // arguments (e.g. {"--fault", "2:silent"}) may follow. nullptr when it did not start.
    ctrlsim::SimulatorProcess *addBus(int comNumber, const QList<int> &devices, const QStringList &extra = {});
    // Writes the port list ("COM1,9600", ...).
    void setPorts(const QStringList &entries);
    void addStation(const QString &name, const QString &port, const QString &deviceId);

    // Opens the main window as after a login and runs its load steps.
    core::FrmMDI *openMainWindow(const QString &user = QStringLiteral("administrator"));
    core::FrmMDI *mainWindow() const { return m_main; }
    // Ends the main window with every window it loaded and opens it again as the same
    // user on the same program folder and buses: the program started anew.
    core::FrmMDI *restartProgram();

    // The lock file that a program holding the device a port link leads to (now) puts
    // into the system lock folder.
    static QString lockFileOf(const QString &link);

    // Starts the real program (from $LUMARO_BIN_DIR) on this program folder, at this
    // rig's time scale, without a display; its output goes to the test's. false when
    // it did not start.
    bool startProgram(QProcess &program) const;

private:
    TempHome m_home;
    MessageRecorder m_messages;
    std::vector<std::unique_ptr<ctrlsim::SimulatorProcess>> m_buses;
    core::FrmMDI *m_main = nullptr;
    QByteArray m_previousScale;
};

}  // namespace lumaro::test
