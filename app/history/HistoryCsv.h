#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace lumaro::history {

// The history export: one line per grid row, the header row first, each line the day
// index (column 1) followed by "," and each of the columns 2 on, with any "," inside a
// value written as the full-width "，"; the tick column is left out and nothing is
// quoted. Lines end with CR LF; the text is GBK.
// `rows` holds each grid row's cell texts from column 0 on.
QByteArray HistoryCsvText(const std::vector<QStringList> &rows);

// The export's file name: ".csv" appended unless the chosen name already ends so, in
// any case.
QString CsvFileName(const QString &chosen);

}  // namespace lumaro::history
