#pragma once

#include <QString>
#include <functional>

namespace lumaro::core {

// Makes sure the station database can be used: a missing file is created with its
// empty station table; a file that exists but cannot be used is reported to the
// operator once, and start-up goes on (station operations then fail on their own).
// A file that another program holds locked is checked again every kStationLockRetryMs
// from the event loop until the lock has ended, and reported only if it is unusable then.
void CheckDatabase();
// Whether the check of a locked file is still waiting for the lock to end.
bool DatabaseCheckPending();

// The settings file's full path in the program folder.
QString SettingsFilePath();

// The main window registers how it is shown; a successful login calls it.
void SetMainWindowOpener(std::function<void()> opener);
void ShowMainWindow();

// The program's entry procedure: checks the database, fixes the settings path and
// opens the login window. Returns false when nothing was opened (the program then ends).
bool Main();

}  // namespace lumaro::core
