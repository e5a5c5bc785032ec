#pragma once

// The corpus of stored template shapes (template-corpus.jsonl): one JSON object a line, each
// a template statement with its two values and the result each reading must give.
//
//   {"family": "...", "sql": "select {1} from st", "1": "kwh", "2": "",
//    "pg": R, "ms": R, "any": R, "my": R, "names": "{1}", "server": S}
//
// R, the result on the PostgreSQL reading (pg), the tracker on SQL Server (ms), the tracker
// on an unknown server (any) and, where the row gives it, the tracker on MySQL or MariaDB with
// their default sql_mode (my: a backslash escapes, "..." is a text):
//   "statement"              the statement placed, nothing bound;
//   ["statement", p1, ...]   the statement with its "?" and the values bound to them, a
//                            number as a JSON number;
//   5                        the run ends with this ReportError;
//   "=pg", "=ms", "=any"     the same result as that reading;
//   null                     not held: the template is written for another server, and
//                            this one reads it as a statement of no rule (a SQL Server #temp
//                            table or [bracketed] name on PostgreSQL).
// "names" (optional): the text every refusal of the row names in its message.
// S (optional, PostgreSQL only): absent, a statement placed on the PostgreSQL reading must run
// on the server; "error": the server must refuse it (a name bound as a value fails its
// comparison); "none": not run (SQL Server's syntax); a list of texts: the rows the statement
// gives, each its columns joined by "|" (a null as NULL).
// Lines that are empty or start with "//" are no rows.

#include "report/SqlTemplate.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lumaro::test {

enum class CorpusReading { Postgres, SqlServer, Unknown };

inline constexpr CorpusReading corpusReadings[] = {CorpusReading::Postgres, CorpusReading::SqlServer,
                                                   CorpusReading::Unknown};

struct CorpusRow {
    int line = 0;
    QString family, sql, value1, value2, names;
    QJsonValue expected[3];  // by CorpusReading, references resolved
    QJsonValue mysql;        // "my", references resolved; null where the row gives none
    QJsonValue server;
};

// What one reading made of a row.
struct CorpusPlacement {
    QString sql;
    QVariantList params;
    int error = 0;
    QString message;
};

// The rows of the file; a line that is no row of the format is reported in problems.
QList<CorpusRow> readCorpus(const QString &path, QStringList &problems);

QString readingKey(CorpusReading reading);
report::SqlReading sqlReadingOf(CorpusReading reading);

// The row placed as the report run places it on that reading.
CorpusPlacement placeRow(const CorpusRow &row, CorpusReading reading);
CorpusPlacement placeRow(const CorpusRow &row, report::SqlReading reading);

// Empty when the placement is the row's expected result on that reading, else what differs.
QString corpusMismatch(const CorpusRow &row, CorpusReading reading, const CorpusPlacement &made);
// The same for the result `want` of the reading named by key.
QString corpusMismatch(const CorpusRow &row, const QString &key, const QJsonValue &want, const CorpusPlacement &made);

// The row as a short label for failure messages.
QString corpusLabel(const CorpusRow &row);

}  // namespace lumaro::test
