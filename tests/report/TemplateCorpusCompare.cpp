// Runs the placeholder code it is built with over every row of the template corpus and says,
// row by row and reading by reading, whether its result is the row's expected one; the last
// lines count the rows that differ per family and reading. Built by
// scripts/report-corpus-compare.sh against the report code of any commit, so that earlier
// builds can be set beside the corpus.
//
//   report_corpus_compare CORPUS            one line a row: "line family pg ms any", each ok or DIFF
//   report_corpus_compare CORPUS --made     also what each reading made where it differs

#include "TemplateCorpus.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

using namespace lumaro::test;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: report_corpus_compare CORPUS [--made]\n";
        return 2;
    }
    const bool made = args.contains(QStringLiteral("--made"));
    QStringList problems;
    const QList<CorpusRow> rows = readCorpus(args.at(1), problems);
    QTextStream out(stdout);
    for (const QString &p : problems)
        out << "problem: " << p << "\n";
    // Per family: rows, and rows that differ on each reading.
    QMap<QString, std::array<int, 4>> counts;
    std::array<int, 4> total{};
    for (const CorpusRow &row : rows) {
        std::array<int, 4> &c = counts[row.family];
        ++c[0];
        ++total[0];
        out << row.line << '\t' << row.family;
        QStringList details;
        for (const CorpusReading r : corpusReadings) {
            const QString diff = corpusMismatch(row, r, placeRow(row, r));
            out << '\t' << readingKey(r) << (diff.isEmpty() ? ":ok" : ":DIFF");
            if (!diff.isEmpty()) {
                ++c[1 + int(r)];
                ++total[1 + int(r)];
                details << diff;
            }
        }
        out << '\n';
        if (made)
            for (const QString &d : details)
                out << "  " << d << '\n';
    }
    out << "\nfamily\trows\tpg differs\tms differs\tany differs\n";
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << it.key() << '\t' << it.value()[0] << '\t' << it.value()[1] << '\t' << it.value()[2] << '\t'
            << it.value()[3] << '\n';
    out << "all\t" << total[0] << '\t' << total[1] << '\t' << total[2] << '\t' << total[3] << '\n';
    return problems.isEmpty() ? 0 : 1;
}
