#include "app/history/HistoryCsv.h"

#include "platform/base/AnsiText.h"

namespace lumaro::history {

QByteArray HistoryCsvText(const std::vector<QStringList> &rows)
{
    QString text;
    for (const QStringList &cells : rows) {
        QString line = cells.value(1);
        for (int c = 2; c < cells.size(); ++c)
            line += u',' + QString(cells[c]).replace(u',', QStringLiteral("，"));
        text += line + QStringLiteral("\r\n");
    }
    return platform::encodeAnsi(text);
}

QString CsvFileName(const QString &chosen)
{
    return chosen.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".csv");
}

}  // namespace lumaro::history
