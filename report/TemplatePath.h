#pragma once

#include <QString>

namespace lumaro::report {

// The template named by the command line, inside the folder "report" of the program
// folder: a name that is absolute or climbs out with ".." is refused (ReportError 75) and
// nothing is opened.
QString templatePathIn(const QString &programFolder, const QString &name);

}  // namespace lumaro::report
