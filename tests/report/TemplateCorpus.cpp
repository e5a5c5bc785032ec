/*
 * Reads the template corpus into rows, places each row's template on a reading through
 * report::bindPlaceholders, and compares the placement with the row's expected result. readCorpus
 * comes first; placeRow and corpusMismatch then run per row and reading, and the mismatch text is
 * built from the shown forms and corpusLabel. "=pg"-style references are resolved while reading,
 * so later code sees only a concrete result or null.
 */
#include "TemplateCorpus.h"

#include "report/ReportError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumaro::test {
namespace {

// A result is a text, a number, or an array whose first item is a text and whose remaining items
// are all texts or numbers.
bool isResult(const QJsonValue &v)
{
    if (v.isString() || v.isDouble())
        return true;
    if (!v.isArray() || v.toArray().isEmpty() || !v.toArray().first().isString())
        return false;
    const QJsonArray a = v.toArray();
    // Begins after the first item, which is the statement; a one-item array passes.
    return std::all_of(a.begin() + 1, a.end(), [](const QJsonValue &p) { return p.isString() || p.isDouble(); });
}

QString shown(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // An expected refusal is shown by its error number, e.g. 5 gives "error 5".
    if (v.isDouble())
        return QStringLiteral("error %1").arg(v.toInt());
    return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

QString shown(const CorpusPlacement &made)
{
    if (made.error)
        return QStringLiteral("error %1 (%2)").arg(made.error).arg(made.message);
    if (made.params.isEmpty())
        return made.sql;
    QJsonArray a{made.sql};
    for (const QVariant &p : made.params)
        a.append(QJsonValue::fromVariant(p));
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// A bound value as the row writes it: a number as a JSON number, any other as its text.
bool sameParam(const QJsonValue &expected, const QVariant &bound)
{
    const int type = bound.typeId();
    // Only int, long long and double count as numbers, so a bound text "5" never matches an
    // expected JSON 5, nor a bound 5 an expected "5".
    const bool number = type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double;
    if (expected.isDouble())
        return number && bound.toDouble() == expected.toDouble();
    return !number && bound.toString() == expected.toString();
}

}  // namespace

QString readingKey(CorpusReading reading)
{
    switch (reading) {
    case CorpusReading::Postgres:
        return QStringLiteral("pg");
    case CorpusReading::SqlServer:
        return QStringLiteral("ms");
    case CorpusReading::Unknown:
        break;
    }
    // CorpusReading::Unknown breaks out of the switch and lands here.
    return QStringLiteral("any");
}

report::SqlReading sqlReadingOf(CorpusReading reading)
{
    using report::BackslashReading;
    using report::SqlServer;
    switch (reading) {
    case CorpusReading::Postgres:
        // The throwaway server, as every PostgreSQL since 9.1: standard_conforming_strings on.
        return {SqlServer::PostgreSQL, BackslashReading::Plain};
    case CorpusReading::SqlServer:
        return {SqlServer::SqlServer, BackslashReading::Plain};
    case CorpusReading::Unknown:
        break;
    }
    return {SqlServer::Unknown, BackslashReading::Unknown};
}

QList<CorpusRow> readCorpus(const QString &path, QStringList &problems)
{
    QList<CorpusRow> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("%1: %2").arg(path, f.errorString());
        return rows;
    }
    // Counts every line, skipped ones included, so a problem and a row's label name its line in
    // the file.
    int line = 0;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        ++line;
        const QByteArray text = raw.trimmed();
        if (text.isEmpty() || text.startsWith("//"))
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        // A line that is not a JSON object gives an empty object here; ok then fails on the parse
        // error or the empty family and sql.
        const QJsonObject o = doc.object();
        CorpusRow row;
        row.line = line;
        row.family = o.value("family").toString();
        row.sql = o.value("sql").toString();
        row.value1 = o.value("1").toString();
        row.value2 = o.value("2").toString();
        row.names = o.value("names").toString();
        row.server = o.value("server");
        bool ok = error.error == QJsonParseError::NoError && doc.isObject() && !row.family.isEmpty() &&
                  !row.sql.isEmpty();
        // Each of the three readings is given; "my" may be left out.
        const auto resolved = [&](QJsonValue v, bool mayLack) {
            if (v.isString() && v.toString().startsWith(u'=')) {
                const QString ref = v.toString().mid(1);
                // Readings resolve in the order pg, ms, any, so a reference to one not yet
                // resolved (e.g. "=any" under pg) finds its default null.
                v = ref == u"pg" ? row.expected[0] : ref == u"ms" ? row.expected[1] : ref == u"any" ? row.expected[2]
                                                                                                    : QJsonValue();
            }
            // Once false, ok stays false; a missing key passes only where mayLack is set, as for
            // "my", and comes back as null.
            ok = ok && (v.isNull() || (mayLack && v.isUndefined()) || isResult(v));
            return v.isUndefined() ? QJsonValue() : v;
        };
        for (const CorpusReading r : corpusReadings)
            row.expected[int(r)] = resolved(o.value(readingKey(r)), false);
        row.mysql = resolved(o.value(QStringLiteral("my")), true);
        if (!ok)
            problems << QStringLiteral("line %1 is no row: %2").arg(line).arg(QString::fromUtf8(text));
        else
            rows << row;
    }
    return rows;
}

CorpusPlacement placeRow(const CorpusRow &row, CorpusReading reading)
{
    return placeRow(row, sqlReadingOf(reading));
}

CorpusPlacement placeRow(const CorpusRow &row, report::SqlReading reading)
{
    CorpusPlacement made;
    // A ReportError becomes the placement's error number and message; any other exception leaves
    // this function.
    try {
        const report::BoundStatement s = report::bindPlaceholders(row.sql, row.value1, row.value2, reading);
        made.sql = s.sql;
        made.params = s.params;
    } catch (const report::ReportError &e) {
        made.error = e.number();
        made.message = e.description();
    }
    return made;
}

QString corpusMismatch(const CorpusRow &row, CorpusReading reading, const CorpusPlacement &made)
{
    return corpusMismatch(row, readingKey(reading), row.expected[int(reading)], made);
}

QString corpusMismatch(const CorpusRow &row, const QString &key, const QJsonValue &want, const CorpusPlacement &made)
{
    // Null means the reading does not hold the row, so any placement is accepted.
    if (want.isNull())
        return {};
    bool same = false;
    if (want.isDouble()) {
        // With names given, the error's message must contain them too: want 5 with names "{1}"
        // fails on an error 5 whose message lacks "{1}".
        same = made.error == want.toInt() && (row.names.isEmpty() || made.message.contains(row.names));
    } else if (!made.error) {
        // A bare text is a statement with nothing bound, so made.params must then be empty.
        const QJsonArray a = want.isArray() ? want.toArray() : QJsonArray{want};
        same = a.first().toString() == made.sql && a.size() - 1 == made.params.size();
        for (qsizetype i = 0; same && i < made.params.size(); ++i)
            same = sameParam(a.at(i + 1), made.params.at(i));
    }
    if (same)
        return {};
    // The naming part appears only for an expected refusal that has names.
    return QStringLiteral("%1 on %2\n  expected: %3%4\n  made:     %5")
        .arg(corpusLabel(row), key, shown(want),
             want.isDouble() && !row.names.isEmpty() ? QStringLiteral(" naming ") + row.names : QString(),
             shown(made));
}

QString corpusLabel(const CorpusRow &row)
{
    return QStringLiteral("line %1 [%2] %3 <- \"%4\" / \"%5\"")
        .arg(row.line)
        .arg(row.family, row.sql, row.value1, row.value2);
}

}  // namespace lumaro::test
