#pragma once

#include <QString>

namespace lumaro::platform {

// The folder that holds the program's settings file and database: the folder of the
// executable, unless LUMARO_HOME names another one.
QString programFolder();

// A bare file name placed in the program folder.
QString programFile(const QString &fileName);

}  // namespace lumaro::platform
