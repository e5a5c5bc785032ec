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
    lumaro::core::SetMainWindowOpener(lumaro::core::ShowProgramMainWindow);
    if (!lumaro::core::Main())
        return 0;
    return QApplication::exec();
}
