#include "app/history/HistoryCsv.h"

#include "platform/base/AnsiText.h"

namespace lumaro::history {

QByteArray HistoryCsvText(const std::vector<QStringList> &rows)
{
    // A whole grid of five years is some 1,800 lines: the text is sized once and each
    // cell appended in place, so the export stays one short pause of the window.
    qsizetype length = 0;
    for (const QStringList &cells : rows) {
        for (const QString &cell : cells)
            length += cell.size() + 1;
        length += 2;
    }
    QString text;
    text.reserve(length);
    for (const QStringList &cells : rows) {
        text += cells.value(1);
        for (qsizetype c = 2; c < cells.size(); ++c) {
            text += u',';
            const QString &cell = cells[c];
            if (cell.contains(u','))
                text += QString(cell).replace(u',', u'，');
            else
                text += cell;
        }
        text += QLatin1String("\r\n");
    }
    return platform::encodeAnsi(text);
}

QString CsvFileName(const QString &chosen)
{
    return chosen.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".csv");
}

}  // namespace lumaro::history
