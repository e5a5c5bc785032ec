/*
 * Reads the JSON form of a PostgreSQL parse tree, where a node is an object with one capitalised
 * key that wraps its fields, and where an operator's name is a list of String nodes.
 */
#include "report/PgTree.h"

#include <QJsonArray>

namespace lumaro::report {

std::pair<QString, QJsonObject> pgNodeOf(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    if (o.size() == 1) {
        const QString key = o.constBegin().key();
        if (!key.isEmpty() && key.at(0).isUpper() && o.constBegin().value().isObject())
            return {key, o.constBegin().value().toObject()};
    }
    return {};
}

QString pgOperatorOf(const QJsonObject &aExpr)
{
    if (aExpr.value("kind").toString() != u"AEXPR_OP")
        return {};
    const QJsonArray name = aExpr.value("name").toArray();
    // A name with more than one part gives empty.
    return name.size() == 1 ? name.at(0).toObject().value("String").toObject().value("sval").toString() : QString();
}

}  // namespace lumaro::report
