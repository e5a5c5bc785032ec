#include "report/PgSlotWalk.h"

#include "report/PgTree.h"

#include <QJsonArray>

#include <array>

namespace lumaro::report {
namespace {

// Statements that name their table after INTO or TABLE: MERGE INTO, CREATE TABLE (also
// AS), ALTER TABLE, LOCK TABLE, TRUNCATE TABLE.
constexpr std::array tableStatements = {u"MergeStmt", u"CreateStmt", u"CreateTableAsStmt", u"AlterTableStmt",
                                        u"LockStmt", u"TruncateStmt"};

template <std::size_t N>
bool isOneOf(const QString &type, const std::array<const char16_t *, N> &types)
{
    for (const char16_t *t : types)
        if (type == QStringView(t))
            return true;
    return false;
}

// Operators of arithmetic and text joining: an item built with them is still the item.
constexpr std::array arithmetic = {u"+", u"-", u"*", u"/", u"%", u"^", u"||"};

bool isArithmetic(const QJsonObject &aExpr)
{
    return isOneOf(pgOperatorOf(aExpr), arithmetic);
}

}  // namespace

PgSlotWalk::PgSlotWalk(const QJsonObject &tree, const QSet<QString> &names) : m_names(names)
{
    walk(tree, true, Where::Other);
}

NameSlot PgSlotWalk::slotOf(const QString &name) const
{
    const QList<NameSlot> seen = m_sightings.value(name);
    if (seen.isEmpty())
        return NameSlot::None;
    for (const NameSlot s : seen)
        if (s != seen.first())
            return NameSlot::None;
    return seen.first();
}

void PgSlotWalk::sight(const QString &name, NameSlot slot)
{
    m_sightings[name].append(slot);
}

void PgSlotWalk::walk(const QJsonValue &v, bool outer, Where where)
{
    if (v.isString()) {
        if (m_names.contains(v.toString()))
            sight(v.toString(), NameSlot::None);
    } else if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            walk(e, outer, where);
    } else if (v.isObject()) {
        const auto [type, fields] = pgNodeOf(v);
        if (!type.isEmpty()) {
            node(type, fields, outer, where);
            return;
        }
        const QJsonObject o = v.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            walk(it.value(), outer, Where::Other);
    }
}

void PgSlotWalk::node(const QString &type, const QJsonObject &n, bool outer, Where where)
{
    const auto fields = [&](std::initializer_list<const char *> itemFields) {
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            bool isItem = false;
            for (const char *f : itemFields)
                isItem = isItem || it.key() == QLatin1String(f);
            walk(it.value(), outer, isItem ? where : Where::Other);
        }
    };
    if (type == u"SubLink") {
        // A subquery standing in an expression: its lists are compared or tested.
        for (const QJsonValue &f : n)
            walk(f, false, Where::Other);
    } else if (type == u"SelectStmt") {
        selectStmt(n, outer);
    } else if (isOneOf(type, tableStatements)) {
        // The table a statement of INTO or TABLE makes, changes, locks or empties.
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            if (it.key() == u"relation" || it.key() == u"relations")
                tableTargets(it.value());
            else if (it.key() == u"into")
                tableTargets(it.value().toObject().value("rel"));
            else
                walk(it.value(), outer, Where::Other);
        }
    } else if (type == u"InsertStmt" || type == u"UpdateStmt" || type == u"DeleteStmt") {
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            // The table written is a RangeVar held in place, without a node around it.
            if (it.key() == u"relation")
                rangeVar(it.value().toObject());
            else if (it.key() == u"fromClause" || it.key() == u"usingClause")
                fromItem(it.value(), outer);
            else
                walk(it.value(), outer, Where::Other);
        }
    } else if (where == Where::Item && type == u"ColumnRef") {
        const QString name = columnName(QJsonObject{{type, n}});
        if (!name.isEmpty())
            sight(name, NameSlot::Name);
        else
            fields({});
    } else if (where == Where::Item && type == u"A_Expr") {
        fields(isArithmetic(n) ? std::initializer_list<const char *>{"lexpr", "rexpr"}
                               : std::initializer_list<const char *>{});
    } else if (where == Where::Item && type == u"FuncCall") {
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            if (it.key() == u"args") {
                walk(it.value(), outer, Where::Item);
            } else if (it.key() == u"over") {
                const QJsonObject window = it.value().toObject();
                for (auto w = window.constBegin(); w != window.constEnd(); ++w) {
                    if (w.key() == u"partitionClause")
                        directItems(w.value(), outer, NameSlot::Name);
                    else if (w.key() == u"orderClause")
                        sortItems(w.value(), outer, NameSlot::Sort);
                    else
                        walk(w.value(), outer, Where::Other);
                }
            } else {
                // The name, an aggregate's ORDER BY and FILTER.
                walk(it.value(), outer, Where::Other);
            }
        }
    } else if (where == Where::Item && type == u"TypeCast") {
        fields({"arg"});
    } else if (where == Where::Item && (type == u"CoalesceExpr" || type == u"MinMaxExpr" || type == u"RowExpr")) {
        fields({"args"});
    } else if (where == Where::Item && type == u"CaseExpr") {
        fields({"args", "defresult"});
    } else if (where == Where::Item && type == u"CaseWhen") {
        fields({"result"});
    } else {
        fields({});
    }
}

