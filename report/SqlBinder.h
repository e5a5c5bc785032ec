#pragma once

#include "report/SlotReading.h"

#include <QString>
#include <QStringView>
#include <QVariantList>

#include <functional>
#include <utility>

namespace lumaro::report {

// Builds a statement piece by piece from its template: code takes its values by their slots
// (SlotReading), a literal or quoted name takes them escaped for its kind. Throws ReportError
// 5 where a value cannot stay data.
class StatementBinder {
public:
    // keywords: the server whose reserved words a value written in as a name may not be
    // (isNameList).
    StatementBinder(const QString &sql, const QString &value1, const QString &value2, SqlReading reading,
                    const SlotReading &slotReading, SqlServer keywords);

    // The next piece of the template, as lexSql gives them in order.
    void piece(const SqlPiece &p);

    // A value must not change how the text around it is read: a name glued to a quote that
    // follows would make it a prefix (E'...'), one glued to a "$" would take a dollar tag into
    // the name. Read again, the statement holds the template's own pieces where they were, and
    // any other piece lies inside a value written into code (a quoted item of its list).
    void keepsItsPieces() const;

    MadeStatement made;
    QVariantList params;

private:
    void code(QStringView text, qsizetype offset);
    QString placed(int n, qsizetype at);
    void literal(QStringView text, qsizetype start);
    void bracketName(QStringView text, qsizetype start);
    void dollarLiteral(QStringView text, const SqlPiece &p);
    QString bind(const QVariant &v);
    QString written(const QString &text, NameSlot slot, bool whole);

    // The text of a quoted piece with every placeholder replaced by its escaped value.
    QString substituted(QStringView text, qsizetype offset,
                        const std::function<QString(const QString &, qsizetype)> &escape);
    QString substituted(QStringView text, const std::function<QString(const QString &)> &escape);
    const QString &value(int n) const { return m_values[n - 1]; }

    const QString &m_sql;
    QString m_values[2];
    SqlReading m_reading;
    const SlotReading &m_slots;
    SqlServer m_keywords;
    // The template's own literals, names and comments, where they start in the statement made.
    QList<std::pair<qsizetype, SqlPieceKind>> m_ownPieces;
    // The placeholder whose value is being placed.
    int m_placing = 0;
    // Past a piece that may end elsewhere for the server: where it ends, or -1.
    qsizetype m_partedAt = -1;
    // With the server unknown, where the readings of the template part (readingsPartAt), or -1.
    qsizetype m_readingsPartAt = -1;
};

// "{1}" or "{2}" at i: its number, else 0.
int placeholderAt(QStringView text, qsizetype i);

}  // namespace lumaro::report
