#include "app/core/MainWindowLink.h"

namespace lumaro::core {
namespace {
MainWindowLink *g_mainWindow = nullptr;
}

MainWindowLink *MainWindow()
{
    return g_mainWindow;
}

void SetMainWindow(MainWindowLink *window)
{
    g_mainWindow = window;
}

void AppendLogLine(const QString &message)
{
    if (g_mainWindow)
        g_mainWindow->AppendLogLine(message);
}

}  // namespace lumaro::core
