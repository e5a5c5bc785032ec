/*
 * Reads and writes the serial port list in the COMS section of the settings, and checks typed port
 * and baud text. loadPorts trusts ListCount only as far as numbered keys actually exist. savePorts
 * writes the count and all entries in one call. matchingEntry finds the entry that names a port.
 */
#include "app/core/PortList.h"

#include "app/core/MainWindowLink.h"
#include "app/core/Settings.h"

#include <QRegularExpression>
#include <algorithm>

namespace lumaro::core {
namespace {
const QString kComs = QStringLiteral("COMS");
const QString kListCount = QStringLiteral("ListCount");
}  // namespace

QStringList loadPorts()
{
    const int count = GetIniInt(kComs, kListCount);
    // A damaged count (2147483647, say) must not make every reader walk billions of
    // keys: the list ends at the last entry key the file holds within the count.
    int last = 0;
    for (const QString &key : GetIniKeys(kComs)) {
        bool ok = false;
        const int index = key.toInt(&ok);
        // This comparison refuses keys such as "01" or "+1", which toInt would accept. For
        // example, ListCount=5 with keys 1, 2 and 4 gives last 4. A zero or negative count leaves
        // last at 0 and the list empty.
        if (ok && index >= 1 && index <= count && key == QString::number(index))
            last = std::max(last, index);
    }
    if (last < count) {
        // Said once for each state of the file, not by every reader.
        static QString lastNotice;
        const QString notice = QStringLiteral("设置文件的端口数量 ListCount=%1 与端口条目不符，只读取前 %2 个端口")
                                   .arg(count)
                                   .arg(last);
        if (notice != lastNotice)
            AppendLogLine(notice);
        lastNotice = notice;
    }
    QStringList entries;
    entries.reserve(last);
    for (int i = 1; i <= last; ++i)
        entries << GetIniString(kComs, QString::number(i));
    return entries;
}

bool savePorts(const QStringList &entries)
{
    // The count goes first, followed by entries 1 to n in order.
    QList<std::pair<QString, QString>> keyValues{{kListCount, QString::number(entries.size())}};
    for (int i = 0; i < entries.size(); ++i)
        keyValues.append({QString::number(i + 1), entries[i]});
    return PutIniStrings(kComs, keyValues);
}

std::optional<int> matchingEntry(const QStringList &entries, const QString &portText)
{
    // The trailing comma keeps "COM1" from matching an entry that begins "COM10,".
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
    // The pattern already rules out 0 and leading zeros. The number test then refuses 101 to 999,
    // which the pattern allows.
    if (!match.hasMatch() || match.captured(1).toInt() > kLastProbedPort)
        return QStringLiteral("端口 \"%1\" 无效：请填写 COM1 到 COM100 之间的端口。").arg(portText);
    return std::nullopt;
}

std::optional<QString> baudTextProblem(const QString &baudText)
{
    // At most seven digits with no leading zero, so the range is 1 to 9999999.
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,6}$"));
    if (!pattern.match(baudText).hasMatch())
        return QStringLiteral("波特率 \"%1\" 无效：请填写一个正整数，例如 9600。").arg(baudText);
    return std::nullopt;
}

}  // namespace lumaro::core
