/*
 * Walks a PostgreSQL parse tree, in the JSON form libpg_query gives, once from its root in the
 * constructor. It records each node that carries a location, with the slot it was met in. For each
 * marker identifier it also records the slots of every name that holds it, and slotOf reduces
 * these to one. walk and node dispatch by node type to helpers for select lists, FROM items, table
 * targets, column definitions, types, and sort or group items. Each call passes down whether the
 * walk is still at the statement's outer query level and whether a value stands as a list item.
 */
#include "report/PgSlotWalk.h"

#include "report/PgTree.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

namespace lumaro::report {
namespace {

// Statements that name their table after INTO or TABLE: MERGE INTO, CREATE TABLE (also
// AS), ALTER TABLE, LOCK TABLE, TRUNCATE TABLE.
constexpr std::array tableStatements = {u"MergeStmt", u"CreateStmt", u"CreateTableAsStmt", u"AlterTableStmt",
                                        u"LockStmt", u"TruncateStmt"};

// Whether the type is one of the array's names, compared as UTF-16 text.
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

// The text of a String node ({"String": {"sval": ...}}); it is empty for any other node, such as a
// star or a subscript among a name's parts.
QString stringOf(const QJsonValue &v)
{
    return v.toObject().value("String").toObject().value("sval").toString();
}

// The type a node held in place without its type around it has: the table of UPDATE,
// INSERT or DELETE, a cast's type.
QString plainType(const QJsonObject &o)
{
    // A node with no type around it has only its fields to tell what it is. relname marks a table,
    // and names together with typemod mark a type name; anything else gets an empty type.
    if (o.contains("relname"))
        return QStringLiteral("RangeVar");
    if (o.contains("names") && o.contains("typemod"))
        return QStringLiteral("TypeName");
    return {};
}

}  // namespace

// The whole walk runs here with the root at the outer level, so slotOf and the recorded nodes are
// only read afterwards.
PgSlotWalk::PgSlotWalk(const QJsonObject &tree, const QSet<QString> &markers) : m_markers(markers)
{
    walk(tree, true, Where::Other);
}

NameSlot PgSlotWalk::slotOf(const QString &marker) const
{
    // The slot counts only when every sighting of the marker agrees: one sighting as Name and one
    // as None give None.
    const QList<NameSlot> seen = m_sightings.value(marker);
    if (seen.isEmpty())
        return NameSlot::None;
    for (const NameSlot s : seen)
        if (s != seen.first())
            return NameSlot::None;
    return seen.first();
}

void PgSlotWalk::sight(const QString &identifier, NameSlot slot)
{
    // Matching is by containment, so a marker glued between name characters (t_{1}) is still
    // found. Because each marker ends in "_", the marker of number 1 is never found inside that of
    // number 11.
    QList<QString> found;
    for (const QString &m : m_markers)
        if (identifier.contains(m))
            found.append(m);
    // Several placeholders in one name (log_{1}_{2}) stand where the name stands.
    for (const QString &m : found)
        m_sightings[m].append(slot);
}

qsizetype PgSlotWalk::met(const QString &type, const QJsonObject &n)
{
    // A node without a location cannot be tied to a place in the text and is not recorded. Callers
    // then get -1 and must check for it before setting a slot.
    const qint64 location = n.value("location").toInteger(-1);
    if (location < 0)
        return -1;
    m_nodes.append({type, n, location, NameSlot::None});
    return m_nodes.size() - 1;
}

// The fallback for any value. A text is sighted with no slot, and an array keeps the caller's
// level and item position. An object goes to node by its type; if it has no type, it is recorded
// and its fields are walked as no item.
void PgSlotWalk::walk(const QJsonValue &v, bool outer, Where where)
{
    if (v.isString()) {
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
        met(plainType(o), o);
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            walk(it.value(), outer, Where::Other);
    }
}

void PgSlotWalk::node(const QString &type, const QJsonObject &n, bool outer, Where where)
{
    // A column reference standing directly as an item's value is a column name of that item.
    // columnRef records the node itself, so the call returns before the met below.
    if (type == u"ColumnRef" && where == Where::Item) {
        columnRef(QJsonObject{{type, n}}, NameSlot::Name);
        return;
    }
    met(type, n);
    // Passes the caller's item position only to the fields named and Other to the rest, so
    // fields({}) passes it to none.
    const auto fields = [&](std::initializer_list<const char *> itemFields) {
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            bool isItem = false;
            for (const char *f : itemFields)
                isItem = isItem || it.key() == QLatin1String(f);
            walk(it.value(), outer, isItem ? where : Where::Other);
        }
    };
    const QString subLink = n.value("subLinkType").toString();
    // EXPR_SUBLINK is a scalar subquery and ARRAY_SUBLINK an ARRAY(subquery). Only the subselect
    // keeps the outer level, and only when the caller had it; the other fields drop it.
    if (type == u"SubLink" && where == Where::Item && (subLink == u"EXPR_SUBLINK" || subLink == u"ARRAY_SUBLINK")) {
        // A subquery that stands as a SELECT-list item's value keeps the level.
        for (auto it = n.constBegin(); it != n.constEnd(); ++it)
            walk(it.value(), it.key() == u"subselect" && outer, Where::Other);
    } else if (type == u"SubLink") {
        // A subquery standing in a condition or comparison: its lists are compared or tested.
        for (const QJsonValue &f : n)
            walk(f, false, Where::Other);
    } else if (type == u"SelectStmt") {
        selectStmt(n, outer);
    } else if (isOneOf(type, tableStatements)) {
        // The table a statement of INTO or TABLE makes, changes, locks or empties.
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            // These hold the table or tables, each a RangeVar with or without its type around it,
            // which tableTargets handles in both forms.
            if (it.key() == u"relation" || it.key() == u"relations")
                tableTargets(it.value());
            else if (it.key() == u"tableElts")
                columnDefs(it.value(), outer);  // the columns CREATE TABLE defines
            else if (it.key() == u"sourceRelation")
                fromItem(it.value(), outer);  // MERGE's source: a table or a derived one
            else if (it.key() == u"into")
                tableTargets(it.value().toObject().value("rel"));
            else
                walk(it.value(), outer, Where::Other);
        }
    } else if (type == u"DropStmt" && n.value("removeType").toString() == u"OBJECT_TABLE") {
        // Each object dropped is a list of name parts (schema, table), sighted as one dotted table
        // name.
        for (const QJsonValue &object : n.value("objects").toArray())
            names(pgNodeOf(object).second.value("items"), NameSlot::Table);
    } else if (type == u"AlterTableCmd") {
        // The column ALTER TABLE adds, drops or changes.
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            const auto [defType, def] = pgNodeOf(it.value());
            if (it.key() == u"name") {
                sight(it.value().toString(), NameSlot::Single);
            } else if (it.key() == u"def" && defType == u"ColumnDef") {
                // For ALTER COLUMN TYPE, the definition's raw_default holds the USING expression,
                // which columnDef hands to usingCast.
                columnDef(def, outer, n.value("subtype").toString() == u"AT_AlterColumnType");
            } else {
                walk(it.value(), outer, Where::Other);
            }
        }
    } else if (type == u"InsertStmt" || type == u"UpdateStmt" || type == u"DeleteStmt") {
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            // The table written is a RangeVar held in place, without a node around it.
            if (it.key() == u"relation") {
                rangeVar(it.value().toObject(), met(QStringLiteral("RangeVar"), it.value().toObject()));
            } else if (it.key() == u"fromClause" || it.key() == u"usingClause") {
                fromItem(it.value(), outer);
            } else if (it.key() == u"targetList" && type == u"UpdateStmt") {
                setTargets(it.value(), outer);
            } else if (it.key() == u"onConflictClause") {
                // ON CONFLICT DO UPDATE SET, held in place without a node around it.
                const QJsonObject onConflict = it.value().toObject();
                met(QString(), onConflict);
                for (auto c = onConflict.constBegin(); c != onConflict.constEnd(); ++c)
                    if (c.key() == u"targetList")
                        setTargets(c.value(), outer);
                    else
                        walk(c.value(), outer, Where::Other);
            } else if (it.key() == u"cols") {
                // INSERT's column list.
                for (const QJsonValue &col : it.value().toArray()) {
                    const QJsonObject target = pgNodeOf(col).second;
                    // Each column INSERT names is a ResTarget recorded as a Name item. Unlike a
                    // SET target, its name and each dotted field are sighted apart, each as a
                    // Name.
                    const qsizetype at = met(QStringLiteral("ResTarget"), target);
                    if (at >= 0)
                        m_nodes[at].slot = NameSlot::Name;
                    // The column, and the fields of it that a dot names (t (c.f)).
                    sight(target.value("name").toString(), NameSlot::Name);
                    for (const QJsonValue &part : target.value("indirection").toArray()) {
                        if (pgNodeOf(part).first == u"String")
                            sight(stringOf(part), NameSlot::Name);
                        else
                            walk(part, outer, Where::Other);
                    }
                }
            } else {
                walk(it.value(), outer, Where::Other);
            }
        }
    } else if (type == u"MergeWhenClause" && n.value("commandType").toString() == u"CMD_UPDATE") {
        // MERGE's UPDATE SET.
        for (auto it = n.constBegin(); it != n.constEnd(); ++it)
            if (it.key() == u"targetList")
                setTargets(it.value(), outer);
            else
                walk(it.value(), outer, Where::Other);
    } else if (where == Where::Item && type == u"A_Expr") {
        // Arithmetic keeps both operands as items (a + {1}); a comparison or any other operator
        // makes its operands no items.
        fields(isArithmetic(n) ? std::initializer_list<const char *>{"lexpr", "rexpr"}
                               : std::initializer_list<const char *>{});
    } else if (where == Where::Item && type == u"FuncCall") {
        funcCall(n, outer);
    } else if (where == Where::Item && type == u"TypeCast") {
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            if (it.key() == u"arg") {
                // A cast's argument keeps the item position (col::text), and its target type is
                // walked as a type name.
                walk(it.value(), outer, Where::Item);
            } else if (it.key() == u"typeName") {
                typeName(it.value().toObject(), outer);
            } else {
                walk(it.value(), outer, Where::Other);
            }
        }
    } else if (where == Where::Item && type == u"CollateClause") {
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            if (it.key() == u"arg")
                walk(it.value(), outer, Where::Item);
            else if (it.key() == u"collname")
                names(it.value(), NameSlot::Single);
            else
                walk(it.value(), outer, Where::Other);
        }
    } else if (where == Where::Item && (type == u"CoalesceExpr" || type == u"MinMaxExpr" || type == u"RowExpr")) {
        // The arguments of COALESCE, GREATEST or LEAST, or ROW are items as the value itself is.
        fields({"args"});
    } else if (where == Where::Item && type == u"CaseExpr") {
        // In a CASE, the WHEN list and ELSE are items, while the tested expression after CASE is
        // not.
        fields({"args", "defresult"});
    } else if (where == Where::Item && type == u"CaseWhen") {
        fields({"result"});
    } else {
        // Every other node, and any node outside an item, passes no item position to its fields.
        fields({});
    }
}

