#pragma once

#include <QString>

namespace lumaro::core {

// Program-wide state shared by the windows; the program runs on one thread.
inline QString IniPath;       // full path of the settings file, set once at start-up
inline QString CurrentUser;   // "administrator" or "guest"; empty before the first login
inline QString LoggedInFlag;  // "" until the main window has loaded, then "1"

inline const QString kAdministrator = QStringLiteral("administrator");
inline const QString kGuest = QStringLiteral("guest");

}  // namespace lumaro::core
