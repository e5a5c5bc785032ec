#include "app/core/MessageLog.h"

namespace lumaro::core {

QString LogTimestamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy/M/d H:mm:ss"));
}

QString AppendedLog(const QString &current, const QString &message, const QDateTime &now,
                    bool noBreakWhenEmpty)
{
    const QString line = u'[' + LogTimestamp(now) + u']' + message;
    if (noBreakWhenEmpty && current.isEmpty())
        return line;
    return current.right(kLogKeep) + QStringLiteral("\r\n") + line;
}

}  // namespace lumaro::core
