#pragma once

#include <QString>

namespace lumaro::report {

// The template named by the command line, inside the folder "report" of the program
// folder: a name that is absolute or climbs out with ".." is refused (ReportError 75) and
// nothing is opened. A template that lies where the user could not write it under the
// shared-folder rule (another user's in a shared folder, see ObeyedFile.h) is refused too
// (ReportError 75, naming the file and whose it is).
QString templatePathIn(const QString &programFolder, const QString &name);

}  // namespace lumaro::report