// Inside an item, a function's arguments are items too, so a column given to it is sighted as a
// Name.
void PgSlotWalk::funcCall(const QJsonObject &n, bool outer)
{
    const QJsonArray name = n.value("funcname").toArray();
    // EXTRACT(field FROM x) is a call written in SQL syntax whose name ends in extract, and its
    // first argument holds the field as a text constant.
    const bool extract = n.value("funcformat").toString() == u"COERCE_SQL_SYNTAX" && !name.isEmpty() &&
                         stringOf(name.last()) == u"extract";
    for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
        if (it.key() == u"args") {
            const QJsonArray args = it.value().toArray();
            for (qsizetype i = 0; i < args.size(); ++i) {
                const auto [argType, arg] = pgNodeOf(args.at(i));
                if (extract && i == 0 && argType == u"A_Const") {
                    // EXTRACT's field, which the parser keeps as a text.
                    const qsizetype at = met(argType, arg);
                    if (at >= 0)
                        m_nodes[at].slot = NameSlot::Single;
                    // The constant's text sits at sval.sval and is sighted as a Single name,
                    // matching the slot its node was given.
                    sight(arg.value("sval").toObject().value("sval").toString(), NameSlot::Single);
                } else {
                    walk(args.at(i), outer, Where::Item);
                }
            }
        } else if (it.key() == u"over") {
            // The inline window of OVER is held without its type around it.
            windowDef(it.value().toObject(), outer);
        } else if (it.key() == u"agg_order") {
            // An aggregate's ORDER BY, also WITHIN GROUP.
            sortItems(it.value(), outer, NameSlot::Sort);
        } else {
            // The name and FILTER.
            walk(it.value(), outer, Where::Other);
        }
    }
}

