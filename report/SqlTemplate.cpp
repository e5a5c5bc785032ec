#include "report/SqlTemplate.h"

namespace lumaro::report {
namespace {

// Which placeholder starts at i: 1, 2 or 0 for none.
int placeholderAt(const QString &sql, qsizetype i)
{
    if (QStringView(sql).mid(i, 3) == u"{1}")
        return 1;
    if (QStringView(sql).mid(i, 3) == u"{2}")
        return 2;
    return 0;
}

// A bare value as the statement would have read it: a number stays a number.
QVariant bareValue(const QString &value)
{
    bool ok = false;
    const qlonglong whole = value.trimmed().toLongLong(&ok);
    if (ok)
        return whole;
    const double real = value.trimmed().toDouble(&ok);
    if (ok)
        return real;
    return value;
}

}  // namespace

BoundStatement bindPlaceholders(const QString &sql, const QString &value1, const QString &value2)
{
    const auto valueOf = [&](int n) -> const QString & { return n == 1 ? value1 : value2; };
    BoundStatement out;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'') {
            // A literal up to its closing quote ('' inside it is one quote).
            qsizetype end = i + 1;
            while (end < n) {
                if (sql.at(end) == u'\'') {
                    if (end + 1 < n && sql.at(end + 1) == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            const QString body = sql.mid(i + 1, end - i - 1);
            const int whole = body.size() == 3 ? placeholderAt(body, 0) : 0;
            if (whole && end < n) {
                out.sql += u'?';
                out.params.append(valueOf(whole));
            } else {
                QString literal;
                for (qsizetype k = 0; k < body.size();) {
                    const int p = placeholderAt(body, k);
                    if (p) {
                        literal += QString(valueOf(p)).replace(u'\'', QStringLiteral("''"));
                        k += 3;
                    } else {
                        literal += body.at(k++);
                    }
                }
                out.sql += u'\'' + literal;
                if (end < n)
                    out.sql += u'\'';
            }
            i = end + 1;
            continue;
        }
        const int p = placeholderAt(sql, i);
        if (p) {
            out.sql += u'?';
            out.params.append(bareValue(valueOf(p)));
            i += 3;
            continue;
        }
        out.sql += c;
        ++i;
    }
    return out;
}

}  // namespace lumaro::report
