#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace lumaro::core {

// What other windows use of the main window: its message log, the marking of the
// stations after discovery, and itself as the parent and icon source of dialogs.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual void AppendLogLine(const QString &message) = 0;
    virtual void setStationEnabled() = 0;
    virtual QWidget *widget() = 0;
};

MainWindowLink *MainWindow();
void SetMainWindow(MainWindowLink *window);

// The main window's icon, which the other windows take as their own when they load
// (no icon before the main window exists).
QIcon MainWindowIcon();

// Writes a line to the main window's message log (nothing when there is no main window).
void AppendLogLine(const QString &message);

}  // namespace lumaro::core