void PgSlotWalk::windowDef(const QJsonObject &n, bool outer)
{
    // PARTITION BY items are Name items and ORDER BY items are Sort items, as in a SELECT; the
    // frame and the window's name are walked as values.
    met(QStringLiteral("WindowDef"), n);
    for (auto w = n.constBegin(); w != n.constEnd(); ++w) {
        if (w.key() == u"partitionClause")
            directItems(w.value(), outer, NameSlot::Name);
        else if (w.key() == u"orderClause")
            sortItems(w.value(), outer, NameSlot::Sort);
        else
            walk(w.value(), outer, Where::Other);
    }
}

// Gives each clause of a SELECT its own walk. node has already recorded the statement itself, and
// set-operation members come straight here.
void PgSlotWalk::selectStmt(const QJsonObject &n, bool outer)
{
    for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
        const QString &key = it.key();
        // Each select-list entry is a ResTarget; item decides by the level whether its alias and
        // value get slots.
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
        } else if (key == u"windowClause") {
            for (const QJsonValue &window : it.value().toArray())
                windowDef(pgNodeOf(window).second, outer);
        } else if (key == u"lockingClause") {
            // FOR UPDATE OF names tables already read.
            for (const QJsonValue &locking : it.value().toArray())
                tableTargets(pgNodeOf(locking).second.value("lockedRels"));
        } else if (key == u"larg" || key == u"rarg") {
            // Set-operation members are held in place, without a node around them.
            selectStmt(it.value().toObject(), outer);
        } else {
            // CTE bodies keep the level; conditions, VALUES, LIMIT and OFFSET hold values.
            walk(it.value(), outer, Where::Other);
        }
    }
}

