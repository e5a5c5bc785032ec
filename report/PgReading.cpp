#include "report/PgReading.h"

#include "report/PgSlotWalk.h"
#include "report/PgTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSet>

#include <algorithm>
#include <optional>

#include <pg_query.h>

namespace lumaro::report {
namespace {

// The parse tree of a statement, or nullopt when the parser cannot read it.
std::optional<QJsonObject> parseTree(const QString &sql)
{
    if (sql.contains(QChar(0)))
        return std::nullopt;
    const QByteArray text = sql.toUtf8();
    PgQueryParseResult result = pg_query_parse(text.constData());
    std::optional<QJsonObject> tree;
    if (!result.error && result.parse_tree) {
        // A tree nested deeper than the JSON reader follows is one this reading cannot use.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(result.parse_tree), &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            tree = document.object();
    }
    pg_query_free_parse_result(result);
    return tree;
}

bool isLiteral(const QString &type, const QJsonObject &n)
{
    if (type == u"A_Const")
        return true;
    // A signed number: the parser folds "-1" into the constant, "+1" stays a prefix operator.
    if (type != u"A_Expr" || n.contains("lexpr"))
        return false;
    const QString op = pgOperatorOf(n);
    return (op == u"+" || op == u"-") && pgNodeOf(n.value("rexpr")).first == u"A_Const";
}

// Whether a node that starts inside a value placed in this slot is one the value may make:
// a literal, or a name that the walk met in a place of that slot (a sort item's own node in
// a Sort slot, a select-list item's in a Name slot).
bool fitsSlot(const PgNode &n, NameSlot slot)
{
    if (isLiteral(n.type, n.fields))
        return true;
    if (slot == NameSlot::None)
        return false;
    if ((n.type == u"SortBy" && slot == NameSlot::Sort) || n.type == u"ResTarget")
        return true;
    const auto columns = [](NameSlot s) { return s == NameSlot::Name || s == NameSlot::Sort; };
    return n.slot == slot || (columns(n.slot) && columns(slot));
}

}  // namespace

std::unique_ptr<PgReading> PgReading::read(QStringView sql, const QList<SqlPiece> &pieces)
{
    // Each bare placeholder becomes an identifier that the template holds nowhere else; it
    // ends in "_" so that no digit glued after it makes another one.
    QString prefix = QStringLiteral("lumaro_slot_");
    while (sql.contains(prefix, Qt::CaseInsensitive))
        prefix.prepend(u'x');
    QString text;
    QHash<QString, qsizetype> offsets;
    for (const SqlPiece &p : pieces) {
        const QStringView piece = sql.mid(p.start, p.length);
        qsizetype i = 0;
        while (i < piece.size()) {
            const QStringView three = piece.mid(i, 3);
            if (p.kind == SqlPieceKind::Code && (three == u"{1}" || three == u"{2}")) {
                // "$" written right after a placeholder would join the identifier that stands
                // for it here, where the value sent (bound as a parameter, or a number) may
                // end before it and a dollar quote begin: no faithful reading.
                const qsizetype next = p.start + i + 3;
                if (next < sql.size() && sql.at(next) == u'$')
                    return nullptr;
                const QString name = prefix + QString::number(offsets.size()) + u'_';
                offsets.insert(name, p.start + i);
                text += name;
                i += 3;
            } else {
                text += piece.at(i++);
            }
        }
    }
    // The parser cuts a name longer than 63 bytes: one that holds a placeholder, glued to
    // other characters, might lose it.
    for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it) {
        qsizetype b = text.indexOf(it.key()), e = b + it.key().size();
        while (b > 0 && isSqlWordChar(text.at(b - 1)))
            --b;
        while (e < text.size() && isSqlWordChar(text.at(e)))
            ++e;
        if (QStringView(text).mid(b, e - b).toUtf8().size() > 63)
            return nullptr;
    }
    const std::optional<QJsonObject> tree = parseTree(text);
    if (!tree)
        return nullptr;
    std::unique_ptr<PgReading> reading(new PgReading);
    const QList<QString> names = offsets.keys();
    const PgSlotWalk walk(*tree, QSet<QString>(names.cbegin(), names.cend()));
    for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it)
        reading->m_slots.insert(it.value(), walk.slotOf(it.key()));
    reading->m_statements = tree->value("stmts").toArray().size();
    return reading;
}

NameSlot PgReading::slotAt(qsizetype offset) const
{
    return m_slots.value(offset, NameSlot::None);
}

bool PgReading::keepsPlacedText(const MadeStatement &made) const
{
    if (made.placed.isEmpty())
        return true;
    // The bound values stand as parameters the parser reads ($1); the placed values' ranges
    // are taken over into the text parsed, in UTF-8 bytes as the tree counts them.
    QString text;
    QList<std::pair<qsizetype, qsizetype>> bytes;
    QList<qint64> items;
    QByteArray sofar;
    qsizetype next = 0;
    const auto copyTo = [&](qsizetype end) {
        const QString part = made.sql.mid(next, end - next);
        text += part;
        sofar += part.toUtf8();
        next = end;
    };
    QList<qsizetype> parameters = made.parameters;
    std::sort(parameters.begin(), parameters.end());
    qsizetype k = 0;
    for (const PlacedText &placed : made.placed) {
        for (; k < parameters.size() && parameters.at(k) < placed.start; ++k) {
            copyTo(parameters.at(k));
            text += QStringLiteral("$1");
            sofar += "$1";
            ++next;
        }
        copyTo(placed.start);
        const qsizetype start = sofar.size();
        if (placed.slot == NameSlot::Name || placed.slot == NameSlot::Sort)
            for (const qsizetype item : placed.items)
                items.append(start + made.sql.mid(placed.start, item - placed.start).toUtf8().size());
        copyTo(placed.end);
        bytes.append({start, sofar.size()});
    }
    for (; k < parameters.size(); ++k) {
        copyTo(parameters.at(k));
        text += QStringLiteral("$1");
        sofar += "$1";
        ++next;
    }
    copyTo(made.sql.size());

    const std::optional<QJsonObject> tree = parseTree(text);
    if (!tree || tree->value("stmts").toArray().size() != m_statements)
        return false;
    const PgSlotWalk walk(*tree, {});
    QSet<qint64> starts;
    QList<int> tables(made.placed.size(), 0);
    for (const PgNode &node : walk.nodes()) {
        starts.insert(node.location);
        for (qsizetype i = 0; i < made.placed.size(); ++i) {
            if (node.location < bytes.at(i).first || node.location >= bytes.at(i).second)
                continue;
            if (!fitsSlot(node, made.placed.at(i).slot))
                return false;
            // A table slot takes one table.
            if (node.type == u"RangeVar" && ++tables[i] > 1)
                return false;
        }
    }
    // Each item of a list of columns or sort items starts a node of its own: a keyword would
    // start none (select distinct kwh).
    for (const qint64 item : items)
        if (!starts.contains(item))
            return false;
    return true;
}

}  // namespace lumaro::report
