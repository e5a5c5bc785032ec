#pragma once

namespace lumaro::core {

class FrmMDI;

// Registers how each window of the program is created on first touch: the four child
// windows inside the main window's client area, the dialogs over the main window.
void RegisterProgramWindows(FrmMDI *mainWindow);

// Creates the main window on the first successful login, shows it maximized and runs
// its load steps; later logins leave it as it is.
void ShowProgramMainWindow();

}  // namespace lumaro::core
