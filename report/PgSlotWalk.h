#pragma once

#include "report/SqlTemplate.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

namespace lumaro::report {

// Walks a PostgreSQL parse tree (as pg_query_parse gives it, in JSON) for where the given
// identifiers stand, each written into the statement once in place of a placeholder:
// - a table target (a RangeVar of FROM, JOIN, UPDATE, INSERT INTO, DELETE FROM, TABLE, and
//   of the statements that name their table after INTO or TABLE: SELECT INTO, MERGE INTO,
//   CREATE, ALTER, LOCK and TRUNCATE TABLE), anywhere: Table;
// - a column reference (also qualified) as a SELECT-list item, a GROUP BY or DISTINCT ON
//   item, or a window's PARTITION BY item in that list: Name; an ORDER BY item of the query
//   or of such a window: Sort; inside arithmetic, function arguments, casts, COALESCE,
//   GREATEST, LEAST, a row constructor or a CASE result arm in any of these: Name; only in a
//   query that is no subquery standing in an expression (a SubLink): the statement, a
//   set-operation member, a CTE body, a derived table in FROM, the query of an INSERT;
// - anywhere else, or standing in more than one place: None.
class PgSlotWalk {
public:
    PgSlotWalk(const QJsonObject &tree, const QSet<QString> &names);

    NameSlot slotOf(const QString &name) const;

private:
    // What a bare column reference met here would be.
    enum class Where { Other, Item };

    void walk(const QJsonValue &v, bool outer, Where where);
    void node(const QString &type, const QJsonObject &n, bool outer, Where where);
    void selectStmt(const QJsonObject &n, bool outer);
    void fromItem(const QJsonValue &v, bool outer);
    void tableTargets(const QJsonValue &v);
    void rangeVar(const QJsonObject &n);
    void item(const QJsonObject &n, bool outer);
    void directItems(const QJsonValue &list, bool outer, NameSlot slot);
    void sortItems(const QJsonValue &list, bool outer, NameSlot slot);
    // The identifier of ours that a column reference holds, if any.
    QString columnName(const QJsonValue &v) const;
    void sight(const QString &name, NameSlot slot);

    QSet<QString> m_names;
    QHash<QString, QList<NameSlot>> m_sightings;
};

}  // namespace lumaro::report
