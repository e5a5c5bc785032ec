#include "app/core/EndSignals.h"
#include "app/core/ProgramWindows.h"
#include "app/core/Startup.h"
#include "platform/base/MessageBox.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumaro"));
    QApplication::setQuitOnLastWindowClosed(false);
    lumaro::platform::installQtChineseTexts();
    // Told to stop by the system (shutdown, logout, a service manager, Ctrl+C), the
    // program ends as "退出" ends it, without the question: leaving the event loop
    // lets go of every serial device and its lock file.
    lumaro::core::EndSignals endSignals([](int) { QApplication::exit(0); });
    lumaro::core::SetMainWindowOpener(lumaro::core::ShowProgramMainWindow);
    if (!lumaro::core::Main())
        return 0;
    return QApplication::exec();
}
