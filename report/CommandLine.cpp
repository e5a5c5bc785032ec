#include "report/CommandLine.h"

namespace lumaro::report {

QString commandLineText(const QStringList &arguments)
{
    return arguments.join(u' ');
}

QString GetCmdField(const QString &text, int n)
{
    if (text.isEmpty() || n < 0)
        return QString();
    // Empty parts are kept so each field keeps its place: in "A\'\\'\B" field 1 is empty and field
    // 2 is "B".
    const QStringList parts = text.split(QString::fromUtf16(fieldSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    return n < parts.size() ? parts.at(n) : QString();
}

Mode modeOf(const QString &text)
{
    // The longer word is tested first, since any text starting with it also starts with
    // "WyrShowReport".
    if (text.startsWith(u"WyrShowReportBBB"))
        return Mode::Report;
    if (text.startsWith(u"WyrShowReport"))
        return Mode::ShowReport;
    return Mode::None;
}

std::optional<bool> booleanOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Any number counts: "0" and "0.0" give false, "2" and "-1" true.
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v != 0;
}

}  // namespace lumaro::report