// At the outer level the alias after AS is a Single name and the value is an item; at a lower
// level both are walked with no slot.
void PgSlotWalk::item(const QJsonObject &resTarget, bool outer)
{
    met(QStringLiteral("ResTarget"), resTarget);
    for (auto it = resTarget.constBegin(); it != resTarget.constEnd(); ++it) {
        if (it.key() == u"name")
            sight(it.value().toString(), outer ? NameSlot::Single : NameSlot::None);
        else
            walk(it.value(), outer, it.key() == u"val" && outer ? Where::Item : Where::Other);
    }
}

// Handles FROM entries: a table, a join of two entries, a sampled table, a derived table or a
// table function. Anything else is walked as a plain value.
void PgSlotWalk::fromItem(const QJsonValue &v, bool outer)
{
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            fromItem(e, outer);
        return;
    }
    const auto [type, n] = pgNodeOf(v);
    if (type == u"RangeVar") {
        rangeVar(n, met(type, n));
    } else if (type == u"JoinExpr" || type == u"RangeTableSample" || type == u"RangeSubselect" ||
               type == u"RangeFunction") {
        met(type, n);
        for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
            if (it.key() == u"larg" || it.key() == u"rarg" || it.key() == u"relation")
                fromItem(it.value(), outer);
            else if (it.key() == u"alias")
                alias(it.value());
            else if (it.key() == u"coldeflist")
                columnDefs(it.value(), outer);  // the columns a function's rows are read as
            else if (it.key() == u"subquery")
                walk(it.value(), outer, Where::Other);  // a derived table keeps the level
            else
                walk(it.value(), outer, Where::Other);  // a table function's arguments are values
        }
    } else {
        walk(v, outer, Where::Other);
    }
}

// Handles tables that a statement writes, makes or locks; each is a table slot, and anything else
// found in their place is walked below the outer level.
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
        rangeVar(n, met(type, n));
    else if (type.isEmpty() && v.toObject().contains("relname"))
        rangeVar(v.toObject(), met(QStringLiteral("RangeVar"), v.toObject()));
    else
        walk(v, false, Where::Other);
}

