#include "report/PgReading.h"

#include "report/PgSlotWalk.h"
#include "report/PgTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <vector>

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

// Calls f(type, fields) for every node of the tree.
template <typename F>
void eachNode(const QJsonValue &v, F &&f)
{
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            eachNode(e, f);
    } else if (v.isObject()) {
        const auto [type, fields] = pgNodeOf(v);
        if (!type.isEmpty()) {
            f(type, fields);
        } else if (v.toObject().contains("location")) {
            // A node held in place without its type around it: the table of UPDATE, INSERT
            // or DELETE is the one a value may make.
            f(v.toObject().contains("relname") ? QStringLiteral("RangeVar") : QString(), v.toObject());
        }
        for (const QJsonValue &e : type.isEmpty() ? v.toObject() : fields)
            eachNode(e, f);
    }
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

// Whether a node that starts inside a value placed in this slot is one the value may make.
bool fitsSlot(const QString &type, const QJsonObject &n, NameSlot slot)
{
    if (isLiteral(type, n) || type == u"ResTarget")
        return true;
    switch (slot) {
    case NameSlot::None:
        return false;
    case NameSlot::Table:
        return type == u"RangeVar";
    case NameSlot::Name:
    case NameSlot::Sort:
        return type == u"ColumnRef" || type == u"SortBy";
    }
    return false;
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
    bool fits = true;
    std::vector<int> tables(std::size_t(made.placed.size()), 0);
    eachNode(*tree, [&](const QString &type, const QJsonObject &n) {
        const qsizetype at = n.value("location").toInteger(-1);
        for (qsizetype i = 0; i < made.placed.size(); ++i) {
            if (at < bytes.at(i).first || at >= bytes.at(i).second)
                continue;
            fits = fits && fitsSlot(type, n, made.placed.at(i).slot);
            if (type == u"RangeVar")
                ++tables[std::size_t(i)];
        }
    });
    for (qsizetype i = 0; i < made.placed.size(); ++i)
        if (made.placed.at(i).slot == NameSlot::Table && tables[std::size_t(i)] != 1)
            fits = false;
    return fits;
}

}  // namespace lumaro::report
