#pragma once

#include "report/SqlLexer.h"

#include <QStringView>

#include <array>

namespace lumaro::report {

// Whether a word is one of the words, in any letter case.
template <std::size_t N>
bool isOneOf(QStringView word, const std::array<const char16_t *, N> &words)
{
    for (const char16_t *w : words)
        if (word.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Whether a word, unquoted, is a keyword the server reads as no name: PostgreSQL's reserved
// words (also those that may only name a function or type) on PostgreSQL; on SQL Server and
// on unknown servers those and SQL Server's reserved words. Case does not matter.
bool isReservedWord(QStringView word, SqlServer server);

// Whether a word may be a keyword to MySQL or MariaDB where it stands in a name: their
// reserved words (but the names of types) and those of the two lists above. Case does not
// matter.
bool isMySqlReservedWord(QStringView word);

// Whether PostgreSQL reads an operator as signs, or as an arithmetic operator followed by
// signs (+-+, *++): it splits the signs off an operator of none of the characters
// ~!@#%^&|`?.
bool isSignRun(QStringView op);

}  // namespace lumaro::report
