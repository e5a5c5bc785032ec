#pragma once

#include <QString>
#include <QVariantList>

namespace lumaro::report {

// A statement of the template with its placeholders taken out.
struct BoundStatement {
    QString sql;          // with "?" where a value is bound
    QVariantList params;  // in the order of the "?"
};

// Puts the command line's values into a statement written with "{1}" and "{2}" so that
// they can never change what the statement does: a literal that is exactly '{1}' and a
// bare {1} become bound parameters (a bare value that is a number is bound as a number),
// and {1} inside a longer literal ('A{1}%') is written into it with its single quotes
// doubled. A value is never searched for placeholders itself.
BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2);

}  // namespace lumaro::report
