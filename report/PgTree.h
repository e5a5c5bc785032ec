#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <utility>

namespace lumaro::report {

// The type and fields of a node of a PostgreSQL parse tree in JSON ({"Type": {...}}), or an
// empty type for a plain object.
std::pair<QString, QJsonObject> pgNodeOf(const QJsonValue &v);

// The operator of an A_Expr that applies one plain operator ("+", "||"), else empty.
QString pgOperatorOf(const QJsonObject &aExpr);

}  // namespace lumaro::report
