#include "app/core/PortList.h"

#include "app/core/Settings.h"

#include <QRegularExpression>

namespace lumaro::core {
namespace {
const QString kComs = QStringLiteral("COMS");
const QString kListCount = QStringLiteral("ListCount");
}  // namespace

QStringList loadPorts()
{
    QStringList entries;
    const int n = GetIniInt(kComs, kListCount);
    for (int i = 1; i <= n; ++i)
        entries << GetIniString(kComs, QString::number(i));
    return entries;
}

bool savePorts(const QStringList &entries)
{
    bool ok = PutIniString(kComs, kListCount, QString::number(entries.size()));
    for (int i = 0; ok && i < entries.size(); ++i)
        ok = PutIniString(kComs, QString::number(i + 1), entries[i]);
    return ok;
}

std::optional<int> matchingEntry(const QStringList &entries, const QString &portText)
{
    const QString needle = portText + u',';
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].contains(needle, Qt::CaseSensitive))
            return i;
    return std::nullopt;
}

std::optional<QString> portTextProblem(const QString &portText)
{
    static const QRegularExpression pattern(QStringLiteral("^COM([1-9][0-9]{0,2})$"));
    const auto match = pattern.match(portText);
    if (!match.hasMatch() || match.captured(1).toInt() > kLastProbedPort)
        return QStringLiteral("端口 \"%1\" 无效：请填写 COM1 到 COM100 之间的端口。").arg(portText);
    return std::nullopt;
}

std::optional<QString> baudTextProblem(const QString &baudText)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,6}$"));
    if (!pattern.match(baudText).hasMatch())
        return QStringLiteral("波特率 \"%1\" 无效：请填写一个正整数，例如 9600。").arg(baudText);
    return std::nullopt;
}

}  // namespace lumaro::core
