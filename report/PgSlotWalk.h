#pragma once

#include "report/SqlValues.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

namespace lumaro::report {

// A node of a PostgreSQL parse tree that says where it starts (in UTF-8 bytes), and the slot
// in which the walk met it as a name (None where it met it elsewhere, or as no name).
struct PgNode {
    QString type;
    QJsonObject fields;
    qint64 location = -1;
    NameSlot slot = NameSlot::None;
};

// Walks a PostgreSQL parse tree (as pg_query_parse gives it, in JSON) once, by one rule for
// what each place asks for, and tells for each marker identifier (an identifier written into
// the statement in place of a placeholder, alone or glued to other name characters) and for
// each node met where it stands. A name is one wherever the statement asks for a name,
// unless it lies in a condition or is compared:
// - a table target (a RangeVar of FROM, JOIN, UPDATE, INSERT INTO, DELETE FROM, TABLE, FOR
//   UPDATE OF, and of the statements that name their table after INTO or TABLE: SELECT INTO,
//   MERGE INTO, CREATE, ALTER, LOCK, TRUNCATE and DROP TABLE), anywhere: Table;
// - a column reference (also qualified) as a SELECT-list item, inside arithmetic, function
//   arguments, casts, COALESCE, GREATEST, LEAST, a row constructor, a CASE result arm or a
//   scalar subquery there; a GROUP BY (ROLLUP, CUBE, GROUPING SETS) or DISTINCT ON item; a
//   window's PARTITION BY item (named windows too); a column of INSERT's list: Name;
// - an ORDER BY item of the query, of a window or of an aggregate (WITHIN GROUP too) in the
//   SELECT list: Sort;
// - an alias of a SELECT-list item or of a table, a table alias's columns, a collation,
//   EXTRACT's field, a column defined (CREATE TABLE, ALTER TABLE's ADD, DROP and ALTER COLUMN,
//   a function's column list), SET's target: Single;
// - the type of a cast in a SELECT-list item or a sort item, of a column defined, of the cast
//   that ALTER COLUMN ... TYPE ... USING converts the column with: Type;
// only in a query that is no subquery standing in a condition or comparison (a SubLink other
// than a scalar one in a SELECT-list item): the statement, a set-operation member, a CTE
// body, a derived table in FROM, the query of an INSERT;
// - anywhere else, or standing in more than one place: None.
class PgSlotWalk {
public:
    PgSlotWalk(const QJsonObject &tree, const QSet<QString> &markers);

    NameSlot slotOf(const QString &marker) const;

    // Every node met that says where it starts, in the order met.
    const QList<PgNode> &nodes() const { return m_nodes; }

private:
    // What a bare column reference met here would be.
    enum class Where { Other, Item };

    void walk(const QJsonValue &v, bool outer, Where where);
    void node(const QString &type, const QJsonObject &n, bool outer, Where where);
    void funcCall(const QJsonObject &n, bool outer);
    void selectStmt(const QJsonObject &n, bool outer);
    void fromItem(const QJsonValue &v, bool outer);
    void tableTargets(const QJsonValue &v);
    void rangeVar(const QJsonObject &n, qsizetype index);
    void alias(const QJsonValue &v);
    void columnDefs(const QJsonValue &list, bool outer);
    // alterType: ALTER COLUMN ... TYPE, whose USING expression is held in the definition.
    void columnDef(const QJsonObject &def, bool outer, bool alterType = false);
    // The USING expression of ALTER COLUMN ... TYPE: a cast's type there is a type.
    void usingCast(const QJsonValue &v, bool outer);
    void typeName(const QJsonObject &t, bool outer);
    // SET's targets: UPDATE's, MERGE's, ON CONFLICT DO UPDATE's.
    void setTargets(const QJsonValue &list, bool outer);
    void item(const QJsonObject &n, bool outer);
    void windowDef(const QJsonObject &n, bool outer);
    void directItems(const QJsonValue &list, bool outer, NameSlot slot);
    void sortItems(const QJsonValue &list, bool outer, NameSlot slot);
    // A column reference met as a name of the slot: true when v is one.
    bool columnRef(const QJsonValue &v, NameSlot slot);
    void names(const QJsonValue &strings, NameSlot slot);
    // Records a node met; its index in m_nodes, or -1 for a node without a location.
    qsizetype met(const QString &type, const QJsonObject &n);
    void sight(const QString &identifier, NameSlot slot);

    QSet<QString> m_markers;
    QHash<QString, QList<NameSlot>> m_sightings;
    QList<PgNode> m_nodes;
};

}  // namespace lumaro::report
