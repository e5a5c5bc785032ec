#pragma once

#include "report/SqlTemplate.h"

#include <QList>
#include <QSet>
#include <QStringView>

namespace lumaro::report {

// The bare placeholders ("{1}", "{2}" in code) of a statement that stand where a value is
// compared or computed with: next to an operator ("id = {1}", "{1} <> x", "1 + {1}"), a
// comparison word (LIKE, ILIKE, SIMILAR, BETWEEN, IN, IS, ANY, ALL, SOME) or a condition
// word (WHERE, ON, HAVING, WHEN, AND, OR, NOT), or inside parentheses that do ("in ({1})",
// "= any({1})", "coalesce({1}, 0) = x"). A name there would compare a column with itself.
// Returns their offsets in the statement.
QSet<qsizetype> comparedPlaceholders(QStringView sql, const QList<SqlPiece> &pieces);

}  // namespace lumaro::report