void PgSlotWalk::selectStmt(const QJsonObject &n, bool outer)
{
    for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
        const QString &key = it.key();
        if (key == u"targetList") {
            for (const QJsonValue &target : it.value().toArray())
                item(pgNodeOf(target).second, outer);
        } else if (key == u"sortClause") {
            sortItems(it.value(), outer, NameSlot::Sort);
        } else if (key == u"groupClause" || key == u"distinctClause") {
            directItems(it.value(), outer, NameSlot::Name);
        } else if (key == u"fromClause") {
            fromItem(it.value(), outer);
        } else if (key == u"intoClause") {
            // SELECT ... INTO makes the table it names.
            tableTargets(it.value().toObject().value("rel"));
        } else if (key == u"larg" || key == u"rarg") {
            // Set-operation members are held in place, without a node around them.
            selectStmt(it.value().toObject(), outer);
        } else {
            // Set-operation members and CTE bodies keep the level; conditions, VALUES,
            // LIMIT, OFFSET and WINDOW hold values.
            walk(it.value(), outer, Where::Other);
        }
    }
}

void PgSlotWalk::item(const QJsonObject &resTarget, bool outer)
{
    for (auto it = resTarget.constBegin(); it != resTarget.constEnd(); ++it)
        walk(it.value(), outer, it.key() == u"val" && outer ? Where::Item : Where::Other);
}

void PgSlotWalk::fromItem(const QJsonValue &v, bool outer)
{
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            fromItem(e, outer);
        return;
    }
    const auto [type, n] = pgNodeOf(v);
    if (type == u"RangeVar") {
        rangeVar(n);
    } else if (type == u"JoinExpr" || type == u"RangeTableSample") {
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            if (it.key() == u"larg" || it.key() == u"rarg" || it.key() == u"relation")
                fromItem(it.value(), outer);
            else
                walk(it.value(), outer, Where::Other);
        }
    } else {
        // A derived table keeps the level; a table function's arguments are values.
        walk(v, outer, Where::Other);
    }
}

void PgSlotWalk::tableTargets(const QJsonValue &v)
{
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            tableTargets(e);
        return;
    }
    // A RangeVar with its type around it, or held in place without it.
    const auto [type, n] = pgNodeOf(v);
    if (type == u"RangeVar")
        rangeVar(n);
    else if (type.isEmpty() && v.toObject().contains("relname"))
        rangeVar(v.toObject());
    else
        walk(v, false, Where::Other);
}

void PgSlotWalk::rangeVar(const QJsonObject &n)
{
    for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
        const bool part = it.key() == u"catalogname" || it.key() == u"schemaname" || it.key() == u"relname";
        if (part && m_names.contains(it.value().toString()))
            sight(it.value().toString(), NameSlot::Table);
        else
            walk(it.value(), false, Where::Other);
    }
}

void PgSlotWalk::directItems(const QJsonValue &list, bool outer, NameSlot slot)
{
    for (const QJsonValue &e : list.toArray()) {
        const QString name = outer ? columnName(e) : QString();
        if (!name.isEmpty())
            sight(name, slot);
        else
            walk(e, outer, outer ? Where::Item : Where::Other);
    }
}

void PgSlotWalk::sortItems(const QJsonValue &list, bool outer, NameSlot slot)
{
    for (const QJsonValue &e : list.toArray()) {
        const QJsonObject sortBy = pgNodeOf(e).second;
        for (auto it = sortBy.constBegin(); it != sortBy.constEnd(); ++it) {
            const bool item = it.key() == u"node" && outer;
            const QString name = item ? columnName(it.value()) : QString();
            if (!name.isEmpty())
                sight(name, slot);
            else
                walk(it.value(), outer, item ? Where::Item : Where::Other);
        }
    }
}

QString PgSlotWalk::columnName(const QJsonValue &v) const
{
    const auto [type, n] = pgNodeOf(v);
    if (type != u"ColumnRef")
        return {};
    QString ours;
    for (const QJsonValue &field : n.value("fields").toArray()) {
        const QString name = field.toObject().value("String").toObject().value("sval").toString();
        if (m_names.contains(name)) {
            if (!ours.isEmpty())
                return {};
            ours = name;
        }
    }
    return ours;
}

}  // namespace lumaro::report