void PgSlotWalk::rangeVar(const QJsonObject &n, qsizetype index)
{
    if (index >= 0)
        m_nodes[index].slot = NameSlot::Table;
    for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
        // Catalog, schema and table name are sighted apart, each as a Table name, so a placeholder
        // for the schema alone (s{1}.t) is a table slot too.
        const bool part = it.key() == u"catalogname" || it.key() == u"schemaname" || it.key() == u"relname";
        if (part)
            sight(it.value().toString(), NameSlot::Table);
        else if (it.key() == u"alias")
            alias(it.value());
        else
            walk(it.value(), false, Where::Other);
    }
}

void PgSlotWalk::alias(const QJsonValue &v)
{
    const QJsonObject a = v.toObject();
    // An alias and each of its column names are Single names; anything else it holds is walked
    // below the outer level.
    for (auto it = a.constBegin(); it != a.constEnd(); ++it)
        if (it.key() == u"aliasname")
            sight(it.value().toString(), NameSlot::Single);
        else if (it.key() == u"colnames")
            for (const QJsonValue &column : it.value().toArray())
                sight(stringOf(column), NameSlot::Single);
        else
            walk(it.value(), false, Where::Other);
}

void PgSlotWalk::columnDefs(const QJsonValue &list, bool outer)
{
    for (const QJsonValue &e : list.toArray()) {
        const auto [type, n] = pgNodeOf(e);
        // Only ColumnDef entries get column-name slots.
        if (type == u"ColumnDef")
            columnDef(n, outer);
        else
            walk(e, outer, Where::Other);  // a table's constraint, LIKE
    }
}

// The column's node and name are Single slots and its type is a Type slot. alterType says that
// raw_default is ALTER COLUMN TYPE's USING expression rather than a default.
void PgSlotWalk::columnDef(const QJsonObject &def, bool outer, bool alterType)
{
    const qsizetype at = met(QStringLiteral("ColumnDef"), def);
    if (at >= 0)
        m_nodes[at].slot = NameSlot::Single;
    for (auto d = def.constBegin(); d != def.constEnd(); ++d) {
        if (d.key() == u"colname")
            sight(d.value().toString(), NameSlot::Single);
        else if (d.key() == u"typeName")
            typeName(d.value().toObject(), outer);
        else if (d.key() == u"raw_default" && alterType)
            usingCast(d.value(), outer);
        else
            walk(d.value(), outer, Where::Other);  // its constraints, default, collation
    }
}

void PgSlotWalk::usingCast(const QJsonValue &v, bool outer)
{
    const auto [type, n] = pgNodeOf(v);
    // Only a cast at the top of USING has its type taken as a type name; any other expression is
    // walked as a value.
    if (type != u"TypeCast") {
        walk(v, outer, Where::Other);
        return;
    }
    met(type, n);
    for (auto it = n.constBegin(); it != n.constEnd(); ++it) {
        if (it.key() == u"typeName")
            typeName(it.value().toObject(), outer);
        else
            walk(it.value(), outer, Where::Other);
    }
}

void PgSlotWalk::typeName(const QJsonObject &t, bool outer)
{
    // The type's node is a Type slot, and its dotted parts (schema.type) form one Type name;
    // modifiers such as a varchar length and array bounds are values.
    const qsizetype at = met(QStringLiteral("TypeName"), t);
    if (at >= 0)
        m_nodes[at].slot = NameSlot::Type;
    names(t.value("names"), NameSlot::Type);
    walk(t.value("typmods"), outer, Where::Other);
    walk(t.value("arrayBounds"), outer, Where::Other);
}

