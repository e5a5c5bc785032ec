/*
 * Keeps one process-wide pointer to the main window behind MainWindowLink. SetMainWindow sets or
 * clears it, and the helpers do nothing while it is null.
 */
#include "app/core/MainWindowLink.h"

#include <QWidget>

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

QIcon MainWindowIcon()
{
    return g_mainWindow && g_mainWindow->widget() ? g_mainWindow->widget()->windowIcon() : QIcon();
}

void AppendLogLine(const QString &message)
{
    if (g_mainWindow)
        g_mainWindow->AppendLogLine(message);
}

}  // namespace lumaro::core
