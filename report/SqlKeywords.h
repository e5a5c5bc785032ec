#pragma once

#include "report/SqlLexer.h"

#include <QStringView>

namespace lumaro::report {

// Whether a word, unquoted, is a keyword the server reads as no name: PostgreSQL's reserved
// words (also those that may only name a function or type) on PostgreSQL; on SQL Server and
// on unknown servers those and SQL Server's reserved words. Case does not matter.
bool isReservedWord(QStringView word, SqlServer server);

}  // namespace lumaro::report