void PgSlotWalk::setTargets(const QJsonValue &list, bool outer)
{
    for (const QJsonValue &e : list.toArray()) {
        const QJsonObject target = pgNodeOf(e).second;
        const qsizetype at = met(QStringLiteral("ResTarget"), target);
        // One column, or a field of it after a dot; a subscript or a row of columns set at
        // once (SET (a, b) = ...) is none.
        const QJsonArray indirection = target.value("indirection").toArray();
        // A target is plain when it sets one column or a dotted field of it. A subscript (SET a[1]
        // = ...) or a MultiAssignRef from SET (a, b) = ... makes it none.
        const bool plain = pgNodeOf(target.value("val")).first != u"MultiAssignRef" &&
                           std::all_of(indirection.begin(), indirection.end(),
                                       [](const QJsonValue &part) { return pgNodeOf(part).first == u"String"; });
        if (at >= 0 && plain)
            m_nodes[at].slot = NameSlot::Single;
        // Joins the column and its fields into one name with a trailing dot (c.f.); a subscript
        // adds an empty part, which plain already counts against.
        QString whole = target.value("name").toString() + u'.';
        for (const QJsonValue &part : indirection)
            whole += stringOf(part) + u'.';
        sight(whole, plain ? NameSlot::Single : NameSlot::None);
        for (const QJsonValue &part : indirection)
            if (pgNodeOf(part).first != u"String")
                walk(part, outer, Where::Other);
        // The value assigned is walked as a value, never as an item.
        walk(target.value("val"), outer, Where::Other);
    }
}

// Handles the items of GROUP BY, DISTINCT ON or PARTITION BY. At the outer level a bare column
// reference takes the given slot, and an expression is walked as an item, so its columns become
// Name. Below the outer level each item is a plain value.
void PgSlotWalk::directItems(const QJsonValue &list, bool outer, NameSlot slot)
{
    for (const QJsonValue &e : list.toArray()) {
        const auto [type, n] = pgNodeOf(e);
        if (type == u"GroupingSet") {
            // ROLLUP, CUBE and GROUPING SETS list items of their own.
            met(type, n);
            directItems(n.value("content"), outer, slot);
        } else if (!outer || !columnRef(e, slot)) {
            walk(e, outer, outer ? Where::Item : Where::Other);
        }
    }
}

void PgSlotWalk::sortItems(const QJsonValue &list, bool outer, NameSlot slot)
{
    for (const QJsonValue &e : list.toArray()) {
        const QJsonObject sortBy = pgNodeOf(e).second;
        met(QStringLiteral("SortBy"), sortBy);
        for (auto it = sortBy.constBegin(); it != sortBy.constEnd(); ++it) {
            // Only the sorted expression at the outer level is an item; the direction, null order
            // and USING operator are walked as values.
            const bool item = it.key() == u"node" && outer;
            const auto [type, n] = pgNodeOf(it.value());
            if (item && type == u"CollateClause") {
                // A sort item before COLLATE is still the sort item.
                met(type, n);
                for (auto c = n.constBegin(); c != n.constEnd(); ++c) {
                    // A column under COLLATE takes the sort slot. The third branch skips arg,
                    // which would otherwise be walked again after columnRef has taken it.
                    if (c.key() == u"arg" && !columnRef(c.value(), slot))
                        walk(c.value(), outer, Where::Item);
                    else if (c.key() == u"collname")
                        names(c.value(), NameSlot::Single);
                    else if (c.key() != u"arg")
                        walk(c.value(), outer, Where::Other);
                }
            } else if (!item || !columnRef(it.value(), slot)) {
                walk(it.value(), outer, item ? Where::Item : Where::Other);
            }
        }
    }
}

// Returns false for anything but a ColumnRef, leaving the caller to walk it. The parts are joined
// into one name with a trailing dot, and a star gives an empty part: t.* becomes "t..".
bool PgSlotWalk::columnRef(const QJsonValue &v, NameSlot slot)
{
    const auto [type, n] = pgNodeOf(v);
    if (type != u"ColumnRef")
        return false;
    const qsizetype at = met(type, n);
    if (at >= 0)
        m_nodes[at].slot = slot;
    // All parts of the name are one name: two placeholders in it make it none.
    QString whole;
    for (const QJsonValue &field : n.value("fields").toArray())
        whole += stringOf(field) + u'.';
    sight(whole, slot);
    return true;
}

// Sights a list of String parts once, as one dotted name with a trailing dot, in the slot given.
void PgSlotWalk::names(const QJsonValue &strings, NameSlot slot)
{
    QString whole;
    for (const QJsonValue &s : strings.toArray())
        whole += stringOf(s) + u'.';
    sight(whole, slot);
}

}  // namespace lumaro::report
